// Colour management and printing through the real window. The profile folders come from the
// checkout's test profiles: RGB and CMYK sorted apart, grey and damaged ones left out; a CMYK
// profile without a usable soft proof leaves the proof disabled; Cancel puts back the settings
// and the profile slots; the display transform agrees with Little CMS's own transicc; profiles
// chosen in File > New survive an MDP round trip. Printing goes to a PDF printer whose file
// pdfinfo and pdftoppm judge: one page of the paper size, the picture on its target rectangle,
// a transparent document on white, only the active layer while the view shows it alone; no file
// after Cancel.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/monitor_profile.h"
#include "app/window/settings_commands.h"
#include "base/io/file.h"
#include "base/system/alloc_fault.h"
#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"
#include "engine/document/document.h"
#include "image/plain/image.h"
#include "tests/app/documents/documents_support.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/color/dialog_cms.h"
#include "ui/dialogs/color/widget_select_profile.h"
#include "ui/dialogs/dialog_new_image.h"
#include "ui/dialogs/print/dialog_print.h"
#include "ui/dialogs/print/print_layout.h"

namespace documents_test {
namespace {

// Folder of the checkout's test profiles. The trailing slash is needed because names are simply
// appended to it.
const QString kIccDir = QString::fromUtf8(BRELVANE_TESTDATA_DIR) + QStringLiteral("/icc/");

// Runs a tool to its end and returns its standard output. Both waits use -1, so there is no time
// limit and a slow machine does not fail the test. A program that cannot be started gives a null
// string, which the callers notice only through their own checks on the text or the file they
// expected.
QString RunTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(-1)) return QString();
    if (!input.isEmpty()) p.write(input);
    // Closing the channel gives the tool its end of input. A tool that reads until then, such as
    // transicc, would otherwise keep waiting, and so would the unlimited wait below.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal is
// sent by hand. It also goes out when the index is already the current one, as when the user picks
// the same entry again.
void Activate(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Fixture with a private set of profiles. SetUp redirects the XDG data folders to a temporary tree
// and has the profile list built from it; TearDown undoes the changes to process-wide state:
// environment, profile list, monitor profile reader, shared path and AppState flag. A test that
// changes further global state has to add its reset there.
class ColorPrintTest : public DocumentWindowTest {
protected:
    // The base class goes first because the window must exist before the profile list is built for
    // it. The copies carry a leading letter so that their alphabetical order is known. In the
    // combo boxes entries 0 and 1 are fixed, so a-srgb is RGB entry 2 and b-adobe entry 3, c-cmyk
    // is CMYK entry 2 and d-cgats entry 3. Adding or renaming a file shifts the indexes used in
    // the tests.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(profiles.isValid());
        const QString icc = profiles.path() + "/share/color/icc";
        ASSERT_TRUE(QDir().mkpath(icc));
        // An empty folder to stand in for the user's own data folder, so that profiles installed
        // for the user running the tests do not get into the lists.
        ASSERT_TRUE(QDir().mkpath(profiles.path() + "/home"));
        const char* files[][2] = {
            {"compact-icc-profiles/sRGB-v4.icc", "a-srgb.icc"},
            {"compact-icc-profiles/AdobeCompat-v2.icc", "b-adobe.icc"},
            {"lcms2-testbed/test1.icc", "c-cmyk.icc"},
            {"compact-icc-profiles/CGATS001Compat-v2-micro.icc", "d-cgats.icc"},
            {"compact-icc-profiles/sGrey-v4.icc", "e-grey.icc"},
            {"lcms2-testbed/bad.icc", "f-bad.icc"},
            {"lcms2-testbed/toosmall.icc", "g-toosmall.icc"},
        };
        for (const auto& f : files)
            ASSERT_TRUE(QFile::copy(kIccDir + f[0], icc + "/" + f[1])) << f[1];
        // The old values are kept before they are overwritten; TearDown puts them back.
        dirs = qgetenv("XDG_DATA_DIRS");
        home = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", (profiles.path() + "/share").toUtf8());
        qputenv("XDG_DATA_HOME", (profiles.path() + "/home").toUtf8());
        // Has to follow the environment changes, since the folders to search come from these
        // variables.
        buildColorProfileList(*window);
        DialogCMS::resetRemembered();
    }
    // Runs before the base class's TearDown because it still needs the window for its settings.
    // The two remembered profile paths are emptied since they may point into the temporary folder,
    // which is gone after the test.
    void TearDown() override {
        window->config()->setValue("newDialog/profileRGB", QString());
        window->config()->setValue("newDialog/profileCMYK", QString());
        qputenv("XDG_DATA_DIRS", dirs);
        qputenv("XDG_DATA_HOME", home);
        neet::AppColorProfileList().Clear();
        setMonitorProfileReader(nullptr);
        neet::SetSharedPath(std::wstring());
        // One test switches this flag of the singleton off; later tests in the same process expect
        // it on.
        AppState::instance()->useMonitorProfile = true;
        DocumentWindowTest::TearDown();
    }
    // Reduces the paths to file names, because the temporary folder in front of them differs from
    // run to run.
    static QStringList Names(const std::vector<std::wstring>& paths) {
        QStringList names;
        for (const std::wstring& p : paths)
            names << QFileInfo(QString::fromStdWString(p)).fileName();
        return names;
    }
    // Opens colour management through its menu action and runs the body on the dialog. The step is
    // queued first, since the trigger returns only once the modal dialog is closed. The body
    // therefore has to close the dialog itself, by OK, reject, Escape or close; it may capture the
    // test's locals by reference, and what it stores in them can be read after OpenCms returns.
    void OpenCms(std::function<void(DialogCMS*)> body) {
        script->push([body](QWidget* modal) {
            auto* dialog = qobject_cast<DialogCMS*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "the colour-management dialog was expected";
                // An unexpected dialog is dismissed so that the test fails instead of hanging in
                // it.
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            body(dialog);
        });
        Trigger(window->form()->action_ViewCMSSettings);
        // A step left in the queue means that the dialog did not open and the body's checks never
        // ran.
        EXPECT_EQ(script->remaining(), 0);
    }

    // Deletes the folder and the copied profiles when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir profiles;
    QByteArray dirs;
    QByteArray home;
};

// Of the seven copied files the grey one and the two damaged ones must appear in neither list.
// Each combo box then holds four entries: the bracketed prompt, the "-----" entry and two
// profiles.
TEST_F(ColorPrintTest, ProfilesSortIntoRgbAndCmykWithGreyAndBadOnesLeftOut) {
    const neet::CColorProfileList& list = neet::AppColorProfileList();
    EXPECT_EQ(Names(list.rgbPaths), QStringList({"a-srgb.icc", "b-adobe.icc"}));
    EXPECT_EQ(Names(list.cmykPaths), QStringList({"c-cmyk.icc", "d-cgats.icc"}));
    // The dialog needs an open document; without one the menu action opens nothing.
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_TRUE(canvas);
    int rgbItems = 0;
    int cmykItems = 0;
    OpenCms([&](DialogCMS* d) {
        rgbItems = d->rgbCombo->count();
        cmykItems = d->cmykCombo->count();
        EXPECT_EQ(d->rgbCombo->itemText(0), "[ Select RGB Profile ]");
        EXPECT_EQ(d->rgbCombo->itemText(1), "-----");
        d->reject();
    });
    EXPECT_EQ(rgbItems, 4);
    EXPECT_EQ(cmykItems, 4);
}

// Follows the engine's profile object while the dialog is open, which shows that each choice takes
// effect at once and not just on OK. Three openings cover the ways out: Escape, OK and closing the
// window.
TEST_F(ColorPrintTest, ChoicesApplyLiveAndCancelRestoresSettingsAndSlots) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_TRUE(canvas);
    neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
    ASSERT_FALSE(icc->HasRgbProfile());
    ASSERT_FALSE(icc->HasCmykProfile());
    // Set before the dialog opens, so that there is a known intent for Cancel to bring back.
    icc->SetIntent(neet::kIccIntentSaturation);
    // Each of these starts as the opposite of what is expected below, so a body that never ran
    // cannot pass the checks.
    bool proofWithCgats = true;
    bool proofWithCmyk = false;
    bool enableBefore = true;
    OpenCms([&](DialogCMS* d) {
        EXPECT_EQ(d->rgbLabel->text(), "-----");
        enableBefore = d->enableBox->isEnabled();  // no RGB profile yet
        Activate(d->rgbCombo, 3);                  // the second RGB profile
        EXPECT_TRUE(icc->HasRgbProfile());
        EXPECT_NE(d->rgbLabel->text(), "-----");
        EXPECT_TRUE(d->enableBox->isEnabled());
        d->enableBox->click();
        EXPECT_TRUE(icc->GetEnabled());
        Activate(d->cmykCombo, 3);  // CGATS001: no soft proof from it
        proofWithCgats = d->proofBox->isEnabled();
        // Back to c-cmyk, the CMYK profile that does give a soft proof. The box has to become
        // enabled again, not stay disabled after the previous choice.
        Activate(d->cmykCombo, 2);
        proofWithCmyk = d->proofBox->isEnabled();
        d->proofBox->click();
        EXPECT_TRUE(icc->GetCmykView());
        Activate(d->intentCombo, 2);
        EXPECT_EQ(icc->GetIntent(), 2);
        Activate(d->rgbCombo, 0);  // the bracketed entry changes nothing
        EXPECT_TRUE(icc->HasRgbProfile());
        // Escape reaches QDialog's reject, the same way out as the Cancel button.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(enableBefore);
    EXPECT_FALSE(proofWithCgats);
    EXPECT_TRUE(proofWithCmyk);
    // Everything as before: both slots empty again, the flags and the intent back.
    EXPECT_FALSE(icc->HasRgbProfile());
    EXPECT_FALSE(icc->HasCmykProfile());
    EXPECT_FALSE(icc->GetEnabled());
    EXPECT_FALSE(icc->GetCmykView());
    EXPECT_EQ(icc->GetIntent(), neet::kIccIntentSaturation);
    // The slots and flags did change for a while, but after Cancel the document must not count as
    // edited.
    EXPECT_FALSE(canvas->isModified());

    // OK keeps the choice and marks the document; "-----" empties a slot again.
    OpenCms([&](DialogCMS* d) {
        Activate(d->rgbCombo, 2);
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(icc->HasRgbProfile());
    EXPECT_TRUE(canvas->isModified());
    OpenCms([&](DialogCMS* d) {
        EXPECT_NE(d->rgbLabel->text(), "-----");
        // Entry 1 is "-----": it empties the slot, and without an RGB profile colour management
        // cannot be enabled.
        Activate(d->rgbCombo, 1);
        EXPECT_EQ(d->rgbLabel->text(), "-----");
        EXPECT_FALSE(d->enableBox->isEnabled());
        d->close();
    });
    EXPECT_TRUE(icc->HasRgbProfile());  // closed: put back
}

// Sends single pixels through the document's transform and compares them with what transicc
// computes from the same AdobeCompat-v2 profile to sRGB. One step of difference per channel is
// allowed for rounding.
TEST_F(ColorPrintTest, DisplayTransformMatchesTransiccWithinOne) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_TRUE(canvas);
    neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
    OpenCms([&](DialogCMS* d) {
        Activate(d->rgbCombo, 3);  // AdobeCompat-v2
        d->enableBox->click();
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(icc->GetEnabled());
    // An ordinary colour, the two ends of the range, and a strong green that can fall outside sRGB
    // and so exercises the clamping.
    const int rgb[][3] = {{200, 100, 50}, {0, 0, 0}, {255, 255, 255}, {12, 240, 77}};
    for (const auto& c : rgb) {
        neet::CImage32 image;
        // A pixel is packed as 0xAARRGGBB: 200, 100, 50 goes in as 0xFFC86432, and the shifts by
        // 16, 8 and 0 take red, green and blue out again.
        ASSERT_TRUE(image.Resize(1, 1));
        *reinterpret_cast<uint32_t*>(image.Pixels()) =
            0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
        icc->TransformImage(image);
        const uint32_t out = *reinterpret_cast<const uint32_t*>(image.Pixels());
        // The options have to describe the same conversion as the document's: -t0 is the
        // perceptual intent and -b black point compensation. -n keeps the output to bare numbers,
        // which the split below relies on.
        const QString text = RunTool("transicc",
                                     {"-i", kIccDir + "compact-icc-profiles/AdobeCompat-v2.icc",
                                      "-o", "*sRGB", "-t0", "-b", "-n"},
                                     QString("%1 %2 %3\n").arg(c[0]).arg(c[1]).arg(c[2]).toUtf8());
        // Just the last line holds the result. If the tool gave no output, the split still returns
        // one empty string, so last() is valid and the size check below reports the failure.
        const QStringList numbers =
            text.trimmed().split('\n').last().split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(numbers.size(), 3) << text.toStdString();
        const int got[3] = {int(out >> 16 & 0xFF), int(out >> 8 & 0xFF), int(out & 0xFF)};
        // transicc reports out-of-gamut values unbounded; an 8-bit pixel holds them to 0..255.
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(
                std::abs(got[i] - std::clamp<long>(std::lround(numbers[i].toDouble()), 0, 255)), 1)
                << c[0] << "," << c[1] << "," << c[2] << " channel " << i;
        // The transform must leave alpha alone.
        EXPECT_EQ(out >> 24, 0xFFu);
    }
}

// Follows the profiles from the new-document dialog into the engine, into an MDP file and back.
// The settings are filled in first, so the dialog comes up with a 40 x 30 document at 72 dpi and
// the step only has to choose the profiles.
TEST_F(ColorPrintTest, ProfilesChosenInFileNewSurviveAnMdpRoundTrip) {
    QSettings* config = window->config();
    config->setValue("newDialog/tabIndex", 0);
    config->setValue("newDialog/widthUnit", 0);
    config->setValue("newDialog/heightUnit", 0);
    config->setValue("newDialog/widthStr", "40");
    config->setValue("newDialog/heightStr", "30");
    config->setValue("newDialog/dpi", 72);
    // A remembered path is shown by its description although the lists stay on their first entry.
    config->setValue("newDialog/profileRGB", profiles.path() + "/share/color/icc/a-srgb.icc");
    config->setValue("newDialog/profileCMYK", profiles.path() + "/share/color/icc/f-bad.icc");
    QString rgbShown;
    QString cmykShown;
    script->push([&](QWidget* modal) {
        auto* dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_TRUE(dialog);
        WidgetSelectColorProfile* chooser = dialog->profileChooser();
        rgbShown = chooser->rgbLabel->text();
        cmykShown = chooser->cmykLabel->text();
        EXPECT_EQ(chooser->rgbBox->currentIndex(), 0);
        Activate(chooser->rgbBox, 3);   // b-adobe
        Activate(chooser->cmykBox, 2);  // c-cmyk
        // Calls the slot by name through the meta-object system; the direct connection runs it
        // inside this call.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    Trigger(window->form()->action_FileNew);
    EXPECT_NE(rgbShown, "-----");
    EXPECT_EQ(cmykShown, "-----");  // a damaged file is no profile
    WidgetCanvas* canvas = window->currentCanvas();
    ASSERT_TRUE(canvas);
    const neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
    ASSERT_TRUE(icc->HasRgbProfile());
    ASSERT_TRUE(icc->HasCmykProfile());
    // Copies, not references: the document that owns the profile data is closed before the
    // comparison with the reopened file.
    const std::vector<uint8_t> rgb = icc->GetRgbData();
    const std::vector<uint8_t> cmyk = icc->GetCmykData();
    QFile adobe(kIccDir + "compact-icc-profiles/AdobeCompat-v2.icc");
    ASSERT_TRUE(adobe.open(QIODevice::ReadOnly));
    const QByteArray adobeBytes = adobe.readAll();
    // The document must hold the profile file byte for byte, not a profile rewritten from it.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rgb.data()), int(rgb.size())), adobeBytes);

    const QString path = TempPath("profiles.mdp");
    // Queues the answer for the file dialog that Save As is about to open, so it has to come
    // before the trigger.
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    ASSERT_TRUE(QFileInfo::exists(path));
    // With the saved document closed, the data compared below can only come from the file.
    CloseAll();
    WidgetCanvas* opened = window->openFileInNewCanvas(path, true, false);
    ASSERT_TRUE(opened);
    const neet::CMangaICCProfiles* back = opened->engine()->GetICCProfiles();
    EXPECT_EQ(back->GetRgbData(), rgb);
    EXPECT_EQ(back->GetCmykData(), cmyk);
    // The dots appear from a length of 30 on: 30 letters get them appended, 29 stay as they are.
    EXPECT_EQ(elideProfileName(QString(30, 'a')), QString(30, 'a') + "...");
    EXPECT_EQ(elideProfileName(QString(29, 'a')), QString(29, 'a'));
}

// The display's profile, as the X server would publish it, is each new document's monitor profile
// when it is an RGB profile; anything else publishes nothing.
TEST_F(ColorPrintTest, TheDisplaysProfileBecomesEachNewDocumentsMonitorProfile) {
    // Under the offscreen platform there is no X server to ask.
    EXPECT_TRUE(readRootWindowIccProfile().isEmpty());
    auto read = [](const QString& name) {
        QFile file(kIccDir + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray adobe = read("compact-icc-profiles/AdobeCompat-v2.icc");
    // Both the published case and the one past the limit are built from these bytes, so the table
    // means nothing if they could not be read.
    ASSERT_FALSE(adobe.isEmpty());
    // Just the RGB profile counts as a display profile. The last row is that same valid profile
    // followed by as many zero bytes as the limit allows in total, so it exceeds the limit by its
    // own size and is refused for its length alone.
    const struct {
        const char* name;
        QByteArray bytes;
        bool published;
    } cases[] = {
        {"RGB", adobe, true},
        {"CMYK", read("lcms2-testbed/test1.icc"), false},
        {"grey", read("compact-icc-profiles/sGrey-v4.icc"), false},
        {"damaged", read("lcms2-testbed/bad.icc"), false},
        {"garbage", QByteArray("abc"), false},
        {"none", QByteArray(), false},
        {"past the limit", adobe + QByteArray(int(neet::kIccMaxProfileBytes), '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader stays installed after the lambda is handed over, so it captures its own copy
        // of the bytes.
        const QByteArray bytes = c.bytes;
        setMonitorProfileReader([bytes] { return bytes; });
        // The order matters: building the list asks the reader and publishes the result through
        // the shared path, and a document picks the profile up when it is created. A document
        // opened before this call would not show the case under test.
        buildColorProfileList(*window);
        EXPECT_EQ(!neet::GetSharedPath().empty(), c.published);
        WidgetCanvas* canvas = NewDocument(40, 30, 72);
        ASSERT_TRUE(canvas);
        const neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
        const std::vector<uint8_t>& monitor = icc->GetMonitorData();
        const QByteArray loaded(reinterpret_cast<const char*>(monitor.data()), int(monitor.size()));
        EXPECT_EQ(loaded, c.published ? adobe : QByteArray());
        // The flag follows the application setting, not the presence of a profile, so it is on
        // even in the cases where nothing was loaded. It is the dialog's box that is disabled
        // then.
        EXPECT_TRUE(icc->GetUseMonitorProfile());
        OpenCms([&c](DialogCMS* d) {
            EXPECT_EQ(d->monitorBox->isEnabled(), c.published);
            d->reject();
        });
        CloseAll();
    }
    // "env/useMonitorProfile" off: the profile is loaded but not used.
    setMonitorProfileReader([adobe] { return adobe; });
    buildColorProfileList(*window);
    // Changed before the document is created, because that is when a document takes the setting
    // over.
    AppState::instance()->useMonitorProfile = false;
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(canvas->engine()->GetICCProfiles()->GetUseMonitorProfile());
    EXPECT_FALSE(canvas->engine()->GetICCProfiles()->GetMonitorData().empty());
}

// --- Printing --------------------------------------------------------------------------------

class PrintTest : public ColorPrintTest {
protected:
    // The print run to a PDF of A4 at 150 dpi; the dialog answered by `answer`.
    QString PrintToPdf(WidgetCanvas* canvas, std::function<void(DialogPrint*)> answer) {
        // Each print of a test uses the same file name. The old file is removed first, so a print
        // that writes nothing cannot be mistaken for a success. The path is returned even if no
        // file was written, and a caller must rasterise one print before it starts the next.
        const QString pdf = TempPath("print.pdf");
        QFile::remove(pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setResolution(150);
        // The answer has to close the dialog with OK or a cancel, since runPrint waits for it. Any
        // other dialog is rejected so that the test does not hang.
        script->push([answer](QWidget* modal) {
            auto* dialog = qobject_cast<DialogPrint*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "the print dialog was expected";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            answer(dialog);
        });
        runPrint(*window, canvas, &printer);
        EXPECT_EQ(script->remaining(), 0);
        return pdf;
    }
    // The page rendered at the printer's dpi, and the box of its pixels that are not white.
    static QImage Raster(const QString& pdf) {
        // With -singlefile pdftoppm appends no page number, so the name of the PNG is known. The
        // image is loaded into memory, so a later print may overwrite the file. If a tool fails,
        // the result is a null image.
        const QString base = pdf + "-page";
        RunTool("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, base});
        return QImage(base + ".png");
    }
    static QRect Ink(const QImage& page) {
        // Starts as a null rectangle, which a union ignores, so the box grows from the first pixel
        // that is not white. A page without such a pixel gives back the null rectangle. The mask
        // drops alpha from the comparison.
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
        return box;
    }
    // Gives the whole document one colour through its background and leaves the layers untouched.
    // The checkerboard has to be off, since with it on the background counts as transparent and
    // prints white.
    static void Paint(WidgetCanvas* canvas, uint32_t colour) {
        neet::CMangaEngine* e = canvas->engine();
        e->bgColor = colour;
        e->checkerBG = false;
    }
};

// Prints with the dialog's initial mode, the fit to the page, where the scale box has no say and
// is disabled.
TEST_F(PrintTest, FittedPrintIsOnePageOfThePaperWithThePictureOnItsTarget) {
    WidgetCanvas* canvas = NewDocument(200, 100, 72);
    ASSERT_TRUE(canvas);
    Paint(canvas, 0xFF2040C0u);
    const QString pdf = PrintToPdf(canvas, [](DialogPrint* d) {
        EXPECT_FALSE(d->scaleCombo()->isEnabled());
        d->okButton()->click();
    });
    // A4 is 595.28 x 841.89 points, so the pattern accepts a height that starts with 841 or 842.
    const QString info = RunTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(
        info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")))
        << info.toStdString();
    const QImage page = Raster(pdf);
    ASSERT_FALSE(page.isNull());
    // A4 at 150 dpi: 1240 x 1754 device pixels; the picture fitted into 1239 x 1753.
    QRect target;
    // The width is the tighter side: 1239 / 200 = 6.195 device pixels per document pixel, while
    // the height would allow 1753 / 100 = 17.53. The one pixel of tolerance below covers rounding
    // at the edges of the rendered page.
    ASSERT_TRUE(printTargetRect(1240, 1754, kPrintFit, 100, 150, 200, 100, 72, target));
    EXPECT_EQ(target.width(), 1239);
    const QRect ink = Ink(page);
    EXPECT_LE(std::abs(ink.left() - target.left()), 1);
    EXPECT_LE(std::abs(ink.top() - target.top()), 1);
    EXPECT_LE(std::abs(ink.right() - target.right()), 1);
    EXPECT_LE(std::abs(ink.bottom() - target.bottom()), 1);
    // Red and blue differ widely in this colour, so swapped channels would show here.
    const QRgb mid = page.pixel(ink.center());
    EXPECT_LE(std::abs(qRed(mid) - 0x20), 2);
    EXPECT_LE(std::abs(qBlue(mid) - 0xC0), 2);
}

// A print after another renders into the picture the first one kept, whole: the page shows the
// document as it is now, exactly as a print into new memory does. Another size takes a picture of
// its own.
// The printer takes the render over its own pixels: an opaque one as RGB32 (no transparency mask
// to write), any other as ARGB32; a document's render over its paper is opaque.
TEST_F(PrintTest, TheRenderGoesToThePrinterUncopiedAndOpaqueOnesAsRgb32) {
    // The pictures below point into this image's pixels, so it has to outlive them. Equal
    // addresses prove that nothing was copied.
    neet::CImage32 image(3, 2);
    for (bool opaque : {true, false}) {
        const QImage picture = printImageOf(image, opaque);
        EXPECT_EQ(picture.format(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        EXPECT_EQ(picture.size(), QSize(3, 2));
        EXPECT_EQ(picture.constBits(), image.Pixels());
    }
    WidgetCanvas* canvas = NewDocument(200, 100, 72);
    ASSERT_TRUE(canvas);
    // Even a document with a transparent background has to come out opaque, because it is rendered
    // over the white paper.
    for (bool checker : {false, true}) {
        canvas->engine()->checkerBG = checker;
        neet::CImage32 render;
        bool opaque = false;
        ASSERT_TRUE(renderForPrint(*canvas->engine(), render, &opaque));
        EXPECT_TRUE(opaque) << checker;
    }
}

TEST_F(PrintTest, ALaterPrintRendersIntoTheKeptPictureAndShowsTheDocumentAsItIsNow) {
    WidgetCanvas* canvas = NewDocument(200, 100, 72);
    ASSERT_TRUE(canvas);
    const auto ok = [](DialogPrint* d) { d->okButton()->click(); };
    Paint(canvas, 0xFF2040C0u);
    const QImage first = Raster(PrintToPdf(canvas, ok));
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(keptPrintPicture().Width(), 200);
    ASSERT_EQ(keptPrintPicture().Height(), 100);
    // Kept just to compare addresses, never to read through: it dangles once the picture is
    // released.
    const uint8_t* kept = keptPrintPicture().pixels;

    Paint(canvas, 0xFFC04020u);
    const QImage later = Raster(PrintToPdf(canvas, ok));
    // The same address shows that the second print reused the memory of the first.
    EXPECT_EQ(keptPrintPicture().pixels, kept);
    const QRgb mid = later.pixel(Ink(later).center());
    EXPECT_LE(std::abs(qRed(mid) - 0xC0), 2);
    EXPECT_LE(std::abs(qBlue(mid) - 0x20), 2);
    // Drops the kept picture down to 1 x 1, so the next print needs new memory. If its page equals
    // the one rendered into the reused picture, nothing of the earlier print shone through. That
    // the page differs from the first one shows that the comparison can tell the two colours
    // apart.
    releasePrintPicture();
    EXPECT_EQ(keptPrintPicture().Width(), 1);
    const QImage fresh = Raster(PrintToPdf(canvas, ok));
    EXPECT_EQ(later, fresh);
    EXPECT_NE(later, first);

    WidgetCanvas* other = NewDocument(64, 32, 72);
    ASSERT_TRUE(other);
    Paint(other, 0xFF000000u);
    const QImage small = Raster(PrintToPdf(other, ok));
    EXPECT_EQ(keptPrintPicture().Width(), 64);
    EXPECT_EQ(keptPrintPicture().Height(), 32);
    QRect target;
    ASSERT_TRUE(printTargetRect(1240, 1754, kPrintFit, 100, 150, 64, 32, 72, target));
    const QRect ink = Ink(small);
    EXPECT_LE(std::abs(ink.left() - target.left()), 1);
    EXPECT_LE(std::abs(ink.right() - target.right()), 1);
    EXPECT_LE(std::abs(ink.top() - target.top()), 1);
    EXPECT_LE(std::abs(ink.bottom() - target.bottom()), 1);
}

TEST_F(PrintTest, ImageResolutionPrintsAtScaleAndTransparentOnWhite) {
    WidgetCanvas* canvas = NewDocument(300, 150, 100);
    ASSERT_TRUE(canvas);
    Paint(canvas, 0xFF000000u);
    const QString pdf = PrintToPdf(canvas, [](DialogPrint* d) {
        // The mode constants serve as the combo box's indexes, so their order has to match the
        // entries.
        d->modeCombo()->setCurrentIndex(kPrintImageResolution);
        EXPECT_TRUE(d->scaleCombo()->isEnabled());
        d->scaleCombo()->setEditText("200");
        d->okButton()->click();
    });
    const QRect ink = Ink(Raster(pdf));
    // 300 px at 100 dpi, 200 %, printed at 150 dpi: 900 x 450 device pixels, centred.
    QRect target;
    ASSERT_TRUE(
        printTargetRect(1240, 1754, kPrintImageResolution, 200, 150, 300, 150, 100, target));
    EXPECT_EQ(target.size(), QSize(900, 450));
    EXPECT_LE(std::abs(ink.left() - target.left()), 1);
    EXPECT_LE(std::abs(ink.top() - target.top()), 1);
    EXPECT_LE(std::abs(ink.right() - target.right()), 1);
    EXPECT_LE(std::abs(ink.bottom() - target.bottom()), 1);

    // The transparent background prints white: nothing but white on the page.
    WidgetCanvas* clear = NewDocument(64, 64, 72);
    ASSERT_TRUE(clear);
    clear->engine()->checkerBG = true;
    const QString blank = PrintToPdf(clear, [](DialogPrint* d) { d->okButton()->click(); });
    const QImage page = Raster(blank);
    // Ink returns a null rectangle for a null image too, so without this check a failed print or
    // rendering would pass for a blank page.
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(Ink(page).isNull());
}

// View > Active Layer reaches the print: while it is on only the active layer is printed, while
// it is off every visible layer is.
TEST_F(PrintTest, ShowActiveLayerOnlyPrintsTheActiveLayerAlone) {
    WidgetCanvas* canvas = NewDocument(200, 100, 72);
    ASSERT_TRUE(canvas);
    neet::CMangaEngine* e = canvas->engine();
    // With a transparent background, whatever the printed layers do not cover is white. Layer 0
    // gets a red left half and layer 1 a blue right half; as they do not overlap, each side of the
    // page tells whether its layer was printed.
    e->checkerBG = true;
    e->GetLayer(0)->GetImage32().FillRect(0, 0, 100, 100, 0xFFC02020u);
    Trigger(window->form()->action_LayerAddARGB);
    ASSERT_EQ(e->GetLayers()->GetCount(), 2);
    ASSERT_EQ(e->GetLayers()->GetCurrent(), 1);
    e->GetLayer(1)->GetImage32().FillRect(100, 0, 100, 100, 0xFF2040C0u);
    QRect target;
    ASSERT_TRUE(printTargetRect(1240, 1754, kPrintFit, 100, 150, 200, 100, 72, target));
    // The middle of each half, well away from the edges where scaling could blend colours.
    const QPoint left(target.left() + target.width() / 4, target.center().y());
    const QPoint right(target.left() + target.width() * 3 / 4, target.center().y());
    const auto isRed = [](QRgb c) { return qRed(c) > 0xA0 && qBlue(c) < 0x50; };
    const auto isBlue = [](QRgb c) { return qBlue(c) > 0xA0 && qRed(c) < 0x50; };
    const auto isWhite = [](QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; };

    struct Case {
        bool activeOnly;
        int active;
        bool redLeft, blueRight;
    };
    // The third row, for example, shows only layer 0: red on the left and white on the right,
    // although layer 1 is still visible in the document.
    const Case cases[] = {{false, 1, true, true}, {true, 1, false, true}, {true, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.activeOnly) + " " + std::to_string(c.active));
        e->SetActiveLayer(c.active);
        // The action toggles, so it is triggered only when the state differs. The view stays
        // switched on from the second case to the third.
        if (e->GetShowActiveOnly() != c.activeOnly) Trigger(window->form()->action_ViewActiveLayer);
        ASSERT_EQ(e->GetShowActiveOnly(), c.activeOnly);
        const QString pdf = PrintToPdf(canvas, [](DialogPrint* d) { d->okButton()->click(); });
        const QImage page = Raster(pdf);
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(isRed(page.pixel(left)), c.redLeft);
        EXPECT_EQ(isWhite(page.pixel(left)), !c.redLeft);
        EXPECT_EQ(isBlue(page.pixel(right)), c.blueRight);
        EXPECT_EQ(isWhite(page.pixel(right)), !c.blueRight);
    }
}

TEST_F(PrintTest, CancelWritesNoFileAndOkNeedsAScaleInRange) {
    WidgetCanvas* canvas = NewDocument(50, 50, 72);
    ASSERT_TRUE(canvas);
    QStringList states;
    const QString pdf = PrintToPdf(canvas, [&states](DialogPrint* d) {
        d->modeCombo()->setCurrentIndex(kPrintImageResolution);
        // Scales from 1 to 1000 enable OK. 2147483648 is one more than a signed 32-bit integer
        // holds and must be refused, not wrapped round into some other number.
        for (const char* text : {"0", "-7", "abc", "", "1", "1000", "1001", "2147483648", "1e9"}) {
            d->scaleCombo()->setEditText(text);
            states << QString("%1:%2").arg(text).arg(d->okButton()->isEnabled());
        }
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(states, QStringList({"0:0", "-7:0", "abc:0", ":0", "1:1", "1000:1", "1001:0",
                                   "2147483648:0", "1e9:0"}));
    // PrintToPdf removed any older file before it started, so a file found here would come from
    // the cancelled print.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintTest, ARenderThatCannotHaveItsMemoryPrintsNothingAndSaysSo) {
    WidgetCanvas* canvas = NewDocument(64, 64, 72);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(Drain(canvas));
    // The first point is the heap probe before the render, the second the render's image.
    for (int64_t n : {1, 2}) {
        const QString pdf = TempPath("nomemory.pdf");
        // The countdown counts every allocation of the process, and one on another thread can
        // take the armed point first; that run goes on to the print dialog, which is cancelled,
        // and the point is tried again, at most five times.
        bool reachedDialog = true;
        bool fired = false;
        for (int attempt = 0; attempt < 5 && reachedDialog; ++attempt) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // Only the messages of the last attempt count in the check for exactly one.
            script->texts.clear();
            reachedDialog = false;
            // One step answers either outcome. QMessageBox is itself a QDialog, so it has to be
            // tested for first; otherwise the expected message would be taken for the print dialog
            // and the attempt repeated.
            script->push([&reachedDialog](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
                } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    reachedDialog = true;
                    dialog->reject();
                }
            });
            // A run that reached the dialog kept its picture; each attempt starts without one.
            releasePrintPicture();
            neet::ArmAllocationFailure(n);
            runPrint(*window, canvas, &printer);
            fired = neet::AllocationFailureFired();
            // Disarmed before the checks, which allocate memory themselves and could otherwise run
            // into a point that has not fired yet.
            neet::DisarmAllocationFailure();
        }
        EXPECT_FALSE(reachedDialog) << n;
        EXPECT_TRUE(fired) << n;
        ASSERT_EQ(script->texts.size(), 1) << n;
        EXPECT_EQ(script->texts[0], uiTextTool(700)) << n;
        EXPECT_FALSE(QFile::exists(pdf)) << n;
    }
}

// Uses the menu action, which has to find a printer by itself, where the other tests hand runPrint
// a PDF printer. The test therefore needs a machine with no printer set up.
TEST_F(PrintTest, WithoutAPrinterTheWindowSaysSo) {
    WidgetCanvas* canvas = NewDocument(50, 50, 72);
    ASSERT_TRUE(canvas);
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FilePrint);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], "Failed to obtain the printer.");
    // Without a document neither printing nor colour management opens anything.
    CloseAll();
    Trigger(window->form()->action_FilePrint);
    Trigger(window->form()->action_ViewCMSSettings);
    // Still the one message from before, and no dialog came up that the script had no answer for.
    EXPECT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PrintTest, TargetRectangleTable) {
    // The rectangle is centred on (paper - 1) / 2 rounded down: 400 pixels at 1 % are 4, and 499 -
    // 2 gives 497, not 498. The last row would need 20000 x 1200 x 10 = 240 million device pixels
    // a side and is refused, as are a scale, a paper width or a document dpi of zero.
    struct Case {
        int paperW, paperH, mode, scale, dpi, w, h, docDpi;
        bool ok;
        QRect target;
    } const cases[] = {
        // 2000 x 1000 fitted on 4961 x 7016: 4960 x 2480, centred.
        {4961, 7016, kPrintFit, 100, 600, 2000, 1000, 350, true, QRect(0, 2267, 4960, 2480)},
        // At 100 %: 600 / 300 of the pixel size, centred.
        {4961, 7016, kPrintImageResolution, 100, 600, 350, 350, 300, true,
         QRect(2480 - 350, 3507 - 350, 700, 700)},
        // Exactly on the scale's limits, and one past.
        {1000, 1000, kPrintImageResolution, 1, 100, 400, 400, 100, true, QRect(497, 497, 4, 4)},
        {1000, 1000, kPrintImageResolution, 1000, 100, 4, 4, 100, true, QRect(479, 479, 40, 40)},
        {1000, 1000, kPrintImageResolution, 1001, 100, 4, 4, 100, false, QRect()},
        {4961, 7016, kPrintImageResolution, 0, 600, 350, 350, 350, false, QRect()},
        {4961, 7016, kPrintImageResolution, 100, 600, 350, 350, 0, false, QRect()},
        {0, 7016, kPrintFit, 100, 600, 350, 350, 350, false, QRect()},
        {4961, 7016, kPrintImageResolution, 1000, 1200, 20000, 20000, 1, false, QRect()},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so where the function returns false the comparison also checks that
        // the rectangle is left null.
        QRect target;
        EXPECT_EQ(
            printTargetRect(c.paperW, c.paperH, c.mode, c.scale, c.dpi, c.w, c.h, c.docDpi, target),
            c.ok);
        EXPECT_EQ(target, c.target) << c.w << " " << c.mode;
    }
}

}  // namespace
}  // namespace documents_test
