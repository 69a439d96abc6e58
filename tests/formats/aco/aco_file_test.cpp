/*
 * Exercises the ACO palette reader and writer both in memory and through files. Stored sample
 * files and word lists built by hand go through the import or decode side; palettes built in code
 * go through the export or encode side, are checked byte by byte and are often read back. A
 * pre-filled palette shows whether a call replaced its target or left it alone. File tests work in
 * a fresh temporary folder, and a forced write failure must be switched off again before the next
 * export.
 */
#include "formats/aco/aco_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"

namespace aco_file_test {

using neet::EAcoResult;
using neet::TPalette;
using neet::TPaletteEntry;
using TBytes = std::vector<uint8_t>;

const std::string kAcoDir = std::string(BRELVANE_TESTDATA_DIR) + "/aco/";

std::wstring DataPath(const char* name) {
    return QString::fromStdString(kAcoDir + name).toStdWString();
}

// A file that can't be opened reads as empty, so tests that take iterators into the result check
// its size first.
TBytes ReadBytes(const std::wstring& path) {
    QFile f(QString::fromStdWString(path));
    if (!f.open(QIODevice::ReadOnly)) return TBytes();
    const QByteArray all = f.readAll();
    return TBytes(all.begin(), all.end());
}

// Truncation matters because one test rewrites the same path with inputs of different lengths; a
// shorter one must not keep the tail of the last. ASSERT macros need a void function, and a
// failure here leaves just this helper, with the calling test marked failed but still running.
void WriteBytes(const std::wstring& path, const TBytes& bytes) {
    QFile f(QString::fromStdWString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
              qint64(bytes.size()));
}

// Drops the names, which don't survive a round trip, and keeps alpha, so expected values must be
// written with 0xFF on top.
std::vector<uint32_t> Colors(const TPalette& p) {
    std::vector<uint32_t> colors;
    for (const TPaletteEntry& e : p) colors.push_back(e.color);
    return colors;
}

// The value must stay within 0 to 255, or it would spill into the next channel: 12 gives
// 0xFF0C0C0C.
uint32_t Grey(uint32_t v) {
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// A file of the given words.
TBytes Words(std::initializer_list<uint32_t> words) {
    // High byte first, as the format stores its words: 10000 is 0x2710 and becomes 0x27, 0x10.
    // Bits above the low 16 are dropped.
    TBytes bytes;
    for (uint32_t w : words) {
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w));
    }
    return bytes;
}

// Stands in the target before a call. The half-transparent colour and the empty name would give
// away a failed import that still forced alpha to opaque or filled in a default name.
const TPalette kSentinel = {TPaletteEntry{0xFF123456u, L"kept"}, TPaletteEntry{0x80FFFFFFu, L""}};

class AcoFileTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so an armed failure can't leak into the next
    // test.
    void TearDown() override { neet::ArmAtomicWriteFailure(false); }
    std::wstring Path(const char* name) const { return (m_dir.path() + "/" + name).toStdWString(); }

    // Each test gets its own fixture object and so its own folder, removed with everything in it
    // on destruction.
    QTemporaryDir m_dir;
};

TEST(AcoRealFilesTest, ColoursOfTheirListsPastTheNamedSectionAndTrailer) {
    const struct {
        const char* file;
        std::vector<uint32_t> colors;
    } cases[] = {
        // rgb.csv: red, yellow, green, cyan, blue, magenta at full 16-bit strength.
        {"adobe-color-swatch/rgb.aco",
         {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu}},
        // grayscale.csv: white, 10% to 95% in steps of 5%, black; 39.0625 per level, truncated.
        {"adobe-color-swatch/grayscale.aco",
         {Grey(255), Grey(230), Grey(217), Grey(204), Grey(191), Grey(179), Grey(166),
          Grey(153), Grey(140), Grey(127), Grey(115), Grey(102), Grey(89),  Grey(76),
          Grey(63),  Grey(51),  Grey(38),  Grey(25),  Grey(12),  Grey(0)}},
        {"node-swatch-names/swatch-sn.aco",
         {0xFF59CFF1u, 0xFFD2E7EFu, 0xFF6F97A8u, 0xFFC6A376u, 0xFFF4DCD3u, 0xFFECD7A0u, 0xFFFBF6A2u,
          0xFFFCABDEu}},
        {"node-swatch-names/swatch-bw.aco", {0xFF000000u, 0xFFFFFFFFu}},
        {"node-swatch-names/swatch-overwrite.aco", {0xFF000000u, 0xFFFFFFFFu}},
    };
    for (const auto& c : cases) {
        TPalette group = kSentinel;
        EXPECT_EQ(neet::ImportACO(DataPath(c.file), group), EAcoResult::Ok) << c.file;
        // Equality with the full list also proves that the two sentinel entries were replaced, not
        // appended to.
        EXPECT_EQ(Colors(group), c.colors) << c.file;
        for (const TPaletteEntry& e : group) EXPECT_EQ(e.name, L"NONAME") << c.file;
    }
}

TEST(AcoRealFilesTest, ForeignSpacesOnlyImportNothing) {
    const char* files[] = {"adobe-color-swatch/cmyk.aco", "adobe-color-swatch/utf.aco",
                           "adobe-color-swatch/utf-new.aco", "node-swatch-names/swatch-hsb.aco",
                           "node-swatch-names/swatch-lab.aco"};
    for (const char* file : files) {
        TPalette group = kSentinel;
        const EAcoResult result = neet::ImportACO(DataPath(file), group);
        // A readable file without one usable colour is reported as unsupported, not as a
        // successful import of an empty palette.
        EXPECT_EQ(result, EAcoResult::NotSupported) << file;
        EXPECT_EQ(neet::ACOResultText(result), "Not supported ACO format");
        EXPECT_EQ(group, kSentinel) << file;
    }
}

TEST_F(AcoFileTest, ExportOfBlackAndWhiteIsTheVersionOneSectionOfTheReferenceFile) {
    ASSERT_TRUE(m_dir.isValid());
    const TPalette palette = {TPaletteEntry{0xFF000000u, L"Black"},
                              TPaletteEntry{0xFFFFFFFFu, L"White"}};
    ASSERT_EQ(neet::ExportACO(Path("bw.aco"), palette), EAcoResult::Ok);
    const TBytes reference = ReadBytes(DataPath("node-swatch-names/swatch-bw.aco"));
    ASSERT_GE(reference.size(), 24u);
    // 24 bytes are the 4-byte header plus two colours of 10 bytes each. Equality on the whole
    // output shows that nothing follows them, so the names Black and White are not written.
    EXPECT_EQ(ReadBytes(Path("bw.aco")), TBytes(reference.begin(), reference.begin() + 24));
    EXPECT_EQ(neet::ACOResultText(EAcoResult::Ok), "");
}

TEST_F(AcoFileTest, ExportThenImportKeepsRedGreenAndBlue) {
    ASSERT_TRUE(m_dir.isValid());
    TPalette palette;
    // Multiplying by 0x01010101 puts v in all four bytes, and the XOR then alters red and green.
    // Each channel still runs through all 256 values, but the three differ, so swapped channels
    // would show: v = 1 gives 0x01A4C201.
    for (uint32_t v = 0; v < 256; ++v)
        palette.push_back(
            TPaletteEntry{(v * 0x01010101u) ^ 0x00A5C300u, L"n" + std::to_wstring(v)});
    ASSERT_EQ(neet::ExportACO(Path("all.aco"), palette), EAcoResult::Ok);
    const TBytes bytes = ReadBytes(Path("all.aco"));
    ASSERT_EQ(bytes.size(), 4u + 256u * 10u);
    // Entry 1's blue 1 is written as 0x0101, its red 0xA4 as 0xA4A4, and z stays 0.
    EXPECT_EQ(TBytes(bytes.begin() + 14, bytes.begin() + 24),
              (TBytes{0, 0, 0xA4, 0xA4, 0xC2, 0xC2, 0x01, 0x01, 0, 0}));
    TPalette back;
    ASSERT_EQ(neet::ImportACO(Path("all.aco"), back), EAcoResult::Ok);
    ASSERT_EQ(back.size(), palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        // Alpha, equal to v here, isn't stored, so every colour comes back opaque.
        EXPECT_EQ(back[i].color, palette[i].color | 0xFF000000u) << i;
        EXPECT_EQ(back[i].name, L"NONAME");
    }
}

TEST(AcoEncodeTest, AtMostTheCountWordHolds) {
    for (size_t n :
         {size_t(0), neet::kAcoMaxColors - 1, neet::kAcoMaxColors, neet::kAcoMaxColors + 1}) {
        const TPalette palette(n, TPaletteEntry{0xFF804020u, L"x"});
        const TBytes bytes = neet::EncodeACO(palette);
        // One colour past the limit is dropped from the end, and the count word must agree with
        // what was really written.
        const size_t written = std::min(n, neet::kAcoMaxColors);
        ASSERT_EQ(bytes.size(), 4 + 10 * written) << n;
        EXPECT_EQ(size_t(bytes[2]) << 8 | bytes[3], written) << n;
        TPalette back = kSentinel;
        // With n = 0 the output is a bare 4-byte header, which decoding refuses, leaving the
        // sentinel's two entries in place.
        EXPECT_EQ(neet::DecodeACO(bytes.data(), bytes.size(), back),
                  written ? EAcoResult::Ok : EAcoResult::NotSupported);
        EXPECT_EQ(back.size(), written ? written : kSentinel.size()) << n;
    }
}

TEST(AcoDecodeTest, ChannelAndGreyValues) {
    // RGB takes the high byte of each word, so 0x01FF gives 1 without rounding. In space 8, 0 is
    // white and the level is 255 minus the truncated value / 39.0625: 5000 gives 128, hence 127,
    // while 9960 gives 254.98, hence 1. From 9961 on the result stays at 0.
    const struct {
        uint32_t space, w, x, y;
        uint32_t want;
    } cases[] = {
        {0, 0xFFFF, 0x8000, 0x00FF, 0xFFFF8000u},
        {0, 0x01FF, 0x0100, 0x00FF, 0xFF010100u},
        {8, 0, 0, 0, Grey(255)},
        {8, 39, 0, 0, Grey(255)},
        {8, 40, 0, 0, Grey(254)},
        {8, 5000, 0, 0, Grey(127)},
        {8, 9960, 0, 0, Grey(1)},
        {8, 9961, 0, 0, Grey(0)},
        {8, 10000, 0, 0, Grey(0)},
        {8, 65535, 0, 0, Grey(0)},
    };
    for (const auto& c : cases) {
        const TBytes bytes = Words({1, 1, c.space, c.w, c.x, c.y, 0});
        TPalette got;
        ASSERT_EQ(neet::DecodeACO(bytes.data(), bytes.size(), got), EAcoResult::Ok) << c.w;
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].color, c.want) << c.space << " " << c.w;
    }
}

TEST(AcoDecodeTest, OtherSpacesArePassedOverBetweenUsableColours) {
    // Four colours of five words each, in spaces 2, 0, 7 and 8. The skipped ones must still
    // advance by a full 10 bytes, or the red and the black after them would be read out of step.
    const TBytes bytes =
        Words({1, 4, 2, 0, 0, 0, 0, 0, 0xFFFF, 0, 0, 0, 7, 1, 2, 3, 0, 8, 10000, 0, 0, 0});
    TPalette got;
    ASSERT_EQ(neet::DecodeACO(bytes.data(), bytes.size(), got), EAcoResult::Ok);
    EXPECT_EQ(Colors(got), (std::vector<uint32_t>{0xFFFF0000u, Grey(0)}));
}

TEST_F(AcoFileTest, BadFilesAreRefusedAndTheGroupKept) {
    ASSERT_TRUE(m_dir.isValid());
    const TBytes rgb = ReadBytes(DataPath("adobe-color-swatch/rgb.aco"));
    ASSERT_GT(rgb.size(), 64u);
    // Differs from a good file in the low byte of the version word alone, so nothing else can
    // cause the refusal.
    TBytes version2 = rgb;
    version2[1] = 2;
    const struct {
        const char* name;
        TBytes bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0}},
        {"three bytes", {0, 1, 0}},
        {"count 65535 in 4 bytes", Words({1, 0xFFFF})},
        // Two colours counted, the second one byte short.
        {"truncated", TBytes(rgb.begin(), rgb.begin() + 4 + 2 * 10 - 1)},
        {"version 2 first", version2},
        {"version 0", Words({0, 1, 0, 0xFFFF, 0, 0, 0})},
        {"no colours", Words({1, 0})},
    };
    for (const auto& c : cases) {
        TBytes file = c.bytes;
        if (std::string(c.name) == "truncated") {
            // The sample counts six colours; with the count lowered to 2, the 23 bytes fall
            // exactly one short of the 24 needed.
            file[3] = 2;
        }
        WriteBytes(Path("bad.aco"), file);
        TPalette group = kSentinel;
        EXPECT_EQ(neet::ImportACO(Path("bad.aco"), group), EAcoResult::NotSupported) << c.name;
        EXPECT_EQ(group, kSentinel) << c.name;
        // The same bytes are decoded from memory as well, so the refusal doesn't depend on the
        // file layer. The empty case passes size 0 with a pointer that may be null.
        TPalette decoded = kSentinel;
        EXPECT_EQ(neet::DecodeACO(file.data(), file.size(), decoded), EAcoResult::NotSupported)
            << c.name;
        EXPECT_EQ(decoded, kSentinel) << c.name;
    }
    TPalette group = kSentinel;
    EXPECT_EQ(neet::ImportACO(Path("missing.aco"), group), EAcoResult::CannotOpen);
    // A missing file has its own result code but shares its message with an unsupported one.
    EXPECT_EQ(neet::ACOResultText(EAcoResult::CannotOpen), "Not supported ACO format");
    EXPECT_EQ(group, kSentinel);
}

TEST_F(AcoFileTest, CountedBytesExactlyPresentAreEnough) {
    ASSERT_TRUE(m_dir.isValid());
    // The first two colours of rgb.aco with the count set to 2: the file ends on the last byte
    // of the second colour.
    TBytes file = ReadBytes(DataPath("adobe-color-swatch/rgb.aco"));
    file.resize(4 + 2 * 10);
    file[3] = 2;
    WriteBytes(Path("two.aco"), file);
    TPalette group;
    ASSERT_EQ(neet::ImportACO(Path("two.aco"), group), EAcoResult::Ok);
    EXPECT_EQ(Colors(group), (std::vector<uint32_t>{0xFFFF0000u, 0xFFFFFF00u}));
}

TEST_F(AcoFileTest, WriteFailureSaysSoAndKeepsThePreviousFile) {
    ASSERT_TRUE(m_dir.isValid());
    const TPalette first = {TPaletteEntry{0xFF010203u, L"a"}};
    const TPalette second = {TPaletteEntry{0xFFFFFFFFu, L"b"}, TPaletteEntry{0xFF000000u, L"c"}};
    ASSERT_EQ(neet::ExportACO(Path("out.aco"), first), EAcoResult::Ok);
    const TBytes before = ReadBytes(Path("out.aco"));
    // Armed after the first export, so there is an old file to preserve, and disarmed before the
    // checks and later exports.
    neet::ArmAtomicWriteFailure(true);
    const EAcoResult result = neet::ExportACO(Path("out.aco"), second);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(result, EAcoResult::WriteFailed);
    EXPECT_EQ(neet::ACOResultText(result), "Save ACO Failed");
    EXPECT_EQ(ReadBytes(Path("out.aco")), before);
    // Hidden files are listed too, so a temporary file left behind by the failed write would be
    // noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.aco"});

    // Here the failure is a real one: export doesn't create the missing folders.
    EXPECT_EQ(neet::ExportACO(Path("no/folder/out.aco"), second), EAcoResult::WriteFailed);
    // The next export replaces the file whole.
    ASSERT_EQ(neet::ExportACO(Path("out.aco"), second), EAcoResult::Ok);
    TPalette back;
    ASSERT_EQ(neet::ImportACO(Path("out.aco"), back), EAcoResult::Ok);
    EXPECT_EQ(Colors(back), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF000000u}));
}

}  // namespace aco_file_test
