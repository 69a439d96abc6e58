// Help menu entries through the opened menus of the real window: Initialize Data > Restore
// Gradients asked and answered both ways, Official Website handing the build's home page to the
// desktop (and saying so when there is none or it is no web address), and the 16-bit channel
// switch that new documents follow.
#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/gradient.h"
#include "net/service/service_endpoints.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/default_gradients.h"

namespace help_menu_window_test {

neet::CMangaSettings& Settings() {
    return *neet::CMangaManager::Instance().GetSettings();
}

class HelpMenuTest : public documents_test::DocumentWindowTest {
protected:
    void TearDown() override {
        Settings().deepColor = 0;
        qunsetenv("BRELVANE_HOME_PAGE");
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        DocumentWindowTest::TearDown();
    }
    // Opens Help as a user does, then its sub-menu, and clicks the entry; false when either the
    // sub-menu or the entry is not there to click.
    bool ClickHelpSubmenuEntry(QMenu* sub, QAction* entry) {
        QMenu* help = window->form()->menu_Help;
        help->popup(window->mapToGlobal(QPoint(20, 20)));
        QAction* opener = sub->menuAction();
        const bool open = help->isVisible() && help->actions().contains(opener) &&
                          opener->isVisible() && opener->isEnabled();
        bool reachable = false;
        if (open) {
            sub->popup(help->mapToGlobal(help->actionGeometry(opener).topRight()));
            reachable = sub->isVisible() && entry->isVisible() && entry->isEnabled() &&
                        sub->actions().contains(entry);
            if (reachable)
                QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier,
                                  sub->actionGeometry(entry).center());
            else
                sub->close();
        }
        help->close();
        Settle();
        return reachable;
    }
    bool ClickHelpEntry(QAction* entry) { return ClickMenuEntry(window->form()->menu_Help, entry); }
    // Every address the desktop is asked to open in these schemes reaches the catcher's
    // anchorClicked signal instead of a browser.
    static void CatchOpenedUrls(QTextBrowser& catcher) {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "anchorClicked");
    }
};

TEST_F(HelpMenuTest, RestoreGradientsIsReachedThroughInitializeDataAndAsksFirst) {
    MainWindowForm& form = *window->form();
    std::vector<neet::CGradient>& list = window->gradients();
    list.assign(3, neet::CGradient::MakeDefault(L"mine"));
    script->button(QMessageBox::Cancel);
    ASSERT_TRUE(ClickHelpSubmenuEntry(form.menu_HelpInitData, form.action_HelpRestoreGrads));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, L"mine");

    script->button(QMessageBox::Ok);
    ASSERT_TRUE(ClickHelpSubmenuEntry(form.menu_HelpInitData, form.action_HelpRestoreGrads));
    ASSERT_EQ(list.size(), size_t(kBuiltinGradientCount));
    EXPECT_EQ(list[0].name, L"Fore Color -> BG Color");
    EXPECT_EQ(script->texts, QStringList({"Are you sure you want to initialize the gradients?",
                                          "Are you sure you want to initialize the gradients?"}));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(HelpMenuTest, OfficialWebsiteOpensTheBuildsHomePageOrSaysWhyNot) {
    QTextBrowser catcher;
    QStringList opened;
    QObject::connect(&catcher, &QTextBrowser::anchorClicked,
                     [&opened](const QUrl& url) { opened << url.toString(); });
    CatchOpenedUrls(catcher);
    struct Case {
        const char* address;
        const char* opens;  // null: a message instead
        QString message;
    };
    const Case cases[] = {
        {"https://brelvane.example/home/", "https://brelvane.example/home/", QString()},
        {"  http://brelvane.example  ", "http://brelvane.example", QString()},
        {"", nullptr, neet::HomePageNotSetText()},
        {"file:///etc/passwd", nullptr, neet::HomePageInvalidText("file:///etc/passwd")},
        {"brelvane home", nullptr, neet::HomePageInvalidText("brelvane home")},
        {"https://", nullptr, neet::HomePageInvalidText("https://")},
    };
    for (const Case& c : cases) {
        qputenv("BRELVANE_HOME_PAGE", c.address);
        opened.clear();
        script->texts.clear();
        if (!c.opens) script->button(QMessageBox::Ok);
        ASSERT_TRUE(ClickHelpEntry(window->form()->action_HelpOfficial)) << c.address;
        EXPECT_EQ(opened, c.opens ? QStringList(c.opens) : QStringList()) << c.address;
        EXPECT_EQ(script->texts, c.opens ? QStringList() : QStringList(c.message)) << c.address;
        EXPECT_EQ(script->remaining(), 0) << c.address;
    }
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_FALSE(neet::HomePageNotSetText().isEmpty());
}

TEST_F(HelpMenuTest, SixteenBitChannelSwitchIsCheckedByItsSettingAndNewDocumentsFollowIt) {
    MainWindowForm& form = *window->form();
    window->showDebugWindow();  // the Debug sub-menu shows while the debug window exists
    Settings().deepColor = 0;
    struct Step {
        int deepAfter;
        int colourKind;
    };
    const Step steps[] = {{1, neet::kLayer64bpp}, {0, neet::kLayer32bpp}};
    for (const Step& s : steps) {
        ASSERT_TRUE(ClickHelpSubmenuEntry(form.menu_HelpDebug, form.action_HelpDebugChannel16));
        EXPECT_EQ(Settings().deepColor, s.deepAfter);
        // The entry shows the setting at the next opening.
        form.menu_Help->popup(window->mapToGlobal(QPoint(20, 20)));
        EXPECT_EQ(form.action_HelpDebugChannel16->isChecked(), s.deepAfter == 1);
        form.menu_Help->close();
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        ASSERT_NE(canvas, nullptr);
        ASSERT_GE(canvas->engine()->GetLayers()->GetCount(), 1);
        EXPECT_EQ(canvas->engine()->GetLayer(0)->GetKind(), s.colourKind);
        CloseAll();
    }
    // A stored value other than 0 and 1 counts as off and turns on.
    Settings().deepColor = 7;
    form.menu_Help->popup(window->mapToGlobal(QPoint(20, 20)));
    EXPECT_FALSE(form.action_HelpDebugChannel16->isChecked());
    form.menu_Help->close();
    ASSERT_TRUE(ClickHelpSubmenuEntry(form.menu_HelpDebug, form.action_HelpDebugChannel16));
    EXPECT_EQ(Settings().deepColor, 1);
}

}  // namespace help_menu_window_test
