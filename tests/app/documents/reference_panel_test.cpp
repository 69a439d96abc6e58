// The reference dock through the real main window: imports of every kind become PNG copies in
// the reference folder, each picture keeps its own view, the squares switch, the eyedropper
// feeds the foreground and the colour panel, the flip follows the canvas, the list survives a
// restart, and bad files, drops past eight, missing paths, removals outside the folder and copies
// that cannot be written all leave the list and the user's files as they were.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/start/app_state.h"
#include "app/window/main_window_docks.h"
#include "base/io/settings_file.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "formats/mdp/mdp_file.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/panels/reference_test_files.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/panels/reference/reference_files.h"
#include "ui/panels/reference/widget_reference.h"
#include "ui/panels/widget_color.h"

namespace reference_panel_test {

using documents_test::DocumentWindowTest;
using reference_test_files::Pattern;
using reference_test_files::PngHeaderOnly;
using reference_test_files::SavePicture;

// One press of a turn button in radians: pi / 12 is 15 degrees, and 24 presses make a full turn.
constexpr double kStep = M_PI / 12.0;

// Ends with a slash because callers append file names to it directly.
QString RefFolder() {
    return dataFolderLocation() + "/ref/";
}

// The list lies in the same folder as the copies, so RefFiles counts it too.
QString ListFile() {
    return RefFolder() + "ReferenceNew.ini";
}

// A missing or unreadable file gives an empty array, just as an empty file does.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the old content. The file is flushed and closed when f goes out of scope, so a
// following Restart reads the new bytes. The folder must exist already.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sorted by name, so two listings can be compared directly. With pictures present the count is the
// copies plus the list file.
QStringList RefFiles() {
    return QDir(RefFolder()).entryList(QDir::Files, QDir::Name);
}

// Gives the same answer until a test changes it, and keeps the filters it was asked with so they
// can be checked afterwards.
class OneChooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString&, const QString&, const QString& filter) override {
        filters << filter;
        return answer;
    }
    QString answer;
    QStringList filters;
};

// Drives the dock in a real window: pictures go in through Import or Drop, buttons are pressed
// through Bar(), and the result is read from View(), the list file and the folder. Restart
// replaces the window, so a pointer or reference taken from the panel before it must not be used
// after it.
class ReferencePanelTest : public DocumentWindowTest {
protected:
    // The folder is emptied before the base SetUp, so the window finds no list from an earlier
    // test. ShowDock comes last because it needs that window.
    void SetUp() override {
        // The data folder is the process's: every test starts without pictures or a list.
        QDir(RefFolder()).removeRecursively();
        DialogFileChooser::set(&chooser);
        DocumentWindowTest::SetUp();
        ShowDock();
    }

    // The brush colours and the sync setting live in singletons that outlast the window, so they
    // are put back for the next test. The folder goes last, together with whatever was written to
    // it while the window closed.
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        neet::CMangaManager::Instance().GetBrushManager()->ResetColors();
        AppState::instance()->referenceSync = true;
        DocumentWindowTest::TearDown();
        QDir(RefFolder()).removeRecursively();
    }

    // The fixed floating size gives the mouse positions room whatever the main window's layout.
    // The final ASSERT makes sure the list has been read before a test looks at it.
    void ShowDock() {
        QDockWidget* dock = window->dock(kDockReference);
        ASSERT_NE(dock, nullptr);
        dock->setFloating(true);
        dock->resize(320, 300);
        dock->show();
        Settle();
        ASSERT_TRUE(View()->listLoaded());
    }

    // Closes the application's window and opens another on the same data folder. The old one is
    // reset first, since assigning straight over it would build the new window while the old still
    // existed. Messages recorded so far go with the old script.
    void Restart() {
        script.reset();
        window.reset();
        Settle();
        script = std::make_unique<documents_test::ModalScript>();
        window = std::make_unique<MainWindow>();
        window->resize(1000, 800);
        window->show();
        Settle();
        ShowDock();
    }

    // Looked up through the window on each call, so these three accessors follow a Restart.
    WidgetReference* Panel() { return window->referencePanel(); }
    WidgetReferenceMain* View() { return Panel()->view(); }
    WidgetReferencePanel* Bar() { return Panel()->panel(); }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value; a failed save
    // is noted and the path still returned.
    QString Picture(const QString& name, const QImage& image, const char* format) {
        const QString path = TempPath(name);
        EXPECT_TRUE(SavePicture(image, path, format)) << name.toStdString();
        return path;
    }

    void Import(const QString& path) {
        chooser.answer = path;
        Trigger(Bar()->importFileAction());
    }

    // Reads the list back from disk with readReferenceList, so it shows what was saved and not
    // what the view holds in memory.
    QStringList Listed() {
        std::unique_ptr<QSettings> settings = neet::NewIniSettings(ListFile().toStdWString());
        return readReferenceList(*settings);
    }

    QPoint Centre() { return View()->rect().center(); }

    // Follows Qt's rules for the two button arguments. A left press has Left in both, a move has
    // no button but Left held, and a release has Left as its button and nothing held.
    void SendMouse(QEvent::Type type, Qt::MouseButton button, const QPoint& at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, at, View()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(View(), &event);
    }

    // Goes through the midpoint, so the view gets two moves and has to add them up: a drag of 30
    // pixels arrives as 15 and 15.
    void Drag(Qt::MouseButton button, const QPoint& from, const QPoint& to) {
        SendMouse(QEvent::MouseButtonPress, button, from);
        SendMouse(QEvent::MouseMove, button, (from + to) / 2);
        SendMouse(QEvent::MouseMove, button, to);
        SendMouse(QEvent::MouseButtonRelease, button, to);
        Settle();
    }

    // Sends the enter event and then the drop directly, with no real drag behind them. The same
    // QMimeData serves both events, so it must live until the second has been handled.
    void Drop(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(Centre(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(Centre()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &event);
        Settle();
    }

    uint32_t Fore() { return neet::CMangaManager::Instance().GetBrushManager()->GetForeColor(); }

    OneChooser chooser;
};

TEST_F(ReferencePanelTest, EveryKindBecomesAPngCopyThatPngcheckAccepts) {
    // The external checker is optional: without it the copies are still opened and measured, but
    // not passed to pngcheck.
    const bool pngcheck = !QStandardPaths::findExecutable("pngcheck").isEmpty();
    const QImage picture = Pattern(50, 40);
    // A document of two colours over a blue background, flattened into its copy.
    const QString mdp = TempPath("doc.mdp");
    {
        // Declared before the document it creates, so the document is destroyed first when the
        // block ends.
        neet::CMangaManager core;
        std::unique_ptr<neet::CMangaEngine> doc = core.NewEngine();
        QImage half(50, 40, QImage::Format_ARGB32);
        // Starts fully clear; the loop then paints columns 0 to 24 opaque red and leaves 25 to 49
        // clear.
        half.fill(0x00000000u);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 25; ++x) half.setPixel(x, y, 0xffff0000u);
        neet::CImage32 layer;
        ASSERT_TRUE(neet::QImageToImage32(half, layer));
        ASSERT_TRUE(doc->InitializeFromImage32(layer));
        // With the checker off, bgColor counts as the paper and shows through the clear half once
        // the document is flattened.
        doc->checkerBG = false;
        doc->bgColor = 0xff0000ffu;
        neet::MDPSaveOptions options;
        ASSERT_TRUE(neet::SaveMDP(*doc, mdp.toStdWString(), options));
    }
    const QString files[] = {Picture("a.png", picture, "PNG"), Picture("b.jpg", picture, "JPEG"),
                             Picture("c.bmp", picture, "BMP"), Picture("d.gif", picture, "GIF"),
                             mdp};
    int count = 0;
    for (const QString& file : files) {
        Import(file);
        ++count;
        ASSERT_EQ(View()->pictureCount(), count) << file.toStdString();
        // A new picture is added at the end and becomes the current one.
        EXPECT_EQ(View()->currentIndex(), count - 1);
    }
    QApplication::clipboard()->clear();
    // The clipboard entry gets its state when the menu is prepared, so this is called again after
    // the clipboard changes.
    Bar()->prepareAddMenu();
    EXPECT_FALSE(Bar()->importClipboardAction()->isEnabled());
    QApplication::clipboard()->setImage(Pattern(30, 20));
    Bar()->prepareAddMenu();
    EXPECT_TRUE(Bar()->importClipboardAction()->isEnabled());
    Trigger(Bar()->importClipboardAction());
    ASSERT_EQ(View()->pictureCount(), 6);
    // This file lies in the data folder itself, beside the reference folder, and so is not counted
    // by RefFiles.
    EXPECT_TRUE(QFile::exists(dataFolderLocation() + "/reference_clipboard.png"));

    QStringList copies;
    for (int i = 0; i < View()->pictureCount(); ++i) copies << View()->entry(i).path;
    // The saved list must name the copies in the order in which the view holds them.
    EXPECT_EQ(Listed(), copies);
    EXPECT_EQ(copies.size(), RefFiles().size() - 1);  // and the list file
    for (const QString& copy : copies) {
        SCOPED_TRACE(copy.toStdString());
        EXPECT_TRUE(copy.startsWith(RefFolder()));
        EXPECT_TRUE(copy.endsWith(".png"));
        const QImage back(copy);
        // The clipboard picture came last and measures 30 by 20; the other five keep their 50 by
        // 40.
        EXPECT_EQ(back.size(), copy == copies.last() ? QSize(30, 20) : QSize(50, 40));
        if (pngcheck) EXPECT_EQ(QProcess::execute("pngcheck", {"-q", copy}), 0);
    }
    // The document's copy is its flattened picture: red, and its background where it was clear.
    const QImage flat(copies[4]);
    // Column 3 lies in the painted half and column 40 in the clear one.
    EXPECT_EQ(flat.pixel(3, 3), 0xffff0000u);
    EXPECT_EQ(flat.pixel(40, 3), 0xff0000ffu);
    // The originals are never touched or listed.
    for (const QString& file : files) EXPECT_FALSE(copies.contains(file));
    EXPECT_TRUE(chooser.filters.first().startsWith("All (*.png *.jpg *.jpeg *.bmp *.gif *.mdp)"));
}

TEST_F(ReferencePanelTest, ALargePictureIsKeptAt2048) {
    // Connected before the import, or the lines logged while shrinking would be missed.
    QSignalSpy log(View(), &WidgetReferenceMain::debugLine);
    Import(Picture("wide.png", Pattern(4000, 1000), "PNG"));
    ASSERT_EQ(View()->pictureCount(), 1);
    // The longer side comes down to 2048 and the other follows in proportion: 1000 * 2048 / 4000 =
    // 512.
    EXPECT_EQ(QImage(View()->entry(0).path).size(), QSize(2048, 512));
    EXPECT_EQ(View()->referenceView().pictureWidth(), 2048);
    EXPECT_EQ(View()->referenceView().pictureHeight(), 512);
    QStringList lines;
    for (const QList<QVariant>& args : log) lines << args[0].toString();
    EXPECT_TRUE(lines.contains("Shrink src: 4000 * 1000"));
    EXPECT_TRUE(lines.contains("Shrink dest: 2048 * 512"));
}

TEST_F(ReferencePanelTest, EachPictureKeepsItsViewAndTheSquaresSwitch) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    Import(Picture("b.png", Pattern(40, 60), "PNG"));
    ReferenceView& ref = View()->referenceView();
    ASSERT_EQ(View()->currentIndex(), 1);
    // Two zooms, a turn and a drag give the second picture a view that can't be mistaken for a
    // freshly opened one.
    Trigger(Bar()->zoomInAction());
    Trigger(Bar()->zoomInAction());
    Trigger(Bar()->leftAction());
    Drag(Qt::LeftButton, Centre(), Centre() + QPoint(17, 9));
    const neet::CMangaViewParam* p = ref.view()->GetParam();
    // Copied as plain numbers, because p points to the view's live parameters and these change
    // when another picture is shown.
    const double bZoom = p->GetZoom(), bAngle = p->GetAngle();
    const double bX = p->GetScrollX(), bY = p->GetScrollY();
    QSignalSpy log(View(), &WidgetReferenceMain::debugLine);

    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, View()->squareRect(0).center());
    Settle();
    EXPECT_EQ(View()->currentIndex(), 0);
    EXPECT_EQ(ref.pictureWidth(), 60);
    // The first picture was never turned, so the other one's angle must not carry over.
    EXPECT_EQ(ref.angle(), 0.0);
    EXPECT_NE(ref.view()->GetParam()->GetZoom(), bZoom);
    const double aZoom = ref.view()->GetParam()->GetZoom();

    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, View()->squareRect(1).center());
    Settle();
    EXPECT_EQ(View()->currentIndex(), 1);
    EXPECT_EQ(ref.pictureWidth(), 40);
    // Compared exactly: the stored numbers must come back as they were, not worked out again.
    EXPECT_EQ(ref.view()->GetParam()->GetZoom(), bZoom);
    EXPECT_EQ(ref.angle(), bAngle);
    EXPECT_EQ(ref.view()->GetParam()->GetScrollX(), bX);
    EXPECT_EQ(ref.view()->GetParam()->GetScrollY(), bY);
    // The first picture's zoom was stored in its entry when the second was chosen.
    EXPECT_EQ(View()->entry(0).zoom, aZoom);

    // The current picture's square reloads nothing.
    const int lines = log.count();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, View()->squareRect(1).center());
    Settle();
    // Looks just at lines logged after the click; a fresh load would add one that starts with "Ref
    // Import".
    for (int i = lines; i < log.count(); ++i)
        EXPECT_FALSE(log[i][0].toString().startsWith("Ref Import"));
    EXPECT_EQ(View()->currentIndex(), 1);
}

TEST_F(ReferencePanelTest, TurnsAreFifteenDegreesAndClearRotationFollowsTheAngle) {
    // With no picture loaded there is nothing to turn.
    EXPECT_FALSE(Bar()->leftAction()->isEnabled());
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    ReferenceView& ref = View()->referenceView();
    // At angle zero there is no rotation to clear.
    EXPECT_FALSE(Bar()->norotAction()->isEnabled());
    Trigger(Bar()->leftAction());
    EXPECT_DOUBLE_EQ(ref.angle(), kStep);
    EXPECT_TRUE(Bar()->norotAction()->isEnabled());
    // One turn left and two right come to 15 - 30 = -15 degrees, kept as 345.
    Trigger(Bar()->rightAction());
    Trigger(Bar()->rightAction());
    // A negative angle is kept as the same turn less one full turn.
    EXPECT_DOUBLE_EQ(ref.angle(), 2.0 * M_PI - kStep);
    // Flipped before the rotation is cleared, to show that clearing resets the angle alone.
    Trigger(Bar()->flipAction());
    Trigger(Bar()->norotAction());
    EXPECT_EQ(ref.angle(), 0.0);
    EXPECT_FALSE(Bar()->norotAction()->isEnabled());
    EXPECT_TRUE(View()->shownFlipped());  // the flip stays
}

TEST_F(ReferencePanelTest, EyedropperPicksTheCompositeOverWhiteAndRightDragPans) {
    QImage half(20, 20, QImage::Format_ARGB32);
    // Red with alpha 128 of 255. Over white, green and blue become 255 - 128 = 127, or 0x7f, while
    // red stays 255; that gives the 0xffff7f7f expected below.
    half.fill(0x80ff0000u);
    Import(Picture("half.png", half, "PNG"));
    // A known starting colour, so an unwanted pick would show.
    neet::CMangaManager::Instance().GetBrushManager()->SetForeColor(0xff000000u);
    // Off: a left click pans (by nothing) and picks nothing.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, Centre());
    Settle();
    EXPECT_EQ(Fore(), 0xff000000u);

    Trigger(Bar()->eyedropperAction());
    ASSERT_TRUE(Bar()->eyedropperAction()->isChecked());
    // Half-covering red over white: red stays full, green and blue are the white's half.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, Centre());
    Settle();
    EXPECT_EQ(Fore(), 0xffff7f7fu);
    // The pick must also reach the colour panel, whose fields 0 to 2 hold red, green and blue.
    WidgetRGBCode* fields = window->colorPanel()->info()->code();
    EXPECT_EQ(fields->edit(0)->text(), "255");
    EXPECT_EQ(fields->edit(1)->text(), "127");
    EXPECT_EQ(fields->edit(2)->text(), "127");

    // Outside the picture nothing is picked.
    neet::CMangaManager::Instance().GetBrushManager()->SetForeColor(0xff000000u);
    Trigger(Bar()->zoomOutAction());
    // After zooming out, the picture no longer reaches this point near the bottom left corner of
    // the view.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(2, View()->height() - 3));
    Settle();
    EXPECT_EQ(Fore(), 0xff000000u);

    // With it on, the right button pans and picks nothing.
    const double x0 = View()->referenceView().view()->GetParam()->GetScrollX();
    // The drag is purely horizontal, so the horizontal scroll alone is checked.
    Drag(Qt::RightButton, Centre(), Centre() + QPoint(30, 0));
    EXPECT_NE(View()->referenceView().view()->GetParam()->GetScrollX(), x0);
    EXPECT_EQ(Fore(), 0xff000000u);
}

TEST_F(ReferencePanelTest, LeftDragPansWhileTheEyedropperIsOff) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    // The pointer shows live values, so reading through it after the drag gives the new scroll,
    // while x0 and y0 keep the old one.
    const neet::CMangaViewParam* p = View()->referenceView().view()->GetParam();
    const double x0 = p->GetScrollX(), y0 = p->GetScrollY();
    Drag(Qt::LeftButton, Centre(), Centre() + QPoint(25, -15));
    EXPECT_NE(p->GetScrollX(), x0);
    EXPECT_NE(p->GetScrollY(), y0);
}

// A notch forward zooms in about the pointer, backward out; "env/wheel" swaps them.
TEST_F(ReferencePanelTest, TheWheelZoomsAndTheReverseSettingSwapsIt) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    // The settings are shared by the whole process. The loop uses EXPECT, which doesn't leave the
    // test, so a failed case still reaches the line that puts this back.
    const bool kept = settings->wheelReverse;
    const struct {
        bool reverse;
        // One wheel notch is 120 in Qt's units, positive when turned away from the user.
        int angle;
        bool zoomsIn;
    } cases[] = {{false, 120, true}, {false, -120, false}, {true, 120, false}, {true, -120, true}};
    for (const auto& c : cases) {
        settings->wheelReverse = c.reverse;
        // Each case starts from the fitted zoom, so earlier cases can't push it towards a limit.
        Trigger(Bar()->fitAction());
        const double before = View()->referenceView().view()->GetParam()->GetZoom();
        QWheelEvent wheel(QPointF(Centre()), QPointF(View()->mapToGlobal(Centre())), QPoint(),
                          QPoint(0, c.angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(View(), &wheel);
        Settle();
        const double after = View()->referenceView().view()->GetParam()->GetZoom();
        EXPECT_EQ(after > before, c.zoomsIn) << c.reverse << " " << c.angle;
        // Needed beside the check above: with an unchanged zoom, after > before is false and the
        // zoom-out cases would pass.
        EXPECT_NE(after, before) << c.reverse << " " << c.angle;
    }
    settings->wheelReverse = kept;
}

TEST_F(ReferencePanelTest, FlipFollowsTheCanvasWithTheSyncSetting) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    // The canvas flip can be followed only if a canvas is open.
    NewDocument(100, 80, 72);
    // The picture shows flipped when its own flip differs from the canvas flip, and the canvas
    // counts only with sync on. With sync, both flipped cancel out to false; without it, the
    // picture's own flip is shown as it is.
    const struct {
        bool sync, canvasFlipped, own, shown;
    } cases[] = {
        {true, false, false, false}, {true, true, false, true}, {true, true, true, false},
        {false, true, false, false}, {false, true, true, true}, {true, false, true, true},
    };
    for (const auto& c : cases) {
        AppState::instance()->referenceSync = c.sync;
        const bool flipped = window->currentCanvas()->view()->GetParam()->IsFlippedX();
        // This call and the button below both toggle, so they are used only where the state
        // differs from the case.
        if (flipped != c.canvasFlipped) window->onViewFlip();
        if (Bar()->flipAction()->isChecked() != c.own) Trigger(Bar()->flipAction());
        Settle();
        EXPECT_EQ(View()->shownFlipped(), c.shown) << c.sync << c.canvasFlipped << c.own;
        // What is painted is what is shown.
        View()->grab();
        // The view's flag is read after grab() has rendered the widget, so it reflects a paint
        // with the current settings.
        EXPECT_EQ(View()->referenceView().view()->GetParam()->IsFlippedX(), c.shown);
    }
}

TEST_F(ReferencePanelTest, ARestartRestoresTheListAndSkipsAMissingKey) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    Import(Picture("b.png", Pattern(30, 20), "PNG"));
    const QString a = View()->entry(0).path, b = View()->entry(1).path;
    // The first key has no number and path2 is left out, so reading must carry on past the gap to
    // path3.
    WriteFile(ListFile(), ("path=" + a + "\npath3=" + b + "\n").toUtf8());
    Restart();
    ASSERT_EQ(View()->pictureCount(), 2);
    EXPECT_EQ(View()->entry(0).path, a);
    EXPECT_EQ(View()->entry(1).path, b);
    // After a restart the first picture is current, though the second was current before it.
    EXPECT_EQ(View()->currentIndex(), 0);
    EXPECT_EQ(View()->referenceView().pictureWidth(), 60);
    EXPECT_EQ(Listed(), (QStringList{a, b}));
    EXPECT_TRUE(Bar()->removeAction()->isEnabled());
}

TEST_F(ReferencePanelTest, AMissingFileShowsTheGreyPlaceholderAndKeepsItsEntry) {
    // WriteFile creates no folders, so the folder has to be there first.
    QDir().mkpath(RefFolder());
    const QString gone = RefFolder() + "gone.png";
    WriteFile(ListFile(), ("path=" + gone + "\n").toUtf8());
    Restart();
    ASSERT_EQ(View()->pictureCount(), 1);
    ReferenceView& ref = View()->referenceView();
    // A file that is missing keeps its entry and gets a placeholder, unlike one that exists but
    // can't be decoded, which is dropped in the next test.
    EXPECT_EQ(ref.pictureWidth(), ReferenceView::kPlaceholderSide);
    EXPECT_EQ(ref.pictureHeight(), ReferenceView::kPlaceholderSide);
    uint32_t colour = 0;
    // The eyedropper works on the placeholder as on a picture and returns its plain colour.
    ASSERT_TRUE(ref.pickColor(Centre().x(), Centre().y(), colour));
    EXPECT_EQ(colour, ReferenceView::kPlaceholderColor);
    EXPECT_TRUE(script->texts.isEmpty());
}

TEST_F(ReferencePanelTest, AnUndecodableListedFileSaysOpenFailedAndIsDropped) {
    QDir().mkpath(RefFolder());
    // The broken file lies in the reference folder and the good one outside it, which decides what
    // may be deleted later.
    const QString bad = RefFolder() + "1_1.png";
    const QString good = TempPath("good.png");
    ASSERT_TRUE(SavePicture(Pattern(10, 10), good, "PNG"));
    WriteFile(bad, "not a picture");
    WriteFile(ListFile(), ("path=" + bad + "\npath2=" + good + "\n").toUtf8());
    // The panel is shown with the window, as the saved layout has it.
    ShowDock();
    // The steps of Restart written out, because the answer to the message box must be queued
    // between making the new script and making the window.
    script.reset();
    window.reset();
    Settle();
    script = std::make_unique<documents_test::ModalScript>();
    script->button(QMessageBox::Ok);
    window = std::make_unique<MainWindow>();
    window->resize(1000, 800);
    window->show();
    // No box runs its loop while Qt is still showing the window's children: other widgets made
    // or deleted in that loop broke the walk.
    EXPECT_TRUE(script->texts.isEmpty());
    // The answer is still unused here: the box comes up during the Settle below, once show() has
    // returned.
    EXPECT_EQ(script->remaining(), 1);
    Settle();
    ShowDock();
    EXPECT_EQ(script->texts, QStringList{"Open failed"});
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->unanswered, 0);
    ASSERT_EQ(View()->pictureCount(), 1);
    // The good file is used where it lies; a listed path outside the folder is not copied in.
    EXPECT_EQ(View()->entry(0).path, good);
    EXPECT_EQ(Listed(), QStringList{good});
    // Dropping the entry also deletes the broken file from the reference folder, and the list has
    // been rewritten without it.
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_TRUE(QFile::exists(good));
}

TEST_F(ReferencePanelTest, DropsStopAtEightAndRemovingOneEnablesAddAgain) {
    QStringList paths;
    // The widths run from 10 to 19, so a picture's width tells which file it came from.
    for (int i = 0; i < 10; ++i)
        paths << Picture(QString("p%1.png").arg(i), Pattern(10 + i, 10), "PNG");
    Drop(paths);
    ASSERT_EQ(View()->pictureCount(), kReferenceMaxPictures);
    EXPECT_EQ(Listed().size(), kReferenceMaxPictures);
    EXPECT_EQ(RefFiles().size(), kReferenceMaxPictures + 1);
    // Eight pictures fit, p0 to p7, and the last one taken is 10 + 7 = 17 wide. The two left over
    // are ignored without a message.
    EXPECT_EQ(View()->referenceView().pictureWidth(), 17);
    EXPECT_FALSE(Bar()->addAction()->isEnabled());
    // The last picture removed: the one before it is current.
    Trigger(Bar()->removeAction());
    EXPECT_EQ(View()->pictureCount(), kReferenceMaxPictures - 1);
    // Seven are left, at indexes 0 to 6, and number 6 is 16 wide.
    EXPECT_EQ(View()->currentIndex(), kReferenceMaxPictures - 2);
    EXPECT_EQ(View()->referenceView().pictureWidth(), 16);
    EXPECT_TRUE(Bar()->addAction()->isEnabled());
    // Seven copies and the list file make eight.
    EXPECT_EQ(RefFiles().size(), kReferenceMaxPictures);
}

TEST_F(ReferencePanelTest, RemovingTheOnlyPictureLeavesAnEmptyView) {
    Import(Picture("a.png", Pattern(10, 10), "PNG"));
    Trigger(Bar()->removeAction());
    EXPECT_EQ(View()->pictureCount(), 0);
    // With the last picture gone the list file is removed too, not left behind empty.
    EXPECT_FALSE(QFile::exists(ListFile()));
    EXPECT_TRUE(RefFiles().isEmpty());
    EXPECT_EQ(View()->cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_TRUE(Bar()->addAction()->isEnabled());
    // These actions all need a picture, so adding is what remains.
    for (QAction* a : {Bar()->removeAction(), Bar()->zoomInAction(), Bar()->zoomOutAction(),
                       Bar()->fitAction(), Bar()->eyedropperAction(), Bar()->leftAction(),
                       Bar()->norotAction(), Bar()->rightAction(), Bar()->flipAction()})
        EXPECT_FALSE(a->isEnabled());
}

TEST_F(ReferencePanelTest, ADroppedPathThatDoesNotExistChangesNothing) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    Import(Picture("b.png", Pattern(30, 20), "PNG"));
    // Makes the first picture current. A completed import would move on to the last one, so the
    // index and width below would reveal it.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, View()->squareRect(0).center());
    Settle();
    // Kept as raw bytes, so even a rewrite with other content or order would be noticed.
    const QByteArray list = FileBytes(ListFile());
    const QStringList files = RefFiles();
    // The drag itself is accepted, as Drop expects; the missing file matters only once the drop is
    // handled.
    Drop({TempPath("gone.png")});
    EXPECT_EQ(View()->pictureCount(), 2);
    EXPECT_EQ(View()->currentIndex(), 0);
    EXPECT_EQ(View()->referenceView().pictureWidth(), 60);
    EXPECT_EQ(FileBytes(ListFile()), list);
    EXPECT_EQ(RefFiles(), files);
    EXPECT_TRUE(script->texts.isEmpty());
}

TEST_F(ReferencePanelTest, RemovalDeletesOnlyFilesDirectlyInTheFolder) {
    QDir().mkpath(RefFolder());
    const QString copy = RefFolder() + "1_1.png";
    // Sits one level above the reference folder. It is listed below as ref/../art.png, which
    // begins with the folder's path as text but leads out of it.
    const QString outside = dataFolderLocation() + "/art.png";
    // A folder also named ref, and a file named like a copy, but in another place. Neither name
    // may be enough for deletion.
    const QString lookAlike = TempPath("ref/2_2.png");
    QDir().mkpath(TempPath("ref"));
    for (const QString& p : {copy, outside, lookAlike})
        ASSERT_TRUE(SavePicture(Pattern(10, 10), p, "PNG"));
    WriteFile(ListFile(),
              ("path=" + copy + "\npath2=" + RefFolder() + "../art.png\npath3=" + lookAlike + "\n")
                  .toUtf8());
    Restart();
    ASSERT_EQ(View()->pictureCount(), 3);
    // Goes through all three entries; each leaves the list, but only the copy's file is deleted.
    for (int i = 0; i < 3; ++i) Trigger(Bar()->removeAction());
    EXPECT_EQ(View()->pictureCount(), 0);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(lookAlike));
    // TearDown clears only the reference folder, so this file has to be removed by hand.
    QFile::remove(outside);
}

TEST_F(ReferencePanelTest, CopyNamesNeverOverwriteAnExistingFile) {
    // Fixed clocks make both imports ask for the same name. It is built from the first value and
    // the last three digits of the second: 4321 gives 321.
    View()->setClock([] { return int64_t(1700000000); }, [] { return int64_t(4321); });
    QDir().mkpath(RefFolder());
    const QString taken = RefFolder() + "1700000000_321.png";
    WriteFile(taken, "someone's file");
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    Import(Picture("b.png", Pattern(30, 20), "PNG"));
    ASSERT_EQ(View()->pictureCount(), 2);
    // The plain name is taken, so the first copy gets _2. The second import finds both in use and
    // gets _3.
    EXPECT_EQ(View()->entry(0).path, RefFolder() + "1700000000_321_2.png");
    EXPECT_EQ(View()->entry(1).path, RefFolder() + "1700000000_321_3.png");
    EXPECT_EQ(FileBytes(taken), QByteArray("someone's file"));
    EXPECT_EQ(QImage(View()->entry(0).path).size(), QSize(60, 40));
    EXPECT_EQ(QImage(View()->entry(1).path).size(), QSize(30, 20));
}

TEST_F(ReferencePanelTest, ACopyThatCannotBeWrittenIsReportedAndNotListed) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    // Read after the first import, so it holds one entry that the failed one must leave alone.
    const QByteArray list = FileBytes(ListFile());
    const QString missing = TempPath("no-such-folder/");
    // Sends new copies to a folder that doesn't exist and leaves the data folder as it was.
    View()->setFolders(missing, dataFolderLocation() + "/");
    script->button(QMessageBox::Ok);
    Import(Picture("b.png", Pattern(30, 20), "PNG"));
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("The picture could not be copied."));
    EXPECT_EQ(View()->pictureCount(), 1);
    EXPECT_EQ(View()->referenceView().pictureWidth(), 60);
    // ListFile() still names the original folder, whose list must not have changed.
    EXPECT_EQ(FileBytes(ListFile()), list);
    // The failed copy must not create the folder either.
    EXPECT_FALSE(QDir(missing).exists());
}

// Each file is refused with "Open failed" and nothing changes: the list, the folder, the view.
TEST_F(ReferencePanelTest, BadFilesSayOpenFailedAndChangeNothing) {
    Import(Picture("a.png", Pattern(60, 40), "PNG"));
    // Bytes of a valid copy, used below both for a cut-off file and for one with the wrong
    // extension.
    QByteArray png = FileBytes(View()->entry(0).path);
    WriteFile(TempPath("empty.png"), QByteArray());
    WriteFile(TempPath("truncated.png"), png.left(png.size() / 2));
    // A header that claims 40000 by 40000 pixels; at four bytes each that would be 6.4 GB, so the
    // size has to be refused before memory is set aside.
    WriteFile(TempPath("huge.png"), PngHeaderOnly(40000, 40000));
    // The length is given because the data contains zero bytes, where a plain C string would end:
    // 7 letters, 5 zeros and 7 letters make 19.
    WriteFile(TempPath("damaged.mdp"), QByteArray("rezorid\0\0\0\0\0garbage", 19));
    // The content is a good PNG, so it is the extension that gets this file refused.
    WriteFile(TempPath("picture.tga"), png);
    const QByteArray list = FileBytes(ListFile());
    const QStringList files = RefFiles();
    const char* names[] = {"empty.png", "truncated.png", "huge.png", "damaged.mdp", "picture.tga"};
    for (const char* name : names) {
        // Cleared for each file, so the comparison below allows exactly one message.
        script->texts.clear();
        script->button(QMessageBox::Ok);
        Import(TempPath(name));
        EXPECT_EQ(script->texts, QStringList{"Open failed"}) << name;
        EXPECT_EQ(View()->pictureCount(), 1) << name;
        // The first picture stays on show after a refusal.
        EXPECT_EQ(View()->referenceView().pictureWidth(), 60) << name;
        EXPECT_EQ(FileBytes(ListFile()), list) << name;
        EXPECT_EQ(RefFiles(), files) << name;
    }
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace reference_panel_test
