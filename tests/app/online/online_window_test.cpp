// The window's online commands on the real main window, offscreen: the brush panel's store
// button opens the brush store, Help > Staff the credits page whose links reach the browser hook;
// without a service address the commands say so; and with one, the start-up page shows once, before
// the pen question.
#include <gtest/gtest.h>

#if BRELVANE_HAVE_WEBKIT

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebPage>
#include <QWebView>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "net/service/keshel_net.h"
#include "net/service/service_access.h"
#include "net/service/service_endpoints.h"
#include "tests/app/documents/documents_support.h"
#include "tests/net/service/https_test_server.h"
#include "tests/ui/dialogs/online/page_fixture.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/dialogs/online/web_dialogs.h"
#include "ui/dialogs/prefs/dialog_pen.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_bottom.h"

namespace online_window_test {
namespace {

using documents_test::DocumentWindowTest;
using documents_test::ModalScript;

const char* const kHostsVariable = "BRELVANE_SERVICE_PRIMARY";

// Nothing listens on the port, so the pages' own loads fail at once; the tests serve their pages
// into the views.
void SetService(bool on) {
    if (on)
        qputenv(kHostsVariable, "127.0.0.1:" + QByteArray::number(page_fixture::UnusedPort()));
    else
        qunsetenv(kHostsVariable);
}

class OnlineWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The start-up steps ran without a service, so no start-up page is waiting.
        net_test::WaitUntil([this] { return window->startupTimer() == 0; });
        OnlinePages().openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        SetService(true);
    }
    void TearDown() override {
        SetService(false);
        OnlinePages() = TOnlinePages();
        DocumentWindowTest::TearDown();
    }

    // Runs the action; the page dialog of type D that opens is handed to body, then closed.
    template <class D>
    void WithPage(const std::function<void()>& open, const std::function<void(D*)>& body) {
        bool seen = false;
        script->push([&](QWidget* modal) {
            auto* dialog = qobject_cast<D*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another window opened";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            seen = true;
            body(dialog);
            EXPECT_TRUE(dialog->isVisible());
            dialog->reject();
        });
        open();
        Settle();
        EXPECT_TRUE(seen);
        EXPECT_EQ(script->remaining(), 0);
    }

    std::vector<QUrl> opened;
};

}  // namespace

TEST_F(OnlineWindowTest, TheBrushPanelsStoreButtonOpensTheSameStore) {
    bool opened = false;
    WithPage<DialogBrushStore>(
        [&] { window->brushPanel()->bottom()->onAddStore(); },
        [&](DialogBrushStore* store) { opened = store->searchBar() != nullptr; });
    EXPECT_TRUE(opened);
}

TEST_F(OnlineWindowTest, TheStaffPageSendsItsLinksToTheBrowser) {
    WithPage<DialogStaff>(
        [&] {
            ASSERT_TRUE(
                ClickMenuEntry(window->form()->menu_Help, window->form()->action_HelpStaff));
        },
        [&](DialogStaff* staff) {
            EXPECT_EQ(staff->parentWidget(), window.get());
            staff->resize(500, 500);
            page_fixture::ShowServedPage(
                staff->view(),
                "<body style='margin:0'><a id='l' href='https://outside.example/x'>x</a></body>",
                "bv_page");
            const QVariantList r =
                page_fixture::Evaluate(staff->view(),
                                       "(function(){var r=document.getElementById('l')."
                                       "getBoundingClientRect();return [r.left,r.top,r.width,"
                                       "r.height];})()")
                    .toList();
            ASSERT_EQ(r.size(), 4);
            QTest::mouseClick(staff->view(), Qt::LeftButton, {},
                              QPoint(int(r[0].toDouble() + r[2].toDouble() / 2),
                                     int(r[1].toDouble() + r[3].toDouble() / 2)));
            net_test::WaitUntil([&] { return !opened.empty(); });
        });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://outside.example/x"));
}

// Pages and the client's downloads share the program's one manager and its one policy: another
// origin is refused to the page, and nothing a page loads reaches the client's dispatcher.
TEST_F(OnlineWindowTest, ThePagesLoadThroughTheClientsOneManager) {
    int dispatched = 0;
    QObject context;  // the connection goes with the test's locals
    QObject::connect(&window->serviceClient(), &neet::KeshelNet::replyDispatched, &context,
                     [&] { ++dispatched; });
    WithPage<DialogStaff>(
        [&] {
            ASSERT_TRUE(
                ClickMenuEntry(window->form()->menu_Help, window->form()->action_HelpStaff));
        },
        [&](DialogStaff* staff) {
            QNetworkAccessManager* shared = window->serviceClient().client().manager();
            ASSERT_NE(shared, nullptr);
            EXPECT_EQ(staff->view()->page()->networkAccessManager(), shared);
            auto* access = qobject_cast<neet::ServiceAccess*>(shared);
            ASSERT_NE(access, nullptr);
            const int before = access->refusedCount();
            page_fixture::ShowServedPage(
                staff->view(),
                "<script>window.done = 0;</script>"
                "<img onerror='done++' onload='done++' src='https://127.0.0.2:2/a.png'>"
                "<img onerror='done++' onload='done++' src='https://127.0.0.1:2/b.png'>",
                "bv_page");
            net_test::WaitUntil(
                [&] { return page_fixture::Evaluate(staff->view(), "window.done").toInt() >= 2; });
            EXPECT_EQ(access->refusedCount(), before + 2);
        });
    EXPECT_EQ(dispatched, 0);
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());
}

TEST_F(OnlineWindowTest, WithoutAServiceAddressTheCommandsSaySo) {
    SetService(false);
    for (QAction* action :
         {window->form()->action_BrushStore, window->form()->action_FileNewTemplate,
          window->form()->action_HelpStaff}) {
        script->button(QMessageBox::Ok);
        Trigger(action);
    }
    ASSERT_EQ(script->texts.size(), 3);
    for (const QString& text : script->texts) EXPECT_EQ(text, neet::ServiceNotConfiguredText());
    EXPECT_EQ(script->remaining(), 0);
}

// A window of its own: the start-up steps are what is tested.
TEST(OnlineStartPage, ShowsOnceBeforeThePenQuestionWhenAServiceIsSet) {
    const QString config = dataFolderLocation() + "/Config.ini";
    QSettings(config, QSettings::IniFormat).remove("env/tabletAPI3");
    SetService(true);
    page_fixture::TRecorder recorder;
    QStringList order;
    ModalScript script;
    script.push([&](QWidget* modal) {
        order << modal->metaObject()->className();
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
    script.push([&](QWidget* modal) {
        order << modal->metaObject()->className();
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
    {
        MainWindow window;
        OnlinePages().openUrl = [](const QUrl&) { return true; };
        window.resize(800, 600);
        window.show();
        net_test::WaitUntil([&] { return window.startupTimer() == 0 && order.size() >= 2; });
        window.close();
    }
    SetService(false);
    OnlinePages() = TOnlinePages();
    EXPECT_EQ(order, QStringList({"DialogAd", "DialogTabletAPI"}));
    EXPECT_EQ(script.unanswered, 0);
}

}  // namespace online_window_test

#endif
