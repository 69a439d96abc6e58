// The online services through the real window against a local HTTPS server: a downloaded brush
// lands after the current entry (a failed one adds nothing and says so), a template opens as
// "Untitled" with an empty history and no recent file, and the canvas goes to the sketch site
// as a PNG that pngcheck judges.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>

#include "app/start/app_state.h"
#include "brush/model/brush_presets.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "formats/brush/brush_file.h"
#include "net/service/keshel_net.h"
#include "net/service/service_endpoints.h"
#include "tests/app/documents/documents_support.h"
#include "tests/net/service/https_test_server.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace service_window_test {

using documents_test::DocumentWindowTest;
using net_test::CTestHttpsServer;

class ServiceWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(net_test::StartTrusted(server));
        // The start-up steps run once, from a timer of the first show; with a service set they
        // would show the start-up page in the middle of a test that shares an early window.
        net_test::WaitUntil([this] { return window->startupTimer() == 0; });
        qputenv("BRELVANE_SERVICE_PRIMARY", server.hostPort().toUtf8());
        qputenv("BRELVANE_SKETCH_HOST", server.hostPort().toUtf8());
        QObject::connect(&window->serviceClient(), &neet::KeshelNet::replyDispatched,
                         [this] { ++dispatched; });
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        qunsetenv("BRELVANE_SERVICE_PRIMARY");
        qunsetenv("BRELVANE_SKETCH_HOST");
    }
    void WaitDispatched(int before) {
        net_test::WaitUntil([&] { return dispatched > before; });
        Settle();
    }
    WidgetBrushList* List() { return window->brushPanel()->list(); }
    std::vector<neet::CBrushInfo>& Brushes() {
        return List()->brushes(WidgetBrushList::kModeBrush);
    }
    void Serve(const QByteArray& body, const QByteArray& name) {
        server.setHandler([body, name](const net_test::TRequest&, QSslSocket* s) {
            CTestHttpsServer::Respond(
                s, 200, body, {{"Content-Disposition", "attachment; filename=\"" + name + "\""}});
        });
    }
    QStringList DownloadsLeft() const {
        return QDir(window->dataFolderPath()).entryList({"__*"}, QDir::Files | QDir::Hidden);
    }

    CTestHttpsServer server;
    int dispatched = 0;
};

TEST_F(ServiceWindowTest, ADownloadedBrushLandsAfterTheCurrentEntry) {
    const QString mdb = TempPath("store.mdb");
    neet::CBrushInfo source = Brushes()[4];
    source.name = L"Carried Name";
    ASSERT_TRUE(neet::ExportBrushMDB(mdb.toStdWString(), source, {}));
    QFile f(mdb);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Serve(f.readAll(), "Ink Pen.mdb");
    List()->setCurrentIndex(2);
    const size_t before = Brushes().size();
    const int n = dispatched;
    ASSERT_NE(window->downloadBrush(77), nullptr);
    EXPECT_EQ(window->serviceClient().pendingRequests().size(), 1u);
    WaitDispatched(n);
    ASSERT_EQ(Brushes().size(), before + 1);
    EXPECT_EQ(Brushes()[3].name, L"Ink Pen");
    EXPECT_EQ(List()->currentIndex(), 3);
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());
    EXPECT_TRUE(DownloadsLeft().isEmpty());
    EXPECT_TRUE(script->texts.isEmpty());
    EXPECT_TRUE(server.requests()[0].target.contains("kind=brush&id=77&"));
}

TEST_F(ServiceWindowTest, AFailedBrushImportInsertsNothingAndSaysSo) {
    const size_t before = Brushes().size();
    const struct {
        int status;
        QByteArray body;
    } rows[] = {{200, "this is no brush file"}, {404, "gone"}};
    for (const auto& row : rows) {
        server.setHandler([&row](const net_test::TRequest&, QSslSocket* s) {
            CTestHttpsServer::Respond(s, row.status, row.body,
                                      {{"Content-Disposition", "a; filename=\"x.mdb\""}});
        });
        script->button(QMessageBox::Ok);
        const int n = dispatched;
        ASSERT_NE(window->downloadBrush(1), nullptr);
        WaitDispatched(n);
        EXPECT_EQ(Brushes().size(), before) << row.status;
        EXPECT_EQ(script->texts.size(), 1) << row.status;
        script->texts.clear();
        EXPECT_TRUE(DownloadsLeft().isEmpty());
    }
}

TEST_F(ServiceWindowTest, ATemplateOpensUntitledWithAnEmptyHistoryAndNoRecentFile) {
    QImage picture(24, 16, QImage::Format_ARGB32);
    picture.fill(0xFF3366CCu);
    const QString png = TempPath("t.png");
    ASSERT_TRUE(picture.save(png, "PNG"));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Serve(f.readAll(), "Comic Page.png");
    const size_t canvases = window->canvasList().size();
    const int n = dispatched;
    ASSERT_NE(window->downloadTemplate(5), nullptr);
    WaitDispatched(n);
    ASSERT_EQ(window->canvasList().size(), canvases + 1);
    WidgetCanvas* canvas = window->currentCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->engine()->GetWidth(), 24);
    EXPECT_EQ(canvas->engine()->GetHeight(), 16);
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
    EXPECT_TRUE(documents_test::HistorySteps(canvas).empty());
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
    EXPECT_TRUE(DownloadsLeft().isEmpty());
    EXPECT_TRUE(script->texts.isEmpty());
}

// While a request waits for its reply, the window's cursor timer draws the busy spinner at the
// view's top left; once the reply is handled the view there is put back as it was.
TEST_F(ServiceWindowTest, TheBusySpinnerShowsWhileARequestWaitsAndGoesAfterIt) {
    QPointer<QSslSocket> held;
    server.setHandler([&held](const net_test::TRequest&, QSslSocket* s) { held = s; });
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    const auto grab = [canvas] {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // The overlay buttons carry their icons from the program's resources (not a 1 x 1 stand-in),
    // and the spinner is sized from the sketch button's.
    const std::vector<neet::CMangaViewButton>& buttons = canvas->view()->GetPainter()->Buttons();
    ASSERT_GE(buttons.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const neet::CImage32& icon = buttons[size_t(i)].image;
        EXPECT_GE(icon.width, 32) << i;
        int inked = 0;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) inked += (icon.RowPtr(y)[x] >> 24) != 0;
        EXPECT_GT(inked, 100) << i;
    }
    const QImage before = grab();
    // The spinner's square: 1.3 times the sketch button's side, at (8, 8).
    const QRect corner(8, 8, 40, 40);
    const auto changedIn = [&before](const QImage& now, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += now.pixel(x, y) != before.pixel(x, y);
        return n;
    };

    const int n = dispatched;
    ASSERT_NE(window->downloadBrush(5), nullptr);
    net_test::WaitUntil([&held] { return !held.isNull(); });
    // The spinner's disc grows and fades in turn, so some ticks draw it larger than others.
    net_test::WaitUntil([&] { return changedIn(grab(), corner) > 20; });
    EXPECT_TRUE(canvas->busyIndicatorShown());
    // Nothing outside its square changes.
    const QImage spinning = grab();
    EXPECT_EQ(changedIn(spinning, QRect(60, 60, 200, 100)), 0);

    CTestHttpsServer::Respond(held, 404, "gone");
    WaitDispatched(n);
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());
    net_test::WaitUntil([&] { return !canvas->busyIndicatorShown(); });
    Settle();
    EXPECT_EQ(changedIn(grab(), QRect(0, 0, 120, 120)), 0);
    EXPECT_TRUE(documents_test::HistorySteps(canvas).empty());
}

TEST_F(ServiceWindowTest, TheCanvasGoesToTheSketchSiteAsAPng) {
    QByteArray received;
    server.setHandler([&](const net_test::TRequest& r, QSslSocket* s) {
        if (r.target.startsWith("/skrawl_sketch_token.php")) {
            CTestHttpsServer::Respond(s, 200, "{\"token\":\"t0k\"}");
            return;
        }
        // The picture is the second part's body.
        const QByteArray mark = "--" + neet::KeshelNet::uploadBoundary();
        const int second = r.body.indexOf(mark, r.body.indexOf(mark) + 1);
        const int start = r.body.indexOf("\r\n\r\n", second) + 4;
        received = r.body.mid(start, r.body.indexOf("\r\n" + mark, start) - start);
        CTestHttpsServer::Respond(s, 200, "{\"data\":{\"redirect_url\":\"file:///etc/passwd\"}}");
    });
    WidgetCanvas* canvas = NewDocument(600, 400, 144);
    ASSERT_TRUE(canvas);
    canvas->engine()->checkerBG = true;

    // No token yet: the user is told, nothing is sent.
    script->button(QMessageBox::Ok);
    EXPECT_EQ(window->uploadToSketchService(0, false, 300, 300), nullptr);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].contains("[" + server.hostPort() + "]"));

    int n = dispatched;
    window->postToShare();
    window->postToShare();
    WaitDispatched(n);
    EXPECT_EQ(server.count("/skrawl_sketch_token.php"), 1);
    ASSERT_TRUE(window->serviceClient().hasSketchToken());

    const neet::TDocumentDigest before = DocDigest(canvas);
    const struct {
        bool transparent;
        int boxW, boxH;
        const char* report;
    } rows[] = {{false, 300, 300, "300 x 200 image, 24-bit RGB"},
                {true, 0, 0, "600 x 400 image, 32-bit RGB+alpha"},
                {false, 800, 800, "600 x 400 image, 24-bit RGB"}};
    for (const auto& row : rows) {
        n = dispatched;
        ASSERT_NE(window->uploadToSketchService(0, row.transparent, row.boxW, row.boxH), nullptr);
        WaitDispatched(n);
        const QString report = net_test::PngCheckReport(received);
        EXPECT_TRUE(report.contains(row.report)) << report.toStdString();
        EXPECT_TRUE(report.contains("(144 dpi)")) << report.toStdString();
        const QImage image = QImage::fromData(received, "PNG");
        // An empty document: white under the checker, or nothing at all.
        if (row.transparent)
            EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
        else
            EXPECT_EQ(image.pixel(5, 5), 0xFFFFFFFFu);
    }
    EXPECT_EQ(window->serviceClient().pendingRequests().size(), 0u);
    EXPECT_EQ(script->texts.size(), 1);
    // Posting records nothing and changes nothing.
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_TRUE(documents_test::HistorySteps(canvas).empty());
}

TEST_F(ServiceWindowTest, WithoutAServiceTheCommandsSaySoAndSendNothing) {
    qputenv("BRELVANE_SERVICE_PRIMARY", "");
    for (int kind = 0; kind < 2; ++kind) {
        script->button(QMessageBox::Ok);
        EXPECT_EQ(kind ? window->downloadTemplate(1) : window->downloadBrush(1), nullptr);
    }
    window->postToShare();
    ASSERT_EQ(script->texts.size(), 2);
    EXPECT_EQ(script->texts[0], neet::ServiceNotConfiguredText());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());
}

}  // namespace service_window_test
