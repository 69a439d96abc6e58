// Pictures out of the real window: File > Export in each of its six formats with the options
// dialog answered from a timer, the size limit, the export folder, the CMYK proof and cancels;
// Save As and Save of flat pictures with the layers question and the PNG and JPEG dialogs; and
// failed writes that leave the previous file. Every file is read back; the document and its
// history stay as they were.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <cmath>
#include <cstdlib>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "base/io/atomic_file.h"
#include "base/io/folder.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/registry/builtin_codecs.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_export.h"
#include "ui/dialogs/dialog_save_options.h"
#include "ui/dialogs/file_dialogs.h"

namespace picture_files_test {

using documents_test::DocumentWindowTest;
using documents_test::ReadBytes;

// Colours are laid out as 0xAARRGGBB, the layout QImage::pixel returns, so a pixel read back from
// a file compares with them directly.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kHalfGreen = 0x8000FF00u;
constexpr uint32_t kBackground = 0xFF3366CCu;
constexpr int kDpi = 350;

// The resolution a file read back carries, in dots per inch (JPEG stores whole dots per inch,
// which Qt hands back as truncated dots per metre).
int DpiX(const QImage& image) {
    // Rounding undoes the truncation: 350 dpi is 13779.5 dots per metre, stored as 13779, and
    // 13779 * 0.0254 = 349.99, which rounds back to 350. A plain cast to int would give 349.
    return qRound(image.dotsPerMeterX() * 0.0254);
}
int DpiY(const QImage& image) {
    return qRound(image.dotsPerMeterY() * 0.0254);
}

// Answers the save dialogs with queued paths (empty: cancelled), ending on the queued filters or
// else on the first one offered, and keeps where each one started and what it offered.
class PictureChooser : public DialogFileChooser {
public:
    // Each call uses up one answer, so a test queues one path per save dialog it expects. An empty
    // queue acts as a cancel, which lets a test cancel by queueing nothing.
    QString saveFile(QWidget*, const QString&, const QString& start, const QString& filter,
                     QString* selectedFilter) override {
        // Recorded before the answer is taken, so that a cancelled dialog counts too; Export()
        // depends on this to tell whether the dialog was reached.
        starts << start;
        filters << filter;
        // Filters arrive joined by ";;", so section 0 is the first one offered. The queue advances
        // even when the path answer is a cancel, so the two queues must be filled with that in
        // mind.
        if (selectedFilter)
            *selectedFilter = endedOn.isEmpty() ? filter.section(";;", 0, 0) : endedOn.takeFirst();
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    QStringList answers;
    QStringList endedOn;
    QStringList starts;
    QStringList filters;
};

// Shift 24 selects alpha, 16 red, 8 green and 0 blue. The result is a signed int so that callers
// can subtract two channels without wrapping round.
int Channel(uint32_t c, int shift) {
    return int((c >> shift) & 0xFF);
}

// Colours within tolerance on every channel, alpha included.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    // The tolerance applies to each channel by itself, not to the sum of the differences; a
    // tolerance of 0 demands equal colours.
    for (int shift : {0, 8, 16, 24})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    return true;
}

std::string Hex(uint32_t c) {
    return QString::number(c, 16).toStdString();
}

// Straight-alpha colour c laid over the opaque colour under it.
uint32_t Over(uint32_t c, uint32_t under) {
    // Alpha runs from 0 to 255, where 255 hides the lower colour completely and 0 leaves it as it
    // was.
    const int a = Channel(c, 24);
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        // Adding 127 before dividing by 255 rounds to the nearest level. kHalfGreen has alpha 128,
        // so over white its red and blue become (0 * 128 + 255 * 127 + 127) / 255 = 127 and its
        // green 255, giving 0xFF7FFF7F; over kBackground it gives 0xFF19B366.
        const int v = (Channel(c, shift) * a + Channel(under, shift) * (255 - a) + 127) / 255;
        out |= uint32_t(v) << shift;
    }
    return out;
}

// A short write counts as failure. The file closes when the function returns, so the path can be
// read or overwritten straight afterwards.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Fixture that replaces the native save dialog with the chooser, while other modal dialogs are
// answered from the inherited script. Script answers are used in the order the dialogs appear, so
// they must be queued before the action is triggered.
class PictureFilesTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the lines below already use the window.
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
        // The last export format outlives a single dialog, and the keys below outlive a single
        // export. Without clearing both, a test would depend on the ones run before it.
        DialogExport::resetRemembered();
        for (const char* key : {"main/exportFolder", "exportDialog/width", "exportDialog/height"})
            window->config()->remove(key);
        // The quality lives in a shared singleton, and one test here leaves it at 60, so each test
        // starts again from a known value.
        AppState::instance()->jpegQuality = 95;
    }
    void TearDown() override {
        // Tests disarm this themselves, but a failed ASSERT returns early and skips that; left
        // armed, it would break the writes of later tests.
        neet::ArmAtomicWriteFailure(false);
        // The chooser is a member of this fixture, so the global pointer to it must be dropped
        // before the fixture is destroyed.
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    // A document of one transparent 32-bit layer: red in the left half of the top rows, half-
    // transparent green in the square from (24, 16) to (39, 31), nothing elsewhere; the checker or
    // a coloured background.
    WidgetCanvas* PaintedDocument(int width, int height, bool checker) {
        // Gives null when no document could be made, so callers check the result before using it.
        WidgetCanvas* canvas = NewDocument(width, height, kDpi);
        if (!canvas) return nullptr;
        neet::CMangaEngine* e = canvas->engine();
        auto& image = e->GetLayer(0)->GetImage32();
        image.Clear(0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < width / 2; ++x) image.SetPixel(x, y, kRed);
        for (int y = 16; y < 32; ++y)
            for (int x = 24; x < 40; ++x) image.SetPixel(x, y, kHalfGreen);
        e->checkerBG = checker;
        e->bgColor = kBackground;
        return canvas;
    }

    // The export dialog's answer: a format, optionally a size limit, then OK.
    void AnswerExport(int format, bool limit = false, const QString& width = QString(),
                      const QString& height = QString(), int quality = -1) {
        // The values are captured by copy because the lambda runs later, when the modal dialog is
        // up and this function has already returned.
        script->push([=](QWidget* modal) {
            auto* dialog = qobject_cast<DialogExport*>(modal);
            ASSERT_NE(dialog, nullptr) << "the export dialog was expected";
            dialog->formatBox()->setCurrentIndex(format);
            // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so it is
            // sent by hand to reach whatever listens for a real choice.
            emit dialog->formatBox()->activated(format);
            dialog->limitBox()->setChecked(limit);
            // The test is for null, not empty: QString() leaves the field as the dialog filled it,
            // while an empty but non-null string would be typed in.
            if (!width.isNull()) dialog->widthField()->setText(width);
            if (!height.isNull()) dialog->heightField()->setText(height);
            // The default of -1 leaves the slider at the value the dialog chose.
            if (quality > 0) dialog->qualitySlider()->setValue(quality);
            dialog->accept();
        });
    }

    // True means that the save dialog was reached, not that a file was written: cancelling the
    // save dialog still gives true, cancelling the options dialog gives false. Tests read the file
    // itself to learn whether the write happened.
    bool Export() {
        WidgetCanvas* canvas = window->currentCanvas();
        // The list of starts only grows, so comparing its length before and after detects a new
        // dialog even when earlier exports in the same test opened some.
        const size_t asked = chooser.starts.size();
        Trigger(window->form()->action_FileExport);
        return canvas && chooser.starts.size() > asked;
    }

    PictureChooser chooser;
};

struct TExportRow {
    int format;
    const char* codec;
    const char* suffix;
    // Set when the format asks for transparency; alpha survives in the file only if the document
    // also shows the checker.
    bool transparent;
    int tolerance;  // JPEG and GIF are not exact
    bool dpi;       // the file carries the resolution
};

const TExportRow kExportRows[] = {
    {kExportPng, "PNG", "png", false, 0, true},
    {kExportPngTransparent, "PNG", "png", true, 0, true},
    {kExportJpeg, "JPEG", "jpg", false, 10, true},
    {kExportBmp, "BMP", "bmp", false, 0, true},
    {kExportGif, "GIF", "gif", false, 24, false},
    {kExportGifTransparent, "GIF", "gif", true, 24, false},
};

TEST_F(PictureFilesTest, ExportWritesEachFormatOverTheRightBackground) {
    int written = 0;
    for (bool checker : {true, false}) {
        for (const TExportRow& row : kExportRows) {
            const neet::TCodec* codec = neet::BuiltinCodecs().ByName(row.codec);
            ASSERT_NE(codec, nullptr);
            ASSERT_NE(codec->write, nullptr);
            SCOPED_TRACE(testing::Message() << row.codec << " transparent " << row.transparent
                                            << " checker " << checker);
            WidgetCanvas* canvas = PaintedDocument(64, 48, checker);
            ASSERT_NE(canvas, nullptr);
            // Taken after the painting, so the comparisons further down see only what the export
            // itself changed.
            const neet::TDocumentDigest before = DocDigest(canvas);
            const std::vector<int> history = documents_test::HistorySteps(canvas);
            const bool modified = canvas->isModified();

            // The name carries no suffix, so the file found below also proves that the export
            // appended the right one. Format and background are both in the name, which keeps the
            // twelve exports from overwriting each other.
            const QString base = TempPath(QString("export-%1-%2").arg(row.format).arg(checker));
            AnswerExport(row.format, false, QString(), QString(), 100);
            chooser.answers << base;
            ASSERT_TRUE(Export());
            // Exactly one filter is offered, that of the chosen format; the opaque and transparent
            // variants share theirs.
            EXPECT_EQ(
                chooser.filters.back(),
                QString::fromLatin1(row.format == kExportPng || row.format == kExportPngTransparent
                                        ? "PNG (*.png)"
                                    : row.format == kExportJpeg ? "JPEG (*.jpg)"
                                    : row.format == kExportBmp  ? "Bitmap (*.bmp)"
                                                                : "GIF (*.gif)"));
            const QString path = base + "." + row.suffix;
            const QImage file(path);
            ASSERT_FALSE(file.isNull()) << path.toStdString();
            ++written;
            EXPECT_EQ(file.size(), QSize(64, 48));
            // The checker is only a display aid and must not appear in the picture, so flattening
            // over it means flattening over white.
            const uint32_t under = checker ? 0xFFFFFFFFu : kBackground;
            // Both conditions are needed: a coloured background fills the empty pixels even when a
            // transparent format was chosen.
            const bool keepsAlpha = row.transparent && checker;
            const uint32_t empty = keepsAlpha ? 0u : under;
            // With a width of 64 the red block covers x 0 to 31 and y 0 to 7, so (3, 3) is red,
            // while (50, 40) lies right of and below the green square and is empty.
            const uint32_t red = file.pixel(3, 3);
            const uint32_t blank = file.pixel(50, 40);
            EXPECT_TRUE(Near(red, kRed, row.tolerance)) << Hex(red);
            if (keepsAlpha) {
                // Only alpha is compared here, since the colour stored under a fully transparent
                // pixel has no visible effect.
                EXPECT_EQ(qAlpha(blank), 0) << Hex(blank);
            } else {
                EXPECT_TRUE(Near(blank, empty, row.tolerance)) << Hex(blank);
            }
            // Half-transparent green: kept as it is in a transparent PNG, laid over the
            // background everywhere else. GIF's palette and dither leave mixed colours alone.
            const uint32_t green = file.pixel(31, 23);
            const uint32_t expected = row.format == kExportPngTransparent && checker
                                          ? kHalfGreen
                                          : Over(kHalfGreen, under);
            if (codec->name != "GIF")
                EXPECT_TRUE(Near(green, expected, row.tolerance + 2)) << Hex(green);
            if (row.dpi) {
                EXPECT_EQ(DpiX(file), kDpi);
                EXPECT_EQ(DpiY(file), kDpi);
            }
            // Nothing in the document or its history moved.
            EXPECT_TRUE(DocDigest(canvas) == before);
            EXPECT_EQ(documents_test::HistorySteps(canvas), history);
            EXPECT_EQ(canvas->isModified(), modified);
            EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
            // Closing lets the next round start from a fresh document that is again titled
            // "Untitled".
            CloseAll();
        }
    }
    EXPECT_GE(written, 2);
    // A dialog that came up with no queued answer would be counted here; the next line checks that
    // no message was shown either.
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

TEST_F(PictureFilesTest, SizeLimitShrinksToTheBoxNeverEnlargesAndIgnoresBadEntries) {
    struct TCase {
        int width, height;
        bool checked;
        const char* limitWidth;
        const char* limitHeight;
        int outWidth, outHeight;
        // Whether the typed limits replace the remembered ones in the settings.
        bool stored;
    };
    // The tighter side sets the scale and the other is cut down to whole pixels. 400 x 200 in 80 x
    // 60 scales by 80 / 400 to 80 x 40; 100 x 300 in 60 x 80 scales by 80 / 300, and 26.67 becomes
    // 26. One bad entry voids both: "wide" by "80" exports at full size and stores neither number.
    const TCase cases[] = {
        {400, 200, true, "80", "60", 80, 40, true},
        {100, 300, true, "60", "80", 26, 80, true},
        // One row taller than the box: the width follows the height.
        {400, 200, true, "400", "199", 398, 199, true},
        {100, 300, true, "100", "300", 100, 300, true},
        {100, 300, true, "1000", "1000", 100, 300, true},
        {100, 300, false, "60", "80", 100, 300, false},
        {100, 300, true, "wide", "80", 100, 300, false},
        {100, 300, true, "0", "80", 100, 300, false},
        {100, 300, true, "-5", "-5", 100, 300, false},
        // A box of one pixel keeps one pixel on the short side.
        {400, 20, true, "1", "1", 1, 1, true},
    };
    int row = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.limitWidth
                                        << "x" << c.limitHeight << " " << c.checked);
        // No case types 7 or 9, so finding them afterwards shows that the settings were left
        // alone.
        window->config()->setValue("exportDialog/width", 7);
        window->config()->setValue("exportDialog/height", 9);
        WidgetCanvas* canvas = PaintedDocument(c.width, c.height, true);
        ASSERT_NE(canvas, nullptr);
        const QString base = TempPath(QString("limit-%1").arg(row++));
        AnswerExport(kExportJpeg, c.checked, c.limitWidth, c.limitHeight);
        chooser.answers << base;
        ASSERT_TRUE(Export());
        const QImage file(base + ".jpg");
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(file.size(), QSize(c.outWidth, c.outHeight));
        // The typed limits are what is stored, not the size of the result: 1000 x 1000 is
        // remembered although the picture stays 100 x 300.
        EXPECT_EQ(window->config()->value("exportDialog/width").toInt(),
                  c.stored ? QString(c.limitWidth).toInt() : 7);
        EXPECT_EQ(window->config()->value("exportDialog/height").toInt(),
                  c.stored ? QString(c.limitHeight).toInt() : 9);
        CloseAll();
    }
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PictureFilesTest, CancelsWriteNothingAndTheFolderIsRemembered) {
    WidgetCanvas* canvas = PaintedDocument(64, 48, true);
    ASSERT_NE(canvas, nullptr);
    // Where the save dialog should start while no export folder is remembered: the desktop, with
    // the document's title as the name.
    const QString desktop =
        CutBeforeLastDot(QString::fromStdWString(neet::GetDesktopFolder()) + "/Untitled");

    // The options dialog cancelled: no file dialog.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogExport*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    // False because the save dialog was never asked, so no new start was recorded.
    EXPECT_FALSE(Export());

    // The file dialog cancelled after the render: nothing written, no folder remembered.
    AnswerExport(kExportJpeg);
    // No path is queued, so the chooser returns an empty one, which is the cancel; Export() still
    // reports that the dialog was reached.
    EXPECT_TRUE(Export());
    EXPECT_EQ(chooser.starts.back(), desktop);
    // The whole test folder is listed, which would also reveal a file written under an unexpected
    // name.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(window->config()->contains("main/exportFolder"));

    AnswerExport(kExportJpeg);
    chooser.answers << TempPath("first");
    ASSERT_TRUE(Export());
    EXPECT_TRUE(QFileInfo::exists(TempPath("first.jpg")));
    EXPECT_EQ(window->config()->value("main/exportFolder").toString(), folder);
    // The dialog opens again on JPEG: its format is remembered.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogExport*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->formatIndex(), kExportJpeg);
        dialog->accept();
    });
    // The path queue is empty again, so this export ends in a cancel as well; only the remembered
    // format and the starting folder matter.
    EXPECT_TRUE(Export());
    EXPECT_EQ(chooser.starts.back(), CutBeforeLastDot(folder + "/Untitled"));
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty());
}

TEST_F(PictureFilesTest, TheCmykProofIsExported) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    constexpr uint32_t kBlue = 0xFF0000FFu;
    e->GetLayer(0)->GetImage32().Clear(kBlue);
    neet::CMangaICCProfiles* icc = e->GetICCProfiles();
    ASSERT_NE(icc, nullptr);
    const QString iccFolder = QString(BRELVANE_TESTDATA_DIR) + "/icc/";
    const std::string rgb = ReadBytes(iccFolder + "debian-icc-profiles-free/sRGB.icc");
    const std::string cmyk = ReadBytes(iccFolder + "lcms2-testbed/test1.icc");
    // Both profiles are loaded and the proof switched on before the transforms are reset, so that
    // they are rebuilt from the complete settings.
    ASSERT_TRUE(icc->LoadRgbProfile(rgb.data(), int64_t(rgb.size())));
    ASSERT_TRUE(icc->LoadCmykProfile(cmyk.data(), int64_t(cmyk.size())));
    icc->SetEnabled(true);
    icc->SetCmykView(true);
    icc->ResetTransforms();
    // The expected colour comes from running one blue pixel through the same transform the engine
    // holds, so no proofed value has to be written into the test.
    neet::CImage32 proofed;
    ASSERT_TRUE(proofed.Resize(1, 1));
    proofed.RowPtr(0)[0] = kBlue;
    icc->TransformImage(proofed);
    const uint32_t expected = proofed.RowPtr(0)[0];
    // The proof moves pure blue well away from itself.
    ASSERT_FALSE(Near(expected, kBlue, 30))
        << Hex(expected) << " display " << icc->HasDisplayTransform() << " proof "
        << icc->CreateTransforms();

    // Full quality on a single flat colour keeps the JPEG loss small enough for the tight
    // tolerance below.
    AnswerExport(kExportJpeg, false, QString(), QString(), 100);
    chooser.answers << TempPath("proof");
    ASSERT_TRUE(Export());
    const QImage file(TempPath("proof.jpg"));
    ASSERT_FALSE(file.isNull());
    EXPECT_TRUE(Near(file.pixel(16, 16), expected, 6))
        << Hex(file.pixel(16, 16)) << " " << Hex(expected);
    icc->SetCmykView(false);
    icc->SetEnabled(false);
}

TEST_F(PictureFilesTest, AFailedExportKeepsThePreviousFileAndSaysSo) {
    PaintedDocument(64, 48, true);
    const QString path = TempPath("kept.jpg");
    ASSERT_TRUE(WriteBytes(path, "previous bytes"));
    // Armed only after the earlier file has been written, so that the failure hits the export.
    neet::ArmAtomicWriteFailure(true);
    AnswerExport(kExportJpeg);
    // Answers the failure message. It is queued after the options dialog's answer because the
    // message appears later; the save dialog in between uses the chooser, not the script.
    script->button(QMessageBox::Ok);
    chooser.answers << path;
    ASSERT_TRUE(Export());
    neet::ArmAtomicWriteFailure(false);
    // Unchanged bytes show that the failed write neither truncated nor replaced the file already
    // there.
    EXPECT_EQ(ReadBytes(path), "previous bytes");
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Failed to save"));
    EXPECT_TRUE(script->texts[0].contains(path));
    EXPECT_TRUE(script->texts[0].endsWith("The file could not be written."));
}

TEST_F(PictureFilesTest, SaveAsJpegAsksTheLayersQuestionThenTheQuality) {
    WidgetCanvas* canvas = PaintedDocument(64, 48, true);
    ASSERT_NE(canvas, nullptr);
    // The stroke gives the document unsaved work and a history, so that the cleared modified flags
    // and the unchanged history below mean something.
    Stroke(canvas, QPointF(4, 30), QPointF(40, 40), 8);
    // The second layer is what brings up the layers question; documents with a single layer are
    // saved as JPEG in the next test without it.
    ASSERT_NE(canvas->engine()->AddLayer(nullptr, false, false), nullptr);
    // Differs from the 95 of SetUp and from the 60 chosen later, so the number the dialog shows
    // tells where it came from.
    AppState::instance()->jpegQuality = 77;
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> history = documents_test::HistorySteps(canvas);
    MainWindowForm& form = *window->form();

    // Cancel at the layers question: nothing written, nothing more asked.
    script->button(QMessageBox::Cancel);
    chooser.answers << TempPath("layers");
    chooser.endedOn << "JPEG (*.jpg)";
    Trigger(form.action_FileSaveAs);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], "Layers cannot be saved with this format. Do you want to proceed?");
    // Cancel in the quality dialog: nothing written either.
    script->button(QMessageBox::Ok);
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogJpeg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    chooser.answers << TempPath("layers");
    chooser.endedOn << "JPEG (*.jpg)";
    Trigger(form.action_FileSaveAs);
    EXPECT_FALSE(QFileInfo::exists(TempPath("layers.jpg")));
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");

    // OK: the dialog shows the remembered quality; the chosen one is written and kept.
    script->button(QMessageBox::Ok);
    int shown = 0;
    script->push([&shown](QWidget* modal) {
        auto* dialog = qobject_cast<DialogJpeg*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->quality();
        dialog->setQuality(60);
        dialog->accept();
    });
    chooser.answers << TempPath("layers");
    chooser.endedOn << "JPEG (*.jpg)";
    Trigger(form.action_FileSaveAs);
    EXPECT_EQ(shown, 77);
    // The engine's title holds the path with native separators, so the expected path is converted
    // before the two are compared.
    const QString path = QDir::toNativeSeparators(TempPath("layers.jpg"));
    const QImage file(path);
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(DpiX(file), kDpi);
    // (62, 2) lies right of the red half, which ends at x = 31, so it is empty in the layers and
    // must come out as white.
    EXPECT_TRUE(Near(file.pixel(62, 2), 0xFFFFFFFFu, 10)) << Hex(file.pixel(62, 2));
    EXPECT_EQ(AppState::instance()->jpegQuality, 60);
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), path);
    EXPECT_EQ(canvas->fileFormat(), "JPEG");
    // The canvas and the engine each keep a modified flag, and a successful save has to clear
    // both.
    EXPECT_FALSE(canvas->isModified());
    EXPECT_FALSE(canvas->engine()->IsModified());
    // Only the title and the saved flag changed.
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);

    // Save writes the same format again, asking both questions.
    std::remove(path.toLocal8Bit().constData());
    script->button(QMessageBox::Ok);
    script->push([&shown](QWidget* modal) {
        auto* dialog = qobject_cast<DialogJpeg*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->quality();
        dialog->accept();
    });
    Trigger(form.action_FileSave);
    EXPECT_EQ(shown, 60);
    // A JPEG file begins with the marker FF D8, followed by the FF that opens the next marker.
    EXPECT_EQ(ReadBytes(path).substr(0, 3), std::string("\xFF\xD8\xFF"));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PictureFilesTest, TheTypedSuffixOrElseTheFilterNamesTheFormat) {
    WidgetCanvas* canvas = PaintedDocument(32, 24, true);
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& form = *window->form();
    // A JPEG name typed while the dialog shows the MDP filter is a JPEG.
    script->accept();
    chooser.answers << TempPath("typed.jpg");
    chooser.endedOn << "Brelvane (*.mdp)";
    Trigger(form.action_FileSaveAs);
    EXPECT_EQ(ReadBytes(TempPath("typed.jpg")).substr(0, 3), std::string("\xFF\xD8\xFF"));
    // A name without a known suffix is written in the filter's format.
    script->accept();
    // "v2" is not a suffix of a known format, so the filter decides, and the name is kept exactly
    // as typed with no ".jpg" added.
    chooser.answers << TempPath("odd.name.v2");
    chooser.endedOn << "JPEG (*.jpg)";
    Trigger(form.action_FileSaveAs);
    EXPECT_EQ(ReadBytes(TempPath("odd.name.v2")).substr(0, 3), std::string("\xFF\xD8\xFF"));
    EXPECT_EQ(canvas->fileFormat(), "JPEG");
    // Save keeps that format for the file.
    script->accept();
    // Gives Save a real change to write; the format must come from the document now, since no
    // dialog supplies a filter.
    Stroke(canvas, QPointF(2, 2), QPointF(20, 20), 4);
    Trigger(form.action_FileSave);
    EXPECT_EQ(ReadBytes(TempPath("odd.name.v2")).substr(0, 3), std::string("\xFF\xD8\xFF"));
    EXPECT_FALSE(canvas->isModified());
    // A PSD name is a PSD whichever filter the dialog ended on.
    chooser.answers << TempPath("layered.psd");
    chooser.endedOn << "Brelvane (*.mdp)";
    Trigger(form.action_FileSaveAs);
    // "8BPS" is the signature at the start of a PSD file.
    EXPECT_EQ(ReadBytes(TempPath("layered.psd")).substr(0, 4), "8BPS");
    EXPECT_EQ(canvas->fileFormat(), "PSD");
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PictureFilesTest, SaveAsPngPresetsTransparencyFromTheDocument) {
    struct TCase {
        bool checker;
        bool opaqueLayer;
        bool preset;
    };
    // The checker background presets transparency, unless the one layer is opaque throughout.
    const TCase cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    int row = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checker << c.opaqueLayer);
        WidgetCanvas* canvas = PaintedDocument(32, 24, c.checker);
        ASSERT_NE(canvas, nullptr);
        // Overwrites the painted shapes and the empty area alike, so no transparent pixel is left
        // in the only layer.
        if (c.opaqueLayer) canvas->engine()->GetLayer(0)->GetImage32().Clear(kRed);
        // Starts at the wrong value, so the check below fails if the dialog never ran.
        bool preset = !c.preset;
        script->push([&preset](QWidget* modal) {
            auto* dialog = qobject_cast<DialogPng*>(modal);
            ASSERT_NE(dialog, nullptr);
            preset = dialog->isTransparent();
            dialog->accept();
        });
        const QString base = TempPath(QString("png-%1").arg(row++));
        chooser.answers << base;
        chooser.endedOn << "PNG (*.png)";
        Trigger(window->form()->action_FileSaveAs);
        EXPECT_EQ(preset, c.preset);
        const QImage file(base + ".png");
        ASSERT_FALSE(file.isNull());
        // The opaque file should have no alpha channel at all, not merely one filled with 255.
        EXPECT_EQ(file.hasAlphaChannel(), c.preset);
        // (20, 20) is below the red rows and left of the green square, so it is empty unless the
        // layer was filled; the opaque files show the background or the fill there.
        EXPECT_EQ(qAlpha(file.pixel(20, 20)), c.preset ? 0 : 255);
        CloseAll();
    }
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PictureFilesTest, AFailedSaveKeepsThePreviousFileAndTheDocumentUnsaved) {
    WidgetCanvas* canvas = PaintedDocument(32, 24, true);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(2, 2), QPointF(20, 20), 4);
    const QString path = TempPath("kept.jpg");
    ASSERT_TRUE(WriteBytes(path, "previous bytes"));
    neet::ArmAtomicWriteFailure(true);
    // Answers the quality dialog; the next one answers the failure message that follows it.
    script->accept();
    script->button(QMessageBox::Ok);
    // No filter is queued, so the chooser ends on the first one offered; the typed ".jpg" still
    // makes this a JPEG.
    chooser.answers << path;
    Trigger(window->form()->action_FileSaveAs);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(ReadBytes(path), "previous bytes");
    // Only the failure message adds a text; the accepted options dialog adds none.
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Failed to save"));
    EXPECT_TRUE(script->texts[0].contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
    // Unsaved work may be recorded in either flag, so one of them being set is enough to show that
    // the failed save did not mark the document as saved.
    EXPECT_TRUE(canvas->isModified() || canvas->engine()->IsModified());
}

}  // namespace picture_files_test
