// The stores end to end against a local HTTPS service: Brush > Add a Brush from the Brush Store
// and File > Create New from Template load their page from the service, the page's script calls
// dialogStore, and the brush lands in the list or the template opens as an untitled document
// while the dialog is still open. The search reaches the service as typed.
#include <gtest/gtest.h>

#if BRELVANE_HAVE_WEBKIT

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>

#include "app/form/main_window_form.h"
#include "engine/document/document.h"
#include "formats/brush/brush_file.h"
#include "net/service/http_client.h"
#include "net/service/keshel_net.h"
#include "tests/app/documents/documents_support.h"
#include "tests/net/service/https_test_server.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/dialogs/online/web_dialogs.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace store_server_window_test {
namespace {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;
using net_test::CTestHttpsServer;

// Fixture that puts a local HTTPS service behind the program's service address. SetUp starts the
// server and points the program at it, Serve fixes what it answers, and a test then opens the
// store and reads the recorded requests back.
class StoreServerTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        net_test::WaitUntil([this] { return window->startupTimer() == 0; });
        ASSERT_TRUE(net_test::Certificates().ok);
        // GoogleTest builds a new fixture object for each test, so a static flag is what limits
        // the registration of the test authority to once per process.
        static bool trusted = false;
        if (!trusted) neet::HttpClient::TrustForTests({net_test::Certificates().authority});
        trusted = true;
        ASSERT_TRUE(server.start());
        // The address is known only once the server has started, so this has to follow start(). It
        // changes the environment of the whole process, which is why TearDown removes it.
        qputenv("BRELVANE_SERVICE_PRIMARY", server.hostPort().toUtf8());
        OnlinePages().openUrl = [](const QUrl&) { return true; };
    }
    // The base class is torn down first, while the address and the openUrl stub still hold;
    // assigning a fresh TOnlinePages then drops the stub.
    void TearDown() override {
        DocumentWindowTest::TearDown();
        qunsetenv("BRELVANE_SERVICE_PRIMARY");
        OnlinePages() = TOnlinePages();
    }
    // The store page calls the slot with the id; downloads answer with the file.
    void Serve(const QByteArray& call, const QByteArray& file, const QByteArray& name) {
        // The handler outlives this call, so it captures by value: the arguments may be
        // temporaries, such as the result of FileBytes.
        server.setHandler([=](const net_test::TRequest& r, QSslSocket* s) {
            if (r.target.startsWith("/bv_material/")) {
                CTestHttpsServer::Respond(s, 200,
                                          "<html><body><script>" + call + "</script></body></html>",
                                          {{"Content-Type", "text/html"}});
            } else if (r.target.startsWith("/bv_request?")) {
                // The file name sent here matters to the brush test: "Store Pen.mdb" has to arrive
                // in the list as "Store Pen".
                CTestHttpsServer::Respond(
                    s, 200, file,
                    {{"Content-Disposition", "attachment; filename=\"" + name + "\""}});
            } else {
                CTestHttpsServer::Respond(s, 404, "no");
            }
        });
    }
    WidgetBrushList* List() { return window->brushPanel()->list(); }

    CTestHttpsServer server;
};

// A file that cannot be opened gives an empty array, which the service would then send as an empty
// download.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(StoreServerTest, AStorePagesBrushArrivesWhileTheStoreIsOpen) {
    const QString mdb = TempPath("store.mdb");
    neet::CBrushInfo source = List()->brushes(WidgetBrushList::kModeBrush)[4];
    ASSERT_TRUE(neet::ExportBrushMDB(mdb.toStdWString(), source, {}));
    Serve("dialogStore.brush_dl(42);", FileBytes(mdb), "Store Pen.mdb");
    const size_t before = List()->brushes(WidgetBrushList::kModeBrush).size();
    bool seen = false;
    // The step runs while ClickMenuEntry below is still inside the dialog, so capturing locals by
    // reference holds. An ASSERT in it leaves only the lambda, and seen then stays false.
    script->push([&](QWidget* modal) {
        auto* store = qobject_cast<DialogBrushStore*>(modal);
        ASSERT_NE(store, nullptr);
        net_test::WaitUntil(
            [&] { return List()->brushes(WidgetBrushList::kModeBrush).size() > before; });
        seen = store->isVisible();
        // A search reaches the service as typed.
        QTest::keyClicks(store->searchBar()->edit(), "a&b #c+d");
        QTest::mouseClick(store->searchBar()->searchButton(), Qt::LeftButton);
        // The first load of the page counts as one request, so the search is the second. Waiting
        // for it before reject() makes sure it went out while the dialog was open.
        net_test::WaitUntil([&] { return server.count("/bv_material/") >= 2; });
        store->reject();
    });
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Brush, window->form()->action_BrushStore));
    Settle();
    EXPECT_TRUE(seen);
    EXPECT_EQ(script->remaining(), 0);
    const auto& brushes = List()->brushes(WidgetBrushList::kModeBrush);
    ASSERT_EQ(brushes.size(), before + 1);
    bool named = false;
    for (const neet::CBrushInfo& b : brushes) named = named || b.name == L"Store Pen";
    EXPECT_TRUE(named);
    // The page request, then the download of the page's id, then the search.
    std::vector<QByteArray> targets;
    for (const net_test::TRequest& r : server.requests()) targets.push_back(r.target);
    ASSERT_GE(targets.size(), 3u);
    EXPECT_TRUE(targets[0].startsWith("/bv_material/?mode=brush&lang=en&"));
    EXPECT_FALSE(targets[0].contains("search="));
    EXPECT_TRUE(targets[1].contains("kind=brush&id=42&"));
    // A request target has only path and query, so a dummy host completes the URL; it is never
    // contacted. Sent unescaped, the typed text would come back as "a", because & starts a new
    // parameter and # a fragment.
    const QUrlQuery search(QUrl("https://x" + QString::fromLatin1(targets[2])));
    EXPECT_EQ(search.queryItemValue("search", QUrl::FullyDecoded), QStringLiteral("a&b #c+d"));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(StoreServerTest, AStorePagesTemplateOpensUntitledWhileTheStoreIsOpen) {
    QImage picture(24, 16, QImage::Format_ARGB32);
    picture.fill(0xFF3366CCu);
    const QString png = TempPath("t.png");
    ASSERT_TRUE(picture.save(png));
    Serve("dialogStore.template_dl(7);", FileBytes(png), "Page.png");
    bool seen = false;
    script->push([&](QWidget* modal) {
        auto* store = qobject_cast<DialogNewTemplate*>(modal);
        ASSERT_NE(store, nullptr);
        net_test::WaitUntil([&] { return !window->canvasList().empty(); });
        seen = store->isVisible();
        store->reject();
    });
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileNewTemplate));
    Settle();
    EXPECT_TRUE(seen);
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* canvas = window->canvasList().front();
    // The picture is 24 by 16, so a mix-up of width and height would show here.
    EXPECT_EQ(canvas->engine()->GetWidth(), 24);
    EXPECT_TRUE(HistorySteps(canvas).empty());
    // The size is tested first, so requests()[1] is read only when a second request exists.
    EXPECT_TRUE(server.requests().size() >= 2 &&
                server.requests()[1].target.contains("kind=template&id=7&"));
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace store_server_window_test

#endif
