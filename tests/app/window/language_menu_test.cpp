// Help > Language and the stored "language/index" across starts: a new choice closes the window
// and applies at the next start, and a stored index that is garbage or out of range starts in
// English. A close is final for the process, so these tests have a program of their own.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <memory>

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
        // The menus keep their English form texts.
        EXPECT_FALSE(window.menuBar()->actions().isEmpty());
        EXPECT_EQ(window.menuBar()->actions().first()->text().remove('&'), "File");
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

}  // namespace language_menu_test
