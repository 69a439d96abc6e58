// Help > Language and the stored "language/index" across starts: a new choice closes the window
// and applies at the next start, and a stored index that is garbage or out of range starts in
// English. A close is final for the process, so these tests have a program of their own.
#include <gtest/gtest.h>
#include <QAbstractButton>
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
#include "text/messages/menu_text.h"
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
        const QString file = window.menuBar()->actions().first()->text();
        EXPECT_EQ(file, c.id == 0 ? QString("&File") : uiTextMenuFile(0));
        if (c.id == 2) EXPECT_EQ(file, QString::fromUtf8("文件(&F)"));
        if (c.id == 12) EXPECT_EQ(file, "File(&F)");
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

// The language in use: no notice, no close, nothing stored.
TEST(HelpLanguage, TheLanguageInUseDoesNothing) {
    auto window = std::make_unique<MainWindow>();
    window->show();
    const int index = window->languageIndex();
    ASSERT_GE(index, 0);
    ASSERT_LE(index, 13);
    int boxes = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&boxes] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++boxes;
            modal->close();
        }
    });
    watcher.start(10);
    QAction* const entries[] = {
        window->form()->action_HelpAuto,        window->form()->action_HelpEnglish,
        window->form()->action_HelpJapanese,    window->form()->action_HelpChineseSimp,
        window->form()->action_HelpChineseTrad, window->form()->action_HelpKorean,
        window->form()->action_HelpPortugues,   window->form()->action_HelpSpanish,
        window->form()->action_HelpGerman,      window->form()->action_HelpFrench,
        window->form()->action_HelpRussian,     window->form()->action_HelpHindi,
        window->form()->action_HelpBengali,     window->form()->action_HelpPolish};
    entries[index]->trigger();
    window->onHelpLangIndex(index);
    QApplication::processEvents();
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->languageIndex(), index);
    EXPECT_EQ(window->settingsWriteCount(), 0);
    window->updateHelpMenu();
    for (int i = 0; i < 14; ++i) EXPECT_EQ(entries[i]->isChecked(), i == index) << i;
}

// The configuration choice asks with text 310 while the marker is absent and 311 while it is
// present; Cancel changes nothing, Ok turns the marker over and closes the window.
TEST(HelpConfigChoice, AsksThenTurnsTheMarkerOverAndCloses) {
    const QString marker = AppState::instance()->configChoiceMarker();
    QFile::remove(marker);
    const struct {
        QMessageBox::StandardButton answer;
        bool markerBefore;
        int text;
        bool markerAfter;
        bool closes;
    } cases[] = {
        {QMessageBox::Cancel, false, 310, false, false},
        {QMessageBox::Ok, false, 310, true, true},
        {QMessageBox::Cancel, true, 311, true, false},
        {QMessageBox::Ok, true, 311, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(QFile::exists(marker), c.markerBefore);
        MainWindow window;
        window.show();
        QString shown;
        QTimer::singleShot(0, [&shown, &c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->text();
            box->button(c.answer)->click();
        });
        window.onHelpUseBvConfig();
        EXPECT_EQ(shown, uiTextTool(c.text));
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(QFile::exists(marker), c.markerAfter);
        EXPECT_EQ(window.isVisible(), !c.closes);
    }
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
             form.action_LayerAddVector, form.action_FilterMedian, form.action_ViewRulerCm,
             form.action_AnimeTimeline, form.action_WindowP1, form.action_HelpJapanese,
             form.action_File0}) {
        const QString now = qobject_cast<QMenu*>(kept) ? qobject_cast<QMenu*>(kept)->title()
                                                       : qobject_cast<QAction*>(kept)->text();
        EXPECT_EQ(now, english[kept->objectName()]) << kept->objectName().toStdString();
    }
    EXPECT_GE(window.translateMenuMilliseconds(), 0);
    writeLanguageIndex(path, "1");
}

}  // namespace language_menu_test
