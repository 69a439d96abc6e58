// Choosing the interface language as a user does, through the Help > Language menu: a new choice
// shows the notice, closes the window and is the language of the next start, Qt's own buttons
// included; the language in use does nothing; a damaged stored choice starts in English.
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
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "tests/ui/window_active.h"
#include "text/language/ui_language.h"
#include "text/messages/tool_text.h"

namespace language_choice_test {

QString LanguagePath() {
    MainWindow probe;
    return probe.languagePath();
}

void StoreIndex(const QByteArray& value) {
    QFile file(LanguagePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[language]\nindex=" + value + "\n");
}

// Opens the Language menu under the window and clicks the entry. A message box the click opens
// is answered with OK once the event loop runs inside it; its text is returned ("" for none).
QString ClickLanguage(MainWindow& window, QAction* entry) {
    window.updateHelpMenu();
    QMenu* menu = window.form()->menu_HelpLanguage;
    EXPECT_TRUE(menu->isEnabled());
    menu->popup(window.mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->actions().contains(entry));
    QString shown;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        answered = true;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    while (!answered) QCoreApplication::processEvents();
    return shown;
}

QString CancelButtonText() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
}

class LanguageChoice : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { StoreIndex("1"); }
};

TEST_F(LanguageChoice, GermanFromTheMenuClosesAndIsTheNextStartsLanguage) {
    StoreIndex("1");
    {
        auto window = std::make_unique<MainWindow>();
        ASSERT_TRUE(test_window::Activate(window.get()));
        EXPECT_EQ(CancelButtonText(), "Cancel");
        const QString shown = ClickLanguage(*window, window->form()->action_HelpGerman);
        // The notice speaks the running language: English until the next start.
        EXPECT_EQ(shown, uiTextTool(kToolTextLanguageRestart));
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(UILanguage::instance()->isDe());
    }
    EXPECT_EQ(QSettings(LanguagePath(), QSettings::IniFormat).value("language/index").toInt(), 8);

    MainWindow next;
    EXPECT_EQ(next.languageIndex(), 8);
    EXPECT_EQ(UILanguage::instance()->languageId(), kLangGerman);
    EXPECT_TRUE(UILanguage::instance()->isDe());
    EXPECT_EQ(UILanguage::instance()->code(), "de");
    // Qt's own catalogue came with it.
    EXPECT_EQ(CancelButtonText(), "Abbrechen");
    next.updateHelpMenu();
    EXPECT_TRUE(next.form()->action_HelpGerman->isChecked());
    EXPECT_FALSE(next.form()->action_HelpEnglish->isChecked());
}

TEST_F(LanguageChoice, TheLanguageInUseDoesNothing) {
    StoreIndex("8");
    MainWindow window;
    ASSERT_TRUE(test_window::Activate(&window));
    ASSERT_TRUE(UILanguage::instance()->isDe());
    EXPECT_EQ(ClickLanguage(window, window.form()->action_HelpGerman), "");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.languageIndex(), 8);
    EXPECT_EQ(window.settingsWriteCount(), 0);
    EXPECT_EQ(QSettings(LanguagePath(), QSettings::IniFormat).value("language/index").toInt(), 8);
}

TEST_F(LanguageChoice, ADamagedStoredChoiceStartsInEnglish) {
    for (const QByteArray& stored : {QByteArray("garbage"), QByteArray("8x"), QByteArray("1e3"),
                                     QByteArray("99"), QByteArray("-1"), QByteArray("14")}) {
        SCOPED_TRACE(stored.toStdString());
        StoreIndex(stored);
        MainWindow window;
        EXPECT_EQ(UILanguage::instance()->languageId(), kLangEnglish);
        EXPECT_TRUE(UILanguage::instance()->translate());
        EXPECT_EQ(UILanguage::instance()->code(), "en");
        EXPECT_EQ(window.form()->menu_File->title(), "&File");
        EXPECT_EQ(CancelButtonText(), "Cancel");
    }
}

}  // namespace language_choice_test
