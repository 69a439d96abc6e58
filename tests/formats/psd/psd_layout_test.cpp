/*
 * Runs the byte-level PSD helpers on small inputs made in memory: PackBits rows, blend keys, name
 * padding, fixed-point values, headers, a bounded reader, folder records and size limits. Encoded
 * rows, headers and folder plans are also read back and compared with what went in. Rows from the
 * case tables are decoded into a longer buffer filled with a marker, which shows writes past the
 * end. The tests share no state, so their order does not matter.
 */
#include "formats/psd/psd_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/pixel/blend.h"

namespace psd_layout_test {

using neet::CPsdCursor;
using neet::TPsdHeader;
using TBytes = std::vector<uint8_t>;

// Runs the row decoder with four spare bytes behind the row, then cuts them off so the result can
// be compared with the expected row.
TBytes Decode(const TBytes& src, size_t width, bool* ok) {
    TBytes out(width + 4, 0xEE);
    *ok = neet::DecodePackBitsRow(src.data(), src.size(), out.data(), width);
    // Guard bytes past the row are never written.
    for (size_t i = width; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
    out.resize(width);
    return out;
}

TEST(PsdPackBits, RowDecodesEveryHeaderClass) {
    // The name also selects the case that is filled in below, so renaming that one needs both
    // places changed.
    struct TCase {
        const char* what;
        TBytes src;
        size_t width;
        bool ok;
        TBytes expect;
    };
    // A header h of 0 to 127 is followed by h + 1 literal bytes; -1 to -127 repeats the next byte
    // 1 - h times; -128 is skipped. So 0xFD is -3 and means 4 copies, too many for a width of 3. A
    // row must fill the width exactly and leave no input except -128 headers.
    const TCase cases[] = {
        {"literal of one", {0x00, 0x41}, 1, true, {0x41}},
        {"literal of 128", {}, 128, true, {}},
        {"repeat of two (-1)", {0xFF, 0x07}, 2, true, {7, 7}},
        {"repeat of 128 (-127)", {0x81, 0x09}, 128, true, TBytes(128, 9)},
        {"-128 is skipped", {0x80, 0x01, 0xAA, 0xBB, 0x80}, 2, true, {0xAA, 0xBB}},
        {"only -128 before an empty row", {0x80, 0x80}, 0, true, {}},
        {"literal then repeat", {0x01, 1, 2, 0xFE, 3}, 5, true, {1, 2, 3, 3, 3}},
        {"count 3 literal 0x01 0xAA 0xBB", {0x01, 0xAA, 0xBB}, 2, true, {0xAA, 0xBB}},
        {"row too short", {0x00, 0x41}, 2, false, {}},
        {"literal past the width", {0x02, 1, 2, 3}, 2, false, {}},
        {"repeat past the width", {0xFD, 1}, 3, false, {}},
        {"literal cut by the count", {0x03, 1, 2}, 4, false, {}},
        {"repeat without its byte", {0xFE}, 3, false, {}},
        {"bytes after a full row", {0x00, 1, 0x00, 2}, 1, false, {}},
    };
    for (const TCase& c : cases) {
        TBytes src = c.src;
        TBytes expect = c.expect;
        if (std::string(c.what) == "literal of 128") {
            src.push_back(0x7F);
            for (int i = 0; i < 128; ++i) {
                src.push_back(uint8_t(i * 3));
                expect.push_back(uint8_t(i * 3));
            }
        }
        bool ok = false;
        const TBytes out = Decode(src, c.width, &ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, expect) << c.what;
        }
    }
}

TEST(PsdPackBits, StreamStopsAtTheExpectedCount) {
    // Two rows of 3 in one stream; the second call starts where the first stopped.
    const TBytes src = {0xFE, 5, 0x80, 0x02, 1, 2, 3, 0xFF};
    TBytes out(3);
    size_t used = 0;
    ASSERT_TRUE(neet::DecodePackBitsStream(src.data(), src.size(), out.data(), 3, &used));
    EXPECT_EQ(out, (TBytes{5, 5, 5}));
    // 0xFE is -2, three copies of 5, so one header and one byte are used. The 0x80 stays unread
    // because the output is already full.
    EXPECT_EQ(used, 2u);
    ASSERT_TRUE(
        neet::DecodePackBitsStream(src.data() + used, src.size() - used, out.data(), 3, &used));
    EXPECT_EQ(out, (TBytes{1, 2, 3}));
    EXPECT_EQ(used, 5u);  // the -128 and the literal; the trailing header is not read

    // 0x01 wants 2 bytes and has 1; 0xFC is -4, so 5 copies into room for 4; 0x03 is 4 literals
    // into room for 3.
    const struct {
        const char* what;
        TBytes src;
        size_t expected;
    } bad[] = {
        {"runs dry", {0x01, 1}, 2},
        {"repeat overshoots", {0xFC, 9}, 4},
        {"literal overshoots", {0x03, 1, 2, 3, 4}, 3},
        {"empty input", {}, 1},
    };
    for (const auto& c : bad) {
        TBytes dst(c.expected + 2, 0xEE);
        EXPECT_FALSE(
            neet::DecodePackBitsStream(c.src.data(), c.src.size(), dst.data(), c.expected, nullptr))
            << c.what;
        EXPECT_EQ(dst[c.expected], 0xEE) << c.what;
        EXPECT_EQ(dst[c.expected + 1], 0xEE) << c.what;
    }
}

// Adds up what the headers promise without writing anything. The last case is 2 literals, then
// 0xFD for 4 copies, then nothing for 0x80: 6 in all. A packet cut short gives -1 for the whole
// input.
TEST(PsdPackBits, DecodedSizeWithoutDecoding) {
    const struct {
        TBytes src;
        int64_t size;
    } cases[] = {
        {{}, 0},
        {{0x80}, 0},
        {{0x00, 1}, 1},
        {{0x81, 7}, 128},
        {{0x7F}, -1},  // a literal of 128 with no bytes
        {{0xFE}, -1},  // a repeat without its byte
        {{0x01, 1, 2, 0xFD, 3, 0x80}, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(neet::PackBitsDecodedSize(c.src.data(), c.src.size()), c.size);
}

TBytes Pattern(size_t n, int kind) {
    TBytes row(n);
    for (size_t i = 0; i < n; ++i) {
        switch (kind) {
            case 0:
                row[i] = uint8_t(i * 7 + 1);
                break;  // no runs at all
            case 1:
                row[i] = 0x42;
                break;  // one long run
            case 2:
                // Bytes 0 to 4 count up, 5 to 9 are all 9, 10 to 14 count up again.
                row[i] = uint8_t((i / 5) & 1 ? 9 : i);
                break;  // runs of 5 among literals
            default:
                row[i] = uint8_t((i / 2) * 3);
                break;  // pairs, kept literal
        }
    }
    return row;
}

TEST(PsdPackBits, EncoderRoundTripsWithinItsPacketLimit) {
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(124), size_t(125),
                     size_t(126), size_t(250), size_t(251), size_t(1000), size_t(4097)}) {
        for (int kind = 0; kind < 4; ++kind) {
            const TBytes row = Pattern(n, kind);
            TBytes packed(neet::PackBitsBound(n));
            const size_t size = neet::EncodePackBitsRow(row.data(), n, packed.data());
            ASSERT_LE(size, packed.size()) << n << " " << kind;
            // Walk the packets: none longer than 125 bytes.
            for (size_t i = 0; i < size;) {
                // The cast makes 0x84 read as -124; as an unsigned byte every header would look
                // like a literal.
                const int h = int8_t(packed[i]);
                ASSERT_GE(h, -124) << n << " " << kind;
                ASSERT_LE(h, 124) << n << " " << kind;
                // A literal takes its header and h + 1 bytes, a repeat its header and one byte.
                // The limits checked above mean at most 125 decoded bytes either way: 124 + 1 or 1
                // + 124.
                i += h >= 0 ? size_t(h) + 2 : 2;
            }
            TBytes back(n);
            EXPECT_TRUE(neet::DecodePackBitsRow(packed.data(), size, back.data(), n));
            EXPECT_EQ(back, row) << n << " " << kind;
        }
    }
    // A long run costs two bytes per 125.
    const TBytes run = Pattern(250, 1);
    TBytes packed(neet::PackBitsBound(250));
    EXPECT_EQ(neet::EncodePackBitsRow(run.data(), 250, packed.data()), 4u);
    EXPECT_EQ(packed[0], 0x84);  // -124: 125 copies
}

TEST(PsdPackBits, UniformRowsUsePacketsOf120) {
    for (size_t n : {size_t(1), size_t(2), size_t(119), size_t(120), size_t(121), size_t(240),
                     size_t(241), size_t(30000)}) {
        TBytes packed(neet::PackBitsUniformSize(n));
        ASSERT_EQ(neet::EncodePackBitsUniformRow(0x5A, n, packed.data()), packed.size()) << n;
        if (n >= 120) {
            // 0x89 is -119, which repeats 120 times. Shorter rows have a smaller first packet.
            EXPECT_EQ(packed[0], 0x89) << n;
        }
        TBytes back(n);
        ASSERT_TRUE(neet::DecodePackBitsRow(packed.data(), packed.size(), back.data(), n)) << n;
        EXPECT_EQ(back, TBytes(n, 0x5A)) << n;
    }
}

TEST(PsdBlendKeys, ReadAndWriteTable) {
    const struct {
        const char* key;
        int mode;
    } both[] = {
        {"pass", neet::kBlendThrough},   {"mul ", neet::kBlendMul},
        {"lddg", neet::kBlendAdd},       {"fsub", neet::kBlendSub},
        {"fdiv", neet::kBlendDiv},       {"over", neet::kBlendOverlay},
        {"scrn", neet::kBlendScreen},    {"lite", neet::kBlendLight},
        {"dark", neet::kBlendDark},      {"diff", neet::kBlendDiff},
        {"smud", neet::kBlendExclusion}, {"div ", neet::kBlendDodge},
        {"idiv", neet::kBlendBurn},      {"lbrn", neet::kBlendLBurn},
        {"sLit", neet::kBlendSoftLight}, {"hLit", neet::kBlendHardLight},
        {"hue ", neet::kBlendHue},       {"sat ", neet::kBlendSaturation},
        {"colr", neet::kBlendColor},     {"lum ", neet::kBlendLuminosity},
        {"hMix", neet::kBlendHardMix},
    };
    for (const auto& c : both) {
        EXPECT_EQ(neet::BlendModeFromPsdKey(reinterpret_cast<const uint8_t*>(c.key)), c.mode)
            << c.key;
        uint8_t key[4];
        neet::PsdKeyFromBlendMode(c.mode, key);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 4), c.key) << c.mode;
    }
    // Written without a key of their own.
    const struct {
        int mode;
        const char* key;
    } written[] = {{neet::kBlendNormal, "norm"},
                   {neet::kBlendAdd2, "lddg"},
                   {neet::kBlendInverse, "norm"},
                   {neet::kBlendLDodge, "norm"},
                   {99, "norm"},
                   {-1, "norm"}};
    for (const auto& c : written) {
        uint8_t key[4];
        neet::PsdKeyFromBlendMode(c.mode, key);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 4), c.key) << c.mode;
    }
    // add2 comes back as add; "norm", unknown keys and a case or blank difference leave the mode.
    uint8_t key[4];
    neet::PsdKeyFromBlendMode(neet::kBlendAdd2, key);
    EXPECT_EQ(neet::BlendModeFromPsdKey(key), neet::kBlendAdd);
    // The lookup compares all four bytes exactly: capital letters, or a zero or an underscore in
    // place of the blank, give -1.
    for (const char* k : {"norm", "diss", "lgCl", "MUL ", "mul\0", "hue_"})
        EXPECT_EQ(neet::BlendModeFromPsdKey(reinterpret_cast<const uint8_t*>(k)), -1) << k;
}

TEST(PsdNames, PaddingToFourByteGroups) {
    // The index is the name length n. A length byte comes first, so 1 + n is rounded up to a
    // multiple of four: n = 4 gives 5, padded by 3 to 8, and n = 3 needs no padding.
    const size_t sizes[] = {4, 4, 4, 4, 8, 8, 8, 8, 12};
    const size_t pads[] = {3, 2, 1, 0, 3, 2, 1, 0, 3};
    for (size_t n = 0; n <= 8; ++n) {
        EXPECT_EQ(neet::PsdPaddedNameSize(n), sizes[n]) << n;
        EXPECT_EQ(neet::PsdNamePadding(n), pads[n]) << n;
    }
    EXPECT_EQ(neet::PsdPaddedNameSize(255), 256u);
}

TEST(PsdFixedPoint, ResolutionAndGuides) {
    // Resolutions are 16.16 fixed point: the whole part sits in the upper 16 bits. Reading
    // averages the two values.
    EXPECT_EQ(neet::PsdResolutionFixed(350), 350u << 16);
    EXPECT_EQ(neet::PsdResolutionDpi(350u << 16, 350u << 16), 350);
    EXPECT_EQ(neet::PsdResolutionDpi(72u << 16, 74u << 16), 73);
    // 72.5 and 72 average to 72.25: the fraction is dropped.
    EXPECT_EQ(neet::PsdResolutionDpi((72u << 16) | 0x8000, 72u << 16), 72);
    // Both at the top of the signed range: the sum would overflow 32 bits.
    EXPECT_EQ(neet::PsdResolutionDpi(0x7FFFFFFFu, 0x7FFFFFFFu), 0x7FFF);
    // Negative values give no dpi (the document takes its default).
    EXPECT_LE(neet::PsdResolutionDpi(0x80000000u, 0x80000000u), 0);
    EXPECT_EQ(neet::PsdResolutionDpi(0, 0), 0);
    EXPECT_EQ(neet::PsdResolutionFixed(40000), 0x7FFFu << 16);

    // Guide positions are stored in thirty-seconds: 32 is 1.0, and -48 / 32 is -1.5.
    EXPECT_DOUBLE_EQ(neet::PsdGuidePosition(32), 1.0);
    EXPECT_DOUBLE_EQ(neet::PsdGuidePosition(-48), -1.5);
    EXPECT_DOUBLE_EQ(neet::PsdGuidePosition(1), 0.03125);
    EXPECT_EQ(neet::PsdGuideLocation(1.5), 48);
    EXPECT_EQ(neet::PsdGuideLocation(100.0), 3200);
    // Times 32 this is far outside int32_t, where a plain cast would be undefined, so the value is
    // clamped to the ends.
    EXPECT_EQ(neet::PsdGuideLocation(1e12), INT32_MAX);
    EXPECT_EQ(neet::PsdGuideLocation(-1e12), INT32_MIN);
    // Guides are bounded by the resource's bytes: 16 + 5 per guide.
    EXPECT_EQ(neet::PsdGuideCountFits(16 + 5 * 3, 3), 3u);
    // 30 bytes leave 14 after the first 16, room for two whole guides. A declared count larger
    // than the bytes allow is cut down, and fewer than 16 bytes give none.
    EXPECT_EQ(neet::PsdGuideCountFits(16 + 5 * 3 - 1, 3), 2u);
    EXPECT_EQ(neet::PsdGuideCountFits(16 + 5 * 3, 0xFFFFFFFFu), 3u);
    EXPECT_EQ(neet::PsdGuideCountFits(15, 1), 0u);
}

TEST(PsdHeader, ParseWriteAndAcceptance) {
    TPsdHeader h;
    h.channels = 4;
    h.rows = 55;
    h.columns = 101;
    uint8_t bytes[neet::kPsdHeaderSize];
    neet::WritePsdHeader(h, bytes);
    // Compared with memcmp because the header holds zero bytes. 0x37 is 55 rows and 0x65 is 101
    // columns. Depth 8 and mode 3 are expected although the test sets neither.
    EXPECT_EQ(std::memcmp(bytes, "8BPS\0\1\0\0\0\0\0\0\0\4\0\0\0\x37\0\0\0\x65\0\x08\0\3", 26), 0);
    TPsdHeader back;
    ASSERT_TRUE(neet::ParsePsdHeader(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.rows, 55u);
    EXPECT_EQ(back.columns, 101u);
    EXPECT_EQ(back.channels, 4);
    EXPECT_FALSE(neet::ParsePsdHeader(bytes, 25, &back));
    bytes[3] = 'B';
    EXPECT_FALSE(neet::ParsePsdHeader(bytes, sizeof bytes, &back));

    struct TCase {
        uint16_t channels;
        uint32_t rows, columns;
        uint16_t depth, mode;
        int error;
    };
    // Limits are tried on both sides: 30000 and 30001 for the size, 56 and 57 for the channels. In
    // these cases depth 16 passes only with mode 3, and depth 1 only with mode 0 and one channel.
    // Depth 16 with mode 7 expects the mode error, so an unsupported mode is reported ahead of the
    // depth.
    const TCase cases[] = {
        {3, 1, 1, 8, 3, neet::kPsdErrorNone},
        {4, 30000, 30000, 8, 3, neet::kPsdErrorNone},
        {4, 30001, 10, 8, 3, neet::kPsdErrorInvalid},
        {4, 10, 30001, 8, 3, neet::kPsdErrorInvalid},
        {4, 100000, 100000, 8, 3, neet::kPsdErrorInvalid},
        {4, 0, 10, 8, 3, neet::kPsdErrorInvalid},
        {0, 10, 10, 8, 3, neet::kPsdErrorInvalid},
        {56, 10, 10, 8, 3, neet::kPsdErrorNone},
        {57, 10, 10, 8, 3, neet::kPsdErrorInvalid},
        {65535, 10, 10, 8, 3, neet::kPsdErrorInvalid},
        {3, 10, 10, 16, 3, neet::kPsdErrorNone},
        {3, 10, 10, 32, 3, neet::kPsdErrorDepth},
        {1, 10, 10, 16, 1, neet::kPsdErrorDepth},
        {4, 10, 10, 16, 4, neet::kPsdErrorDepth},
        {1, 10, 10, 8, 2, neet::kPsdErrorNone},
        {5, 10, 10, 8, 4, neet::kPsdErrorNone},
        {1, 10, 10, 1, 0, neet::kPsdErrorNone},
        {1, 10, 10, 8, 0, neet::kPsdErrorNone},
        {2, 10, 10, 1, 0, neet::kPsdErrorDepth},
        {3, 10, 10, 1, 3, neet::kPsdErrorDepth},
        {3, 10, 10, 8, 9, neet::kPsdErrorMode},
        {2, 10, 10, 8, 8, neet::kPsdErrorMode},
        {1, 10, 10, 16, 7, neet::kPsdErrorMode},
        {3, 10, 10, 8, 5, neet::kPsdErrorMode},
    };
    for (const TCase& c : cases) {
        TPsdHeader t;
        t.channels = c.channels;
        t.rows = c.rows;
        t.columns = c.columns;
        t.depth = c.depth;
        t.mode = c.mode;
        EXPECT_EQ(neet::CheckPsdHeader(t), c.error)
            << c.channels << " " << c.rows << "x" << c.columns << " d" << c.depth << " m" << c.mode;
    }
}

TEST(PsdCursor, ShortReadsFailForGood) {
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, '8', 'B', 'I', 'M'};
    CPsdCursor c(data, sizeof data);
    EXPECT_EQ(c.U16(), 0x1234);
    EXPECT_EQ(c.U16(), 0x5678);
    EXPECT_EQ(c.I16(), int16_t(0x9A38));
    // Only three bytes are left here. Peeking past the end answers false and does not mark the
    // cursor failed.
    EXPECT_FALSE(c.PeekIs("8BIM"));
    EXPECT_FALSE(c.Failed());
    EXPECT_EQ(c.U32(), 0u);  // 3 bytes left: nothing read
    EXPECT_TRUE(c.Failed());
    // After a failure the three unread bytes are gone too, and later reads give 0, so a parser can
    // read several fields and check Failed once.
    EXPECT_EQ(c.Remaining(), 0u);
    EXPECT_EQ(c.U8(), 0);

    CPsdCursor d(data, sizeof data);
    ASSERT_TRUE(d.SeekTo(5));
    EXPECT_TRUE(d.PeekIs("8BIM"));
    EXPECT_FALSE(d.SeekTo(4));  // never backwards
    // Seeking back is refused without a failure, while seeking past the nine bytes is a failure.
    EXPECT_FALSE(d.Failed());
    EXPECT_FALSE(d.SeekTo(10));
    EXPECT_TRUE(d.Failed());

    CPsdCursor e(data, sizeof data);
    EXPECT_EQ(e.Take(sizeof data + 1), nullptr);
    EXPECT_TRUE(e.Failed());
    CPsdCursor f(nullptr, 100);
    EXPECT_EQ(f.Size(), 0u);
    EXPECT_EQ(f.U8(), 0);
    EXPECT_TRUE(f.Failed());
}

TEST(PsdSections, PlanAndRebuiltTreeOfNestedFolders) {
    // Bottom first: 0 "A" at top level; 1 folder "Outer" holding 2 "B", 3 folder "Inner" (holding
    // 4 "C") and 5 an empty folder "Empty"; 6 "D" at top level.
    const std::vector<int> parents = {-1, -1, 1, 1, 3, 1, -1};
    const std::vector<bool> folders = {false, true, false, true, false, true, false};
    const std::vector<int> plan = neet::PsdSectionPlan(parents, folders);
    // Each folder puts a divider, -1, below its contents and its own record above them. After 0
    // comes the divider of folder 1, then 2, then folder 3 as -1, 4, 3, then the empty folder 5 as
    // -1, 5, and only then 1 itself.
    EXPECT_EQ(plan, (std::vector<int>{0, -1, 2, -1, 4, 3, -1, 5, 1, 6}));

    // The records the plan gives, with the empty folder closed, read back to the same tree.
    std::vector<int> types;
    for (int entry : plan) {
        if (entry < 0)
            types.push_back(neet::kPsdSectionDivider);
        else if (entry == 5)
            types.push_back(neet::kPsdSectionClosedFolder);
        else
            types.push_back(folders[entry] ? neet::kPsdSectionOpenFolder : neet::kPsdSectionLayer);
    }
    const std::vector<int> recordParents = neet::PsdParentsFromSections(types);
    for (size_t r = 0; r < plan.size(); ++r) {
        // Dividers stand for no node, and -1 would index parents out of range.
        if (plan[r] < 0) continue;
        const int parentRecord = recordParents[r];
        // Parents come back as record positions, so they are mapped to nodes through the plan:
        // record 2 is node 2, its parent record 8 is plan[8] = 1, as in parents[2].
        const int parentNode = parentRecord < 0 ? -1 : plan[parentRecord];
        EXPECT_EQ(parentNode, parents[plan[r]]) << "node " << plan[r];
    }
}

TEST(PsdSections, ParentsFromSectionTypes) {
    const int L = neet::kPsdSectionLayer, O = neet::kPsdSectionOpenFolder,
              C = neet::kPsdSectionClosedFolder, D = neet::kPsdSectionDivider;
    // Reading bottom up, a folder record takes the records since the latest open divider as its
    // contents. In D, D, L, O, L the folder at 3 closes the second divider; the first one stays
    // open, so records 3 and 4 have no parent.
    const struct {
        const char* what;
        std::vector<int> types;
        std::vector<int> parents;
    } cases[] = {
        {"divider, A, folder F", {D, L, O}, {-1, 2, -1}},
        {"two levels", {D, D, L, O, C}, {-1, -1, 3, 4, -1}},
        {"folder without divider holds nothing", {L, O, L}, {-1, -1, -1}},
        {"unclosed divider leaves its records at the top", {D, L, L}, {-1, -1, -1}},
        {"unclosed outer, closed inner", {D, D, L, O, L}, {-1, -1, 3, -1, -1}},
        {"empty folder", {D, C}, {-1, -1}},
        {"no records", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(neet::PsdParentsFromSections(c.types), c.parents) << c.what;
}

TEST(PsdSections, PlanSurvivesBadParents) {
    // A loop (1 and 3 name each other), a parent that is not a folder, one out of range.
    const std::vector<int> parents = {2, 3, -1, 1, 7};
    const std::vector<bool> folders = {false, true, false, true, false};
    // A walk down from the top level alone would never reach 1 and 3, as each hangs from the
    // other.
    const std::vector<int> plan = neet::PsdSectionPlan(parents, folders);
    std::vector<int> seen(5, 0);
    int dividers = 0;
    for (int e : plan) (e < 0 ? dividers : seen[e]) += 1;
    EXPECT_EQ(seen, (std::vector<int>(5, 1)));
    EXPECT_EQ(dividers, 2);
}

TEST(PsdBounds, RectanglesAndChannelSizes) {
    const int32_t m = neet::kPsdMaxCoordinate;
    EXPECT_TRUE(neet::PsdRectValid(0, 0, 0, 0));
    EXPECT_TRUE(neet::PsdRectValid(-m, -m, m, m));
    EXPECT_FALSE(neet::PsdRectValid(-m - 1, 0, 10, 10));
    EXPECT_FALSE(neet::PsdRectValid(0, 0, 10, m + 1));
    // The sides of this rectangle differ by more than int32_t can hold, so a width computed in 32
    // bits would overflow.
    EXPECT_FALSE(neet::PsdRectValid(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    // The third value may not be below the first, nor the fourth below the second; equal ones make
    // an empty rectangle, which passes.
    EXPECT_FALSE(neet::PsdRectValid(10, 0, 9, 5));
    EXPECT_FALSE(neet::PsdRectValid(0, 10, 5, 9));

    EXPECT_EQ(neet::PsdChannelMinBytes(10, 4, 1, neet::kPsdRaw), 40);
    EXPECT_EQ(neet::PsdChannelMinBytes(10, 4, 2, neet::kPsdRaw), 80);
    // Each PackBits row needs at least its 2-byte count and one 2-byte packet per 128 bytes: a
    // width of 128 gives 4 rows of 4 bytes, 129 gives 4 rows of 6.
    EXPECT_EQ(neet::PsdChannelMinBytes(128, 4, 1, neet::kPsdPackBits), 16);
    EXPECT_EQ(neet::PsdChannelMinBytes(129, 4, 1, neet::kPsdPackBits), 24);
    // Deflate shrinks at most about 1032 to 1, so 1033 bytes need 2.
    EXPECT_EQ(neet::PsdChannelMinBytes(1032, 1, 1, neet::kPsdZip), 1);
    EXPECT_EQ(neet::PsdChannelMinBytes(1033, 1, 1, neet::kPsdZipPrediction), 2);
    EXPECT_EQ(neet::PsdChannelMinBytes(0, 100, 1, neet::kPsdRaw), 0);
    // An unknown compression number gives -1, distinct from the 0 of an empty channel.
    EXPECT_EQ(neet::PsdChannelMinBytes(10, 10, 1, 4), -1);
}

}  // namespace psd_layout_test
