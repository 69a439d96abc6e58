// Help > Language and the stored "language/index" across starts: a new choice closes the window
// and applies at the next start, and a stored index that is garbage or out of range starts in
// English. A close is final for the process, so these tests have a program of their own.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <map>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "text/language/ui_language.h"
#include "text/messages/tool_text.h"

namespace language_menu_test {

void writeLanguageIndex(const QString& path, const QByteArray& value) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[language]\nindex=" + value + "\n");
}

// The tests run in the C locale, whose language has no texts: the automatic choice is English.
TEST(HelpLanguage, StoredIndexAtStart) {
    QLocale::setDefault(QLocale::c());
    const struct {
        QByteArray stored;
        int index;
        int id;
        bool translate;
    } cases[] = {
        {"abc", 0, 0, true}, {"99", 99, 0, true},  {"-1", -1, 0, true}, {"1", 1, 0, false},
        {"3", 3, 2, true},   {"13", 13, 12, true}, {"", 0, 0, true},
    };
    for (const auto& c : cases) {
        QString path;
        {
            MainWindow probe;
            path = probe.languagePath();
        }
        writeLanguageIndex(path, c.stored);
        MainWindow window;
        EXPECT_EQ(window.languageIndex(), c.index) << c.stored.toStdString();
        EXPECT_EQ(UILanguage::instance()->languageId(), c.id) << c.stored.toStdString();
        EXPECT_EQ(UILanguage::instance()->translate(), c.translate) << c.stored.toStdString();
        // English keeps the form's texts; any other language takes the tables' wording.
        EXPECT_FALSE(window.menuBar()->actions().isEmpty());
        EXPECT_EQ(window.menuBar()->actions().first()->text(), c.id == 0 ? "&File" : "File(&F)");
    }
}

TEST(HelpLanguage, NewChoiceShowsTheNoticeStoresAndCloses) {
    auto window = std::make_unique<MainWindow>();
    const QString path = window->languagePath();
    window->show();
    const int before = UILanguage::instance()->languageId();
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->text();
        box->accept();
    });
    window->onHelpLangIndex(8);
    EXPECT_EQ(shown, uiTextTool(kToolTextLanguageRestart));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(window->languageIndex(), 8);
    EXPECT_EQ(window->settingsWriteCount(), 1);
    EXPECT_FALSE(window->isVisible());
    // The running program keeps its language.
    EXPECT_EQ(UILanguage::instance()->languageId(), before);
    window.reset();
    QSettings stored(path, QSettings::IniFormat);
    EXPECT_EQ(stored.value("language/index").toInt(), 8);
}

// Polish has no texts of its own: the menus take the tables' English wording, and the entries
// that the tables leave alone keep the form's texts.
TEST(HelpLanguage, MenuTextsComeFromTheTablesOutsideEnglish) {
    QLocale::setDefault(QLocale::c());
    QString path;
    std::map<QString, QString> english;
    {
        MainWindow probe;
        path = probe.languagePath();
    }
    // English runs no text step and keeps the form's texts.
    writeLanguageIndex(path, "1");
    {
        MainWindow form;
        EXPECT_EQ(form.translateMenuMilliseconds(), 0);
        for (QAction* a : form.findChildren<QAction*>()) english[a->objectName()] = a->text();
        for (QMenu* m : form.findChildren<QMenu*>()) english[m->objectName()] = m->title();
    }
    writeLanguageIndex(path, "13");
    MainWindow window;
    ASSERT_EQ(UILanguage::instance()->languageId(), 12);
    const MainWindowForm& form = *window.form();
    const struct {
        QString text;
        const char* expected;
    } cases[] = {
        {form.menu_Color->title(), "Color(&C)"},
        {form.menu_File->title(), "File(&F)"},
        {form.action_FileSave->text(), "Save(&S)"},
        {form.action_BrushAddGroup->text(), "Add Brush Group..."},
        {form.action_BrushAdd->text(), "Add Brush..."},
        {form.action_BrushDuplicate->text(), "Duplicate Brush"},
        {form.action_BrushSizeEdit->text(), "Edit Brush Size..."},
        {form.menu_Brush->title(), "Brush"},
        {form.action_LayerProtectAlpha->text(), "Protect Alpha"},
        {form.action_LayerPropDialog->text(), "Show Property Dialog..."},
        {form.action_HelpConfig->text(), "Open Config Folder(&C)..."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
    for (QObject* kept : std::initializer_list<QObject*>{
             form.menu_Help, form.menu_HelpDebug, form.menu_HelpLanguage, form.action_HelpAbout,
             form.action_HelpQt, form.action_HelpStrokeLog, form.action_LayerAddPen,
             form.action_FilterMedian, form.action_ViewRulerCm, form.action_AnimeTimeline,
             form.action_WindowP1, form.action_HelpJapanese, form.action_File0}) {
        const QString now = qobject_cast<QMenu*>(kept) ? qobject_cast<QMenu*>(kept)->title()
                                                       : qobject_cast<QAction*>(kept)->text();
        EXPECT_EQ(now, english[kept->objectName()]) << kept->objectName().toStdString();
    }
    EXPECT_GE(window.translateMenuMilliseconds(), 0);
    writeLanguageIndex(path, "1");
}

}  // namespace language_menu_test
