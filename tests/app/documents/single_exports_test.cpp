// The File menu's Base64 PNG, CMYK PSD and ICO exports in the real window: the files they write,
// their suggested names, their refusals before any file dialog, failed writes that keep the
// previous file, and documents and histories left as they were.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>

#include "app/form/main_window_form.h"
#include "base/io/atomic_file.h"
#include "base/io/folder.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/file_dialogs.h"

namespace single_exports_test {

using documents_test::DocumentWindowTest;
using documents_test::ReadBytes;

// The colours are laid out as QImage::pixel returns them: alpha, red, green, blue from the top
// byte down. This one is opaque with red 0x20, green 0x80 and blue 0xC0, the same bytes the CMYK
// test feeds to the transform.
constexpr uint32_t kPixel = 0xFF2080C0u;
// Alpha 0x80 with full red, not premultiplied. An export that multiplied or dropped alpha would
// fail the comparison in the ICO test.
constexpr uint32_t kHalfRed = 0x80FF0000u;
constexpr uint32_t kBackground = 0xFF336699u;

// Answers the save dialogs with queued paths (empty: cancelled) and keeps what each was asked.
class ExportChooser : public DialogFileChooser {
public:
    // The question is recorded before it is answered, so a cancelled dialog still counts as asked.
    QString saveFile(QWidget*, const QString& caption, const QString& start, const QString& filter,
                     QString* selectedFilter) override {
        captions << caption;
        starts << start;
        filters << filter;
        if (selectedFilter) *selectedFilter = filter;
        // Paths are handed out in the order they were queued, and an empty queue acts as a cancel.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    // A path stays queued when no dialog opens, so tests that expect a refusal clear the list.
    // Otherwise the next case would receive the stale path.
    QStringList answers;
    QStringList captions;
    QStringList starts;
    QStringList filters;
};

// Opening for writing truncates an existing file. A failed open or a short write gives false.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The uint8_t casts matter where char is signed: a byte such as 0x80 would otherwise extend its
// sign over the higher bytes. The index is not checked, so callers assert the size first. Bytes 00
// 00 00 10 give 16.
uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}
uint32_t Be16(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 8 | uint32_t(uint8_t(b[at + 1]));
}
// Lowest byte first, as ICO stores its numbers: 16 00 00 00 in hex gives 22.
uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The fixture replaces the save dialog with chooser, which both supplies the path and records the
// question. A typical test builds a picture with Document, keeps its State, queues a path,
// triggers the export through Run, reads the written file back as bytes, and ends with
// ExpectUnchanged. Message boxes go through script, where a test queues the button before the
// action and reads the shown text afterwards.
class SingleExportsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
        desktop = QString::fromStdWString(neet::GetDesktopFolder());
    }
    // The write failure is disarmed here too, because a failed assertion can leave the failure
    // test while it is still armed. The chooser is a member of this fixture, so it is unregistered
    // before it is destroyed.
    void TearDown() override {
        neet::ArmAtomicWriteFailure(false);
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    // One 32-bit layer: kPixel at the top left, half-transparent red at the bottom right.
    WidgetCanvas* Document(int width, int height, bool checker) {
        WidgetCanvas* canvas = NewDocument(width, height, 144);
        if (!canvas) return nullptr;
        neet::CMangaEngine* e = canvas->engine();
        auto& image = e->GetLayer(0)->GetImage32();
        image.Clear(0);
        image.SetPixel(0, 0, kPixel);
        // In a 1 x 1 document both corners are the same pixel and this red overwrites kPixel,
        // which is why the one-pixel test paints kPixel again.
        image.SetPixel(width - 1, height - 1, kHalfRed);
        // With the checker on, empty pixels are expected to export as transparent. With it off,
        // they take bgColor.
        e->checkerBG = checker;
        e->bgColor = kBackground;
        return canvas;
    }

    // Runs the action and tells whether a file dialog was asked.
    bool Run(QAction* action) {
        const int asked = chooser.starts.size();
        Trigger(action);
        return chooser.starts.size() > asked;
    }

    // The document and its history as they were before the export.
    struct TState {
        neet::TDocumentDigest digest;
        std::vector<int> history;
        bool modified;
    };
    TState State(WidgetCanvas* canvas) {
        return {DocDigest(canvas), documents_test::HistorySteps(canvas), canvas->isModified()};
    }
    // The digest covers the content, the step list covers the history, and the flag catches an
    // export that marks the document as saved or changed.
    void ExpectUnchanged(WidgetCanvas* canvas, const TState& before) {
        EXPECT_TRUE(DocDigest(canvas) == before.digest);
        EXPECT_EQ(documents_test::HistorySteps(canvas), before.history);
        EXPECT_EQ(canvas->isModified(), before.modified);
    }

    // Colour management on with the sRGB document profile and a CMYK profile from the test data.
    bool UseCmykProfile(WidgetCanvas* canvas, const QString& cmykFile, bool proof) {
        neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
        const QString iccFolder = QString(BRELVANE_TESTDATA_DIR) + "/icc/";
        const std::string rgb = ReadBytes(iccFolder + "debian-icc-profiles-free/sRGB.icc");
        // Kept in the fixture so that the CMYK test can search the written PSD for the same bytes.
        cmykProfile = ReadBytes(iccFolder + cmykFile);
        if (!icc || rgb.empty() || cmykProfile.empty()) return false;
        icc->LoadRgbProfile(rgb.data(), int64_t(rgb.size()));
        icc->LoadCmykProfile(cmykProfile.data(), int64_t(cmykProfile.size()));
        icc->SetEnabled(true);
        icc->SetCmykView(proof);
        // Reset comes last so that the transforms follow the profiles and switches set above.
        icc->ResetTransforms();
        return true;
    }

    ExportChooser chooser;
    QString desktop;
    std::string cmykProfile;
};

TEST_F(SingleExportsTest, Base64OfOnePixelIsThePngTextAloneAndDecodesToOurPixel) {
    WidgetCanvas* canvas = Document(1, 1, true);
    ASSERT_NE(canvas, nullptr);
    canvas->engine()->GetLayer(0)->GetImage32().SetPixel(0, 0, kPixel);
    const TState before = State(canvas);
    // The queued path has no extension while the file is read as one.txt, so the export has to add
    // the suffix itself.
    chooser.answers << TempPath("one");
    ASSERT_TRUE(Run(window->form()->action_FileExportBase64));
    EXPECT_EQ(chooser.captions.back(), "Export Image (ICO)");
    EXPECT_EQ(chooser.filters.back(), "Base64 PNG (*.txt)");
    EXPECT_EQ(chooser.starts.back(), CutBeforeLastDot(desktop + "/Untitled"));

    const std::string text = ReadBytes(TempPath("one.txt"));
    ASSERT_FALSE(text.empty());
    // Comparing from position 0 leaves no room for a prefix in front of the encoded picture.
    EXPECT_EQ(text.substr(0, 11), "iVBORw0KGgo");
    EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(text));
    // fromBase64 skips characters outside its alphabet, so decoding alone would accept a stray
    // one. Encoding again and comparing exposes it, along with missing padding.
    EXPECT_EQ(png.toBase64().toStdString(), text);  // standard alphabet, "=" padded
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(image.pixel(0, 0), kPixel);
    // PNG stores whole dots per metre. 144 dpi becomes 5669, which converts back to about 143.99,
    // hence the rounding.
    EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 144);
    ExpectUnchanged(canvas, before);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

TEST_F(SingleExportsTest, Base64KeepsTransparencyOnlyOverTheChecker) {
    for (bool checker : {true, false}) {
        SCOPED_TRACE(checker);
        Document(8, 6, checker);
        const QString base = TempPath(checker ? "checker" : "coloured");
        chooser.answers << base;
        ASSERT_TRUE(Run(window->form()->action_FileExportBase64));
        const QImage image = QImage::fromData(
            QByteArray::fromBase64(QByteArray::fromStdString(ReadBytes(base + ".txt"))), "PNG");
        ASSERT_EQ(image.size(), QSize(8, 6));
        // Pixel (3, 3) is painted in neither case, as Document touches only (0, 0) and (7, 5).
        // Without the checker an alpha channel may exist, but this pixel must not be transparent.
        EXPECT_EQ(image.hasAlphaChannel() && qAlpha(image.pixel(3, 3)) == 0, checker);
        EXPECT_EQ(image.pixel(3, 3), checker ? 0u : kBackground);
        EXPECT_EQ(image.pixel(0, 0), kPixel);
        CloseAll();
    }
}

TEST_F(SingleExportsTest, SuggestedNamesLoseOnlyTheLastExtension) {
    struct TCase {
        const char* title;
        const char* name;
    };
    // The folder is dropped and one extension is cut from the file name alone: the dot in
    // /some.where must survive the search, and a.b.mdp keeps its inner dot.
    const TCase cases[] = {
        {"Untitled", "Untitled"},
        {"/somewhere/a.b.mdp", "a.b"},
        {"/somewhere/plain", "plain"},
        {"/some.where/picture.psd", "picture"},
    };
    WidgetCanvas* canvas = Document(4, 4, true);
    ASSERT_NE(canvas, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        canvas->engine()->SetTitle(QString(c.title).toStdWString());
        EXPECT_EQ(canvas->exportSuggestedPath(), desktop + "/" + c.name);
        // Cancelled at the file dialog: nothing written, nothing said.
        ASSERT_TRUE(Run(window->form()->action_FileExportICO));
        // The start is the suggested path passed through CutBeforeLastDot again, so for a name
        // that still holds a dot, such as a.b, the two need not be equal.
        EXPECT_EQ(chooser.starts.back(), CutBeforeLastDot(desktop + "/" + c.name));
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(script->texts.isEmpty());
}

TEST_F(SingleExportsTest, IcoUpTo256PixelsHoldsOurPictureAndLargerIsRefusedFirst) {
    struct TCase {
        int width, height;
        bool written;
    };
    // The limit includes 256 and applies to each side separately, so 257 is tried once as the
    // width and once as the height.
    const TCase cases[] = {{256, 256, true}, {1, 256, true}, {257, 10, false}, {10, 257, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        WidgetCanvas* canvas = Document(c.width, c.height, true);
        ASSERT_NE(canvas, nullptr);
        const TState before = State(canvas);
        const QString base = TempPath(QString("icon-%1-%2").arg(c.width).arg(c.height));
        // The refusal shows a message box, which needs its button queued before the action runs.
        if (!c.written) script->button(QMessageBox::Ok);
        chooser.answers << base;
        EXPECT_EQ(Run(window->form()->action_FileExportICO), c.written);
        if (c.written) {
            EXPECT_EQ(chooser.captions.back(), "Export Image (ICO)");
            EXPECT_EQ(chooser.filters.back(), "ICO (*.ico)");
            const std::string icon = ReadBytes(base + ".ico");
            // The 6-byte ICO header and one 16-byte directory entry make 22 bytes. The check also
            // protects the fixed-offset reads below.
            ASSERT_GT(icon.size(), 22u);
            // The explicit length is needed because the bytes contain zeros, at which a plain C
            // string would end. They say icon type 1 with one picture.
            EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
            // The entry has one byte per side and ICO writes 256 as 0, which is what 256 & 0xFF
            // gives. A width of 1 stays 1.
            EXPECT_EQ(uint8_t(icon[6]), c.width & 0xFF);
            EXPECT_EQ(uint8_t(icon[7]), c.height & 0xFF);
            // The picture's length and position sit at bytes 8 and 12 of the entry, which itself
            // starts at byte 6.
            const uint32_t size = Le32(icon, 14);
            const uint32_t offset = Le32(icon, 18);
            // The picture must reach exactly to the end of the file. This is asserted before
            // substr, which throws when its start is past the end.
            ASSERT_EQ(offset + size, icon.size());
            const QImage png =
                QImage::fromData(QByteArray::fromStdString(icon.substr(offset, size)), "PNG");
            ASSERT_EQ(png.size(), QSize(c.width, c.height));
            EXPECT_EQ(png.pixel(0, 0), kPixel);
            EXPECT_EQ(png.pixel(c.width - 1, c.height - 1), kHalfRed);
            EXPECT_TRUE(script->texts.isEmpty());
        } else {
            chooser.answers.clear();
            ASSERT_EQ(script->texts.size(), 1);
            EXPECT_EQ(script->texts.back(), "The width and height must be within 256 px");
            EXPECT_FALSE(QFile::exists(base + ".ico"));
            script->texts.clear();
        }
        ExpectUnchanged(canvas, before);
        CloseAll();
    }
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(SingleExportsTest, CmykNeedsTheActiveProofBeforeAnyDialog) {
    struct TCase {
        const char* profile;
        bool enabled;
        bool proof;
    };
    // Without B2A0 the profile cannot take RGB in, so no proof can be made with it.
    const TCase cases[] = {
        {"lcms2-testbed/test1.icc", true, false},
        {"lcms2-testbed/test1.icc", false, true},
        {"compact-icc-profiles/CGATS001Compat-v2-micro.icc", true, true},
    };
    WidgetCanvas* canvas = Document(16, 16, true);
    ASSERT_NE(canvas, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(UseCmykProfile(canvas, c.profile, c.proof));
        // UseCmykProfile has just switched colour management on, so the case's own value has to be
        // set after it.
        canvas->engine()->GetICCProfiles()->SetEnabled(c.enabled);
        script->button(QMessageBox::Ok);
        chooser.answers << TempPath("refused");
        EXPECT_FALSE(Run(window->form()->action_FileExportCMYK));
        chooser.answers.clear();
        ASSERT_EQ(script->texts.size(), 1);
        EXPECT_EQ(script->texts.back(),
                  "Please activate \"CMYK Soft Proof\" from the \"View\" menu and perform CMYK "
                  "preview");
        script->texts.clear();
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(SingleExportsTest, CmykWritesFourInvertedPlanesWithTheProfileAndWhiteForTransparency) {
    WidgetCanvas* canvas = Document(16, 8, true);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(UseCmykProfile(canvas, "lcms2-testbed/test1.icc", true));
    const TState before = State(canvas);
    chooser.answers << TempPath("proof");
    ASSERT_TRUE(Run(window->form()->action_FileExportCMYK));
    EXPECT_EQ(chooser.captions.back(), "Export Image (CMYK format PSD)");
    EXPECT_EQ(chooser.filters.back(), "PSD (*.psd)");
    EXPECT_EQ(chooser.starts.back(), CutBeforeLastDot(desktop + "/Untitled"));
    const std::string psd = ReadBytes(TempPath("proof.psd"));
    // The PSD header is 26 bytes long, and the reads up to offset 24 rely on it being there.
    ASSERT_GT(psd.size(), 26u);
    EXPECT_EQ(psd.substr(0, 4), "8BPS");
    EXPECT_EQ(Be16(psd, 12), 4u);   // channels
    EXPECT_EQ(Be32(psd, 14), 8u);   // rows
    EXPECT_EQ(Be32(psd, 18), 16u);  // columns
    EXPECT_EQ(Be16(psd, 22), 8u);
    EXPECT_EQ(Be16(psd, 24), 4u);  // CMYK
    EXPECT_NE(psd.find(cmykProfile), std::string::npos);
    // Raw planes end the file: C, M, Y, K of 16 x 8 bytes each.
    const size_t planes = psd.size() - 4 * 128;
    // The two bytes before the planes are the PSD compression code, where 0 means raw. Packed rows
    // would make the fixed offsets below meaningless.
    EXPECT_EQ(Be16(psd, planes - 2), 0u);

    // Every plane's empty pixel is the converted white, the painted one the converted colour.
    neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
    // Two RGB pixels, white and then kPixel. Their results fill cmyk[0..3] and cmyk[4..7], so 4 +
    // plane picks the painted colour.
    const uint8_t rgb[6] = {0xFF, 0xFF, 0xFF, 0x20, 0x80, 0xC0};
    uint16_t cmyk[8] = {};
    icc->TransformToCmyk(rgb, cmyk, 2);
    for (int plane = 0; plane < 4; ++plane) {
        SCOPED_TRACE(plane);
        const size_t at = planes + size_t(plane) * 128;
        // Offset 3 * 16 + 5 is the untouched pixel (5, 3). The 16-bit ink value is cut to its high
        // byte and inverted: no ink is stored as 255, and 0xFFFF as 0.
        EXPECT_EQ(uint8_t(psd[at + 3 * 16 + 5]), 255 - (cmyk[plane] >> 8));
        EXPECT_EQ(uint8_t(psd[at]), 255 - (cmyk[4 + plane] >> 8));
    }
    // White takes no ink at all.
    EXPECT_EQ(uint8_t(psd[planes + 3 * 128 + 50]), 255);
    ExpectUnchanged(canvas, before);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

TEST_F(SingleExportsTest, FailedWritesSaySoAndKeepThePreviousFile) {
    struct TCase {
        const char* name;
        const char* suffix;
    };
    // The order must match the actions array below, since one index picks the name, the suffix and
    // the action.
    const TCase cases[] = {{"base64", "txt"}, {"icon", "ico"}, {"cmyk", "psd"}};
    WidgetCanvas* canvas = Document(16, 16, true);
    ASSERT_NE(canvas, nullptr);
    // Without an active proof the CMYK export would be refused before its dialog, and the failed
    // write would not be reached.
    ASSERT_TRUE(UseCmykProfile(canvas, "lcms2-testbed/test1.icc", true));
    const TState before = State(canvas);
    MainWindowForm& form = *window->form();
    QAction* actions[] = {form.action_FileExportBase64, form.action_FileExportICO,
                          form.action_FileExportCMYK};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString path = TempPath(cases[i].name) + "." + cases[i].suffix;
        ASSERT_TRUE(WriteBytes(path, "previous bytes"));
        // Armed only after the previous file is in place and disarmed straight after the export,
        // so just the export's own write is made to fail.
        neet::ArmAtomicWriteFailure(true);
        script->button(QMessageBox::Ok);
        chooser.answers << TempPath(cases[i].name);
        ASSERT_TRUE(Run(actions[i]));
        neet::ArmAtomicWriteFailure(false);
        EXPECT_EQ(ReadBytes(path), "previous bytes");
        ASSERT_EQ(script->texts.size(), 1);
        EXPECT_TRUE(script->texts[0].startsWith("Failed to save"));
        // The message must name the path with its suffix, although the chooser answered without
        // one.
        EXPECT_TRUE(script->texts[0].contains(path));
        script->texts.clear();
        ExpectUnchanged(canvas, before);
    }
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace single_exports_test
