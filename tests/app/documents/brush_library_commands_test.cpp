// The brush library's file commands in the real window: Brush > Export and Import (after the
// current entry; a file that does not import inserts nothing and is named; none while search
// results show), a bitmap brush from the active document (a side past 1024 pixels refused with
// its message, no history step, the temporary document gone), files dropped on the brush dock
// (five kinds give four brushes; a failing script says so) and Help > restore the brushes.
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "base/io/file.h"
#include "base/system/clock.h"
#include "base/system/resource_folders.h"
#include "brush/model/brush_presets.h"
#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "formats/brush/brush_file.h"
#include "formats/mdp/mdp_file.h"
#include "tests/app/documents/documents_support.h"
#include "tests/brush/script/script_step_clock.h"
#include "tests/ui/panels/brush/brush_file_chooser.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_bottom.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/brush/widget_brush_top.h"

namespace brush_library_commands_test {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;

// Drives the brush library's file commands through the menus, panels and drop events of a running
// main window, then checks the brush list, the files on disk and the message texts. Input files
// are made on the spot under TempPath, by the helpers here or by the program's own exporters.
// Answers to message boxes and file choosers are queued before the command that opens them. The
// new brushes are expected right after the current entry, so the tests set the current index first
// and then look at fixed positions.
class BrushLibraryCommandsTest : public DocumentWindowTest {
protected:
    WidgetBrushList* List() { return window->brushPanel()->list(); }
    // Hands out the live vector of the brush mode, not the search results, so a write here changes
    // what the window uses. An insertion can move the elements; after a command, index again
    // instead of keeping a reference.
    std::vector<neet::CBrushInfo>& Brushes() {
        return List()->brushes(WidgetBrushList::kModeBrush);
    }
    // EXPECT is used because ASSERT cannot return from a function with a value. The file closes as
    // the function ends, so the bytes are written out before the caller uses the path.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = TempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The name may hold a subfolder, as in "drop/leaf.png", and QImage::save creates no folders,
    // hence the mkpath first.
    QString Picture(const QString& name) {
        QDir().mkpath(QFileInfo(TempPath(name)).path());
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(TempPath(name)));
        return TempPath(name);
    }
    // Reads the list back from disk, which shows what was saved and not just what is in memory. A
    // file that cannot be opened gives an empty string, so a count over it is 0.
    QString SavedList() {
        QFile f(window->dataFolderPath() + "BrushNew.xml");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString MenuText(QAction* action) { return action->text(); }
};

TEST_F(BrushLibraryCommandsTest, ExportAndImportFromTheBrushMenu) {
    List()->setCurrentIndex(2);
    // A name of its own makes the imported copy recognisable, both in the list and in the saved
    // file.
    Brushes()[2].name = L"Exported Pen";
    BrushFileChooser chooser;
    const QString file = TempPath("pen.mdb");
    chooser.push({file});
    MainWindowForm* f = window->form();
    ASSERT_TRUE(ClickMenuEntry(f->menu_Brush, f->action_BrushExport));
    ASSERT_TRUE(QFile::exists(file));

    // The name ends like a brush file but the content is none, so the failure has to come from
    // reading it.
    const QString garbage = Write("garbage.mdb", QByteArray(512, 'g'));
    chooser.push({file, garbage});
    script->button(QMessageBox::Ok);
    const size_t before = Brushes().size();
    ASSERT_TRUE(ClickMenuEntry(f->menu_Brush, f->action_BrushImport));
    // Two files were chosen and one was good: the list grows by one, the copy lands at 3, right
    // after current entry 2, and becomes current itself.
    ASSERT_EQ(Brushes().size(), before + 1);
    EXPECT_EQ(List()->currentIndex(), 3);
    EXPECT_EQ(Brushes()[3].name, L"Exported Pen");
    EXPECT_EQ(script->texts, QStringList({"These files could not be added as brushes:\n\n"
                                          "garbage.mdb"}));
    // Saved at once, with both entries of that name.
    EXPECT_EQ(SavedList().count("Exported Pen"), 2);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(BrushLibraryCommandsTest, WhileSearchResultsShowTheMenuAddsAndImportsNothing) {
    WidgetBrushTop* top = window->brushPanel()->top();
    top->searchField()->setText("pen");
    QTest::mouseClick(top->checkBox(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(List()->filtered(), 1);
    // Kept so that the shown results, and not only the full list, are checked to stay as they are.
    const size_t found = List()->shownBrushes().size();
    BrushFileChooser chooser;
    const QString pen = TempPath("pen.mdb");
    // A valid brush file, so nothing but the search can be the reason that it is not imported.
    ASSERT_TRUE(neet::ExportBrushMDB(pen.toStdWString(), Brushes()[0], {}));
    chooser.push({pen});
    Trigger(window->form()->action_BrushImport);
    Trigger(window->form()->action_BrushAddMaterial);
    Trigger(window->form()->action_BrushAddScript);
    // No chooser was opened: the commands stopped before asking for a file, and the queued answer
    // was not used.
    EXPECT_TRUE(chooser.asked.isEmpty());
    EXPECT_EQ(int(Brushes().size()), neet::kPresetBrushCount);
    EXPECT_EQ(List()->shownBrushes().size(), found);
    // Brings the entries' enabled states up to date. Export stays available during a search
    // because it adds nothing to the list.
    window->onBrushMenu();
    EXPECT_FALSE(window->form()->action_BrushImport->isEnabled());
    EXPECT_TRUE(window->form()->action_BrushExport->isEnabled());
}

TEST_F(BrushLibraryCommandsTest, BrushFromTheCanvasUpTo1024PixelsASide) {
    WidgetBrushBottom* bottom = window->brushPanel()->bottom();
    // One side over the limit at a time, so a check that looked at the width or the height alone
    // would fail one of the rounds.
    const struct { int w, h; } refused[] = {{1025, 1000}, {1000, 1025}};
    for (const auto& c : refused) {
        ASSERT_NE(NewDocument(c.w, c.h, 72), nullptr);
        // Drops the previous round's text, so the comparison below sees this round's message only.
        script->texts.clear();
        script->button(QMessageBox::Ok);
        bottom->onAddCanvasMerged();
        Settle();
        EXPECT_EQ(script->texts, QStringList({"Please keep the width and height within 1024 px"}));
        EXPECT_EQ(int(Brushes().size()), neet::kPresetBrushCount);
    }
    WidgetCanvas* canvas = NewDocument(1024, 1024, 72);
    ASSERT_NE(canvas, nullptr);
    // Gives the document a history and a modified state before both are recorded, so they can be
    // compared with something other than a blank canvas.
    Stroke(canvas, QPointF(100, 100), QPointF(600, 400), 12);
    const std::vector<int> steps = HistorySteps(canvas);
    const bool modified = canvas->isModified();
    script->texts.clear();
    // With entry 0 current, the two new brushes take places 1 and 2, where the loop below looks
    // for them.
    List()->setCurrentIndex(0);
    bottom->onAddCanvasMerged();
    bottom->onAddCanvasLayer();
    Settle();
    EXPECT_TRUE(script->texts.isEmpty());
    ASSERT_EQ(int(Brushes().size()), neet::kPresetBrushCount + 2);
    // The name is made from a moment in time: ten characters of digits and hyphens, an underscore,
    // then six digits.
    const QRegularExpression moment("^\\d{4}-\\d\\d-\\d\\d_\\d{6}$");
    for (int i : {1, 2}) {
        const neet::CBrushInfo& b = Brushes()[size_t(i)];
        EXPECT_EQ(b.kind, neet::kBrushBitmap);
        EXPECT_TRUE(moment.match(QString::fromStdWString(b.name)).hasMatch());
        const QString tip = QString::fromStdWString(b.GetParam(0).tips.at(0).uFile);
        EXPECT_TRUE(QFile::exists(QString::fromStdWString(neet::GetBrushImageFolder()) + tip))
            << tip.toStdString();
        // The temporary document is gone, the copy stays.
        EXPECT_FALSE(QFile::exists(QString::fromStdWString(neet::GetTempFolder()) +
                                   QString::fromStdWString(b.name) + ".mdp"));
    }
    // A brush made from the canvas changes no document.
    EXPECT_EQ(HistorySteps(canvas), steps);
    EXPECT_EQ(canvas->isModified(), modified);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(BrushLibraryCommandsTest, DropsOnTheBrushDockGiveFourBrushesAndScriptErrorsShow) {
    const QString png = Picture("drop/leaf.png");
    const QString mdb = TempPath("drop.mdb");
    // Renames a copy, so the brush in the list keeps its own name and only the dropped one is
    // called "Dropped".
    neet::CBrushInfo dropped = Brushes()[0];
    dropped.name = L"Dropped";
    ASSERT_TRUE(neet::ExportBrushMDB(mdb.toStdWString(), dropped, {}));
    const QString mdp = TempPath("sheet.mdp");
    {
        // The block ends the engine's life once the file is written; the drop then works from the
        // file alone.
        neet::CMangaEngine sheet;
        ASSERT_TRUE(sheet.Initialize(48, 32, neet::kLayer32bpp));
        neet::MDPSaveOptions options;
        ASSERT_TRUE(neet::SaveMDP(sheet, mdp.toStdWString(), options));
    }
    // An empty main is enough for a script to be accepted. The failing script below raises its
    // error inside main, so the error shows only when main is called.
    const QString bs = Write("dots.bs", "function main(x, y, p) end");
    const QString txt = Write("notes.txt", "hello");
    const QString bad = Write("bad.bs", "function main(x, y, p) error('no dots today') end");
    // The script trial is timed by the script work of this thread, never by the wall clock.
    neet::SetTimeSource(&neet::script_step_clock::ThreadScriptMs);
    // Sends a drag enter and then a drop to the panel, both of which must be accepted. sendEvent
    // returns after the event is handled, so the mime data on the stack outlives its use.
    const auto drop = [this](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        WidgetBrush* panel = window->brushPanel();
        QDragEnterEvent enter(QPoint(20, 40), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(20, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &event);
        EXPECT_TRUE(event.isAccepted());
        Settle();
    };
    QDockWidget* dock = window->dock(kDockBrush);
    ASSERT_NE(dock, nullptr);
    dock->show();
    Settle();
    List()->setCurrentIndex(0);
    // The brushes follow the order of the paths: png at 1, mdp at 2, mdb at 3, bs at 4.
    drop({png, mdp, mdb, bs, txt});
    // Queued only now, since the first drop should bring up no message, not even for the text
    // file.
    script->button(QMessageBox::Ok);
    drop({bad});
    // Put back ahead of the ASSERT that follows, because a failed ASSERT leaves the test at once.
    neet::SetTimeSource(nullptr);
    // The text file is left alone.
    ASSERT_EQ(int(Brushes().size()), neet::kPresetBrushCount + 4);
    EXPECT_EQ(Brushes()[1].name, L"leaf");
    EXPECT_EQ(Brushes()[2].name, L"sheet");
    // This name comes from inside the file; a name taken from the path would be "drop".
    EXPECT_EQ(Brushes()[3].name, L"Dropped");
    EXPECT_EQ(Brushes()[4].name, L"dots");
    EXPECT_EQ(Brushes()[4].kind, neet::kBrushScript);
    // The last good file is current, so the failing script moved neither the count nor the
    // selection.
    EXPECT_EQ(List()->currentIndex(), 4);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Script Error\n\n"));
    EXPECT_TRUE(script->texts[0].contains("no dots today"));
}

TEST_F(BrushLibraryCommandsTest, HelpRestoresTheDefaultBrushesOnYesOnly) {
    List()->removeCurrentBrush();
    List()->removeCurrentBrush();
    // The eraser list is cut down as well, to show that one Yes restores both lists.
    List()->brushes(WidgetBrushList::kModeEraser).resize(2);
    // Any entry but the first, so that the return to 0 at the end can be seen.
    List()->setCurrentIndex(5);
    // The Help menu as it opens offers the entry.
    QMetaObject::invokeMethod(window->form()->menu_Help, "aboutToShow");
    ASSERT_TRUE(window->form()->action_HelpRestoreBrushBV->isEnabled());
    script->button(QMessageBox::No);
    Trigger(window->form()->action_HelpRestoreBrushBV);
    // After No the two removed brushes are still missing.
    EXPECT_EQ(int(Brushes().size()), neet::kPresetBrushCount - 2);
    script->button(QMessageBox::Yes);
    Trigger(window->form()->action_HelpRestoreBrushBV);
    EXPECT_EQ(script->texts, QStringList({"Are you sure you want to initialize the brush?",
                                          "Are you sure you want to initialize the brush?"}));
    EXPECT_EQ(int(Brushes().size()), neet::kPresetBrushCount);
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeEraser).size()),
              WidgetBrushList::kDefaultEraserCount);
    EXPECT_EQ(List()->currentIndex(), 0);
    // The character after "<Brush" must be a space, ">" or "/", so a longer tag such as
    // "<Brushes>" is not counted.
    EXPECT_EQ(SavedList().count(QRegularExpression("<Brush[\\s>/]")), neet::kPresetBrushCount);
}

}  // namespace brush_library_commands_test
