// The window's file dialogs through an installed chooser: the folders Open and Save As start in
// and remember, the filters they offer and the names they suggest, and Cancel doing nothing.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "base/io/folder.h"
#include "engine/document/document.h"
#include "formats/mdp/mdp_file.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/file_dialogs.h"

namespace file_dialogs_window_test {
namespace {

using documents_test::DocumentWindowTest;

struct TAsked {
    QString kind;  // "open" or "save"
    QString caption;
    QString start;
    QString filter;

    // One text to compare and print.
    std::string all() const {
        return (kind + "|" + caption + "|" + start + "|" + filter).toStdString();
    }
};

// Answers each dialog with the next queued path (empty: cancelled) and keeps what it was asked.
class ScriptedChooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString& caption, const QString& folder,
                     const QString& filter) override {
        asked.push_back({"open", caption, folder, filter});
        return next();
    }
    QString saveFile(QWidget*, const QString& caption, const QString& start, const QString& filter,
                     QString* selectedFilter) override {
        asked.push_back({"save", caption, start, filter});
        if (selectedFilter) *selectedFilter = endedOn;
        return next();
    }

    QStringList answers;
    QString endedOn = "Brelvane (*.mdp)";
    std::vector<TAsked> asked;

private:
    QString next() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};

const QString kOpenFilter =
    "Images (*.mdp *.png *.jpg *.jpeg *.jpe *.bmp *.gif *.psd);;Brelvane (*.mdp);;PNG (*.png);;"
    "JPEG (*.jpg *.jpeg *.jpe);;Bitmap (*.bmp);;GIF (*.gif);;PSD (*.psd)";
const QString kSaveFilter =
    "Brelvane (*.mdp);;PNG (*.png);;JPEG (*.jpg);;Bitmap (*.bmp);;PSD (*.psd)";

class FileDialogsWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
        QSettings* config = window->config();
        for (const char* key : {"main/openFolder", "main/saveFolder"}) config->remove(key);
        desktop = QString::fromStdWString(neet::GetDesktopFolder());
    }
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    ScriptedChooser chooser;
    QString desktop;
};

TEST_F(FileDialogsWindowTest, SaveAsStartsInTheSaveFolderThenSuggestsTheFileWithoutItsSuffix) {
    WidgetCanvas* canvas = NewDocument(48, 32, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(4, 4), QPointF(40, 20), 10);
    MainWindowForm& form = *window->form();

    // Nothing remembered: the desktop. Cancel writes nothing and remembers nothing.
    Trigger(form.action_FileSaveAs);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].all(),
              TAsked({"save", "Save Image", desktop + "/Untitled", kSaveFilter}).all());
    EXPECT_FALSE(window->config()->contains("main/saveFolder"));
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");

    // An empty key counts as none.
    window->config()->setValue("main/saveFolder", QString());
    Trigger(form.action_FileSaveAs);
    EXPECT_EQ(chooser.asked.back().start, desktop + "/Untitled");

    // A name typed without a suffix takes the filter's; the folder is remembered.
    const QString sub = TempPath("my.files");
    ASSERT_TRUE(QDir().mkpath(sub));
    chooser.answers << sub + "/cat";
    Trigger(form.action_FileSaveAs);
    const QString saved = QDir::toNativeSeparators(sub + "/cat.mdp");
    EXPECT_TRUE(neet::IsValidMDP(saved.toStdWString()));
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), saved);
    EXPECT_EQ(window->saveFolder(), sub);

    // The next Save As suggests the file without its suffix; a dated save starts in the folder.
    Trigger(form.action_FileSaveAs);
    EXPECT_EQ(chooser.asked.back().start, sub + "/cat");
    Trigger(form.action_FileSaveAsDate);
    // The save folder holds a dot, so the dated name is cut there as the dialog always cuts.
    EXPECT_EQ(chooser.asked.back().all(),
              TAsked({"save", "Save Image", TempPath("my"), kSaveFilter}).all());

    window->setSaveFolder(folder);
    Trigger(form.action_FileSaveAsDate);
    EXPECT_TRUE(chooser.asked.back().start.contains(QRegularExpression(
        "^" + QRegularExpression::escape(folder) + "/\\d{4}-\\d{2}-\\d{2}_\\d{6}$")))
        << chooser.asked.back().start.toStdString();
    EXPECT_EQ(script->unanswered, 0);
}

// Points the home folder (and the user-folders file under it) at a folder of the test while
// alive.
class CHomeScope {
public:
    explicit CHomeScope(const QString& home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"})
            saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
        qunsetenv("XDG_DESKTOP_DIR");
    }
    ~CHomeScope() {
        for (const TSaved& s : saved) {
            if (s.had)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct TSaved {
        const char* name;
        bool had;
        QByteArray value;
    };
    std::vector<TSaved> saved;
};

// Many Linux homes have no desktop folder. The save and export dialogs then start in the home
// folder, with the document's name in the name box, not the missing folder's name; once the
// desktop folder exists they start there.
TEST_F(FileDialogsWindowTest, SaveAndExportStartInTheHomeFolderWithoutADesktopFolder) {
    const QString home = TempPath("home");
    ASSERT_TRUE(QDir().mkpath(home));
    CHomeScope scope(home);
    WidgetCanvas* canvas = NewDocument(48, 32, 72);
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& form = *window->form();

    ASSERT_TRUE(ClickMenuEntry(form.menu_File, form.action_FileSaveAs));
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked.back().start, home + "/Untitled");
    ASSERT_TRUE(ClickMenuEntry(form.menu_FileExportImage, form.action_FileExportBase64));
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked.back().start, home + "/Untitled");

    ASSERT_TRUE(QDir().mkpath(home + "/Desktop"));
    ASSERT_TRUE(ClickMenuEntry(form.menu_File, form.action_FileSaveAs));
    EXPECT_EQ(chooser.asked.back().start, home + "/Desktop/Untitled");
    ASSERT_TRUE(ClickMenuEntry(form.menu_FileExportImage, form.action_FileExportBase64));
    EXPECT_EQ(chooser.asked.back().start, home + "/Desktop/Untitled");
    EXPECT_TRUE(QDir(home).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(FileDialogsWindowTest, OpenStartsOnTheDesktopThenInTheFolderOfTheLastFileOpened) {
    WidgetCanvas* canvas = NewDocument(48, 32, 72);
    ASSERT_NE(canvas, nullptr);
    const QString path = TempPath("open-me.mdp");
    ASSERT_TRUE(canvas->saveToFile(path, true, false));
    CloseAll();
    AppState::instance()->clearRecentLists();
    MainWindowForm& form = *window->form();

    // Cancelled: nothing opens, nothing is remembered.
    Trigger(form.action_FileOpen);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].all(), TAsked({"open", "Open Image", desktop, kOpenFilter}).all());
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_FALSE(window->config()->contains("main/openFolder"));

    chooser.answers << path;
    Trigger(form.action_FileOpen);
    ASSERT_EQ(window->canvasList().size(), 1u);
    EXPECT_EQ(window->openFolder(), QFileInfo(path).absolutePath());
    EXPECT_EQ(AppState::instance()->recentFolders().value(0), QFileInfo(path).absolutePath());
    CloseAll();

    Trigger(form.action_FileOpen);
    EXPECT_EQ(chooser.asked.back().start, QFileInfo(path).absolutePath());
    // A recent folder's entry starts there whatever the open folder is.
    window->setOpenFolder(desktop);
    window->onFileMRUFolder0();
    EXPECT_EQ(chooser.asked.back().all(),
              TAsked({"open", "Open Image", QFileInfo(path).absolutePath(), kOpenFilter}).all());
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace
}  // namespace file_dialogs_window_test
