// The canvas's sketch-site button on the real window against a local HTTPS server: a press asks
// for the token once and pops the menu up; its posting entry runs the options dialog and the
// picture arrives with the token (judged by pngcheck), the site's answer reaches the browser
// hook; without a token the user is told so after Cancel and after OK; too little memory for
// the picture says so and sends nothing. Nothing records a history step.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSslSocket>
#include <QTemporaryDir>

#include "base/system/alloc_fault.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "net/service/keshel_net.h"
#include "tests/app/documents/documents_support.h"
#include "tests/net/service/https_test_server.h"
#include "text/messages/general_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/online/dialog_post_skrawl_param.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/dialogs/online/online_screenshots.h"

namespace sketch_menu_window_test {
namespace {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;
using net_test::CTestHttpsServer;

const char* const kTokenPath = "/skrawl_sketch_token.php";
const char* const kUploadPath = "/api/temporary_media/";

// The options dialog answered: the kind, and a box when both sides are given.
struct TOptions {
    int type = 0;
    bool transparent = false;
    QString boxWidth;
    QString boxHeight;
    bool accept = true;
};

class SketchMenuTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(net_test::StartTrusted(server));
        // With a service set the start-up steps would open the start-up page mid-test.
        net_test::WaitUntil([this] { return window->startupTimer() == 0; });
        qputenv("BRELVANE_SERVICE_PRIMARY", server.hostPort().toUtf8());
        qputenv("BRELVANE_SKETCH_HOST", server.hostPort().toUtf8());
        DialogPostSkrawlParam::resetRemembered();
        keptOpenUrl = OnlinePages().openUrl;
        OnlinePages().openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        QObject::connect(&window->serviceClient(), &neet::KeshelNet::replyDispatched,
                         [this] { ++dispatched; });
        server.setHandler([this](const net_test::TRequest& r, QSslSocket* s) {
            if (r.target.startsWith(kTokenPath)) {
                CTestHttpsServer::Respond(s, tokenStatus, tokenBody);
            } else if (r.target.startsWith(kUploadPath)) {
                CTestHttpsServer::Respond(s, 200,
                                          "{\"data\":{\"redirect_url\":\"https://" +
                                              server.hostPort().toUtf8() + "/finish\"}}");
            } else {
                CTestHttpsServer::Respond(s, 404, "no");
            }
        });
    }
    void TearDown() override {
        neet::DisarmAllocationFailure();
        OnlinePages().openUrl = keptOpenUrl;
        DocumentWindowTest::TearDown();
        qunsetenv("BRELVANE_SERVICE_PRIMARY");
        qunsetenv("BRELVANE_SKETCH_HOST");
    }

    // A press on the canvas's sketch button as the user does it; the menu it popped up.
    QMenu* PressSketchButton(WidgetCanvas* canvas) {
        canvas->relayout();
        const auto& buttons = canvas->view()->GetPainter()->Buttons();
        EXPECT_GE(buttons.size(), 3u);
        if (buttons.size() < 3 || !buttons[1].visible) return nullptr;
        const QPointF at(buttons[1].rect.x + buttons[1].rect.w / 2,
                         buttons[1].rect.y + buttons[1].rect.h / 2);
        SendMouse(canvas, QEvent::MouseMove, at);
        SendMouse(canvas, QEvent::MouseButtonPress, at);
        SendMouse(canvas, QEvent::MouseButtonRelease, at);
        EXPECT_TRUE(Drain(canvas));
        Settle();
        QMenu* menu = canvas->sketchMenu();
        if (menu) menu->close();
        return menu;
    }
    QAction* Entry(QMenu* menu, int index) { return menu ? menu->actions().value(index) : nullptr; }
    void WaitDispatched(int before) {
        net_test::WaitUntil([&] { return dispatched > before; });
        Settle();
    }
    void AnswerOptions(const TOptions& o) {
        script->push([o](QWidget* modal) {
            auto* d = qobject_cast<DialogPostSkrawlParam*>(modal);
            ASSERT_NE(d, nullptr) << modal->metaObject()->className();
            d->typeBox()->setCurrentIndex(o.type);
            if (d->transparentBox()->isEnabled()) d->transparentBox()->setChecked(o.transparent);
            if (!o.boxWidth.isEmpty() && d->limitBox()->isEnabled()) {
                if (!d->limitBox()->isChecked()) d->limitBox()->click();
                d->widthField()->setText(o.boxWidth);
                d->heightField()->setText(o.boxHeight);
            }
            if (o.accept)
                d->accept();
            else
                d->reject();
        });
    }
    // The PNG of the last upload: the second "medium" part's body.
    QByteArray PostedPicture() const {
        const net_test::TRequest* upload = nullptr;
        for (const net_test::TRequest& r : server.requests())
            if (r.target.startsWith(kUploadPath)) upload = &r;
        if (!upload) return QByteArray();
        const QByteArray mark = "--" + neet::KeshelNet::uploadBoundary();
        const QByteArray& body = upload->body;
        const int second = body.indexOf(mark, body.indexOf(mark) + 1);
        const int start = body.indexOf("\r\n\r\n", second) + 4;
        return body.mid(start, body.indexOf("\r\n" + mark, start) - start);
    }

    CTestHttpsServer server;
    int dispatched = 0;
    int tokenStatus = 200;
    QByteArray tokenBody = "{\"token\":\"t0k\"}";
    QStringList opened;
    std::function<bool(const QUrl&)> keptOpenUrl;
};

TEST_F(SketchMenuTest, TheButtonAsksOnceForTheTokenAndItsEntryPostsThePicture) {
    WidgetCanvas* canvas = NewDocument(600, 400, 144);
    ASSERT_NE(canvas, nullptr);
    canvas->engine()->checkerBG = true;
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> steps = HistorySteps(canvas);

    int n = dispatched;
    QMenu* menu = PressSketchButton(canvas);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(Entry(menu, 0)->text(), QStringLiteral("Post to skrawl Sketch..."));
    EXPECT_EQ(Entry(menu, 1)->text(), QStringLiteral("Open skrawl Sketch's Website ..."));
    EXPECT_TRUE(Entry(menu, 0)->isEnabled());
    EXPECT_FALSE(Entry(menu, 0)->icon().isNull());
    WaitDispatched(n);
    ASSERT_TRUE(window->serviceClient().hasSketchToken());
    // With the token held a further press asks nothing.
    ASSERT_EQ(PressSketchButton(canvas), menu);
    EXPECT_EQ(server.count(kTokenPath), 1);
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());

    // The canvas in a 300 x 300 box: 300 x 200, on white under the checker, with its dpi.
    AnswerOptions({0, false, "300", "300"});
    n = dispatched;
    ASSERT_TRUE(ClickMenuEntry(menu, Entry(menu, 0)));
    EXPECT_EQ(script->remaining(), 0);
    WaitDispatched(n);
    ASSERT_EQ(server.count(kUploadPath), 1);
    const net_test::TRequest& upload = server.requests().back();
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.headers.value("x-access-token"), "t0k");
    EXPECT_TRUE(upload.headers.value("content-type").startsWith("multipart/form-data"));
    const QString report = net_test::PngCheckReport(PostedPicture());
    EXPECT_TRUE(report.contains("300 x 200 image, 24-bit RGB")) << report.toStdString();
    EXPECT_TRUE(report.contains("(144 dpi)")) << report.toStdString();
    EXPECT_EQ(QImage::fromData(PostedPicture(), "PNG").pixel(5, 5), 0xFFFFFFFFu);
    // Kept only now that an accepted dialog had a valid box.
    EXPECT_EQ(window->config()->value("skrawlSketchDialog/width").toInt(), 300);
    EXPECT_EQ(window->config()->value("skrawlSketchDialog/height").toInt(), 300);
    // The site's answer goes to the browser hook.
    EXPECT_EQ(opened, QStringList{"https://" + server.hostPort() + "/finish"});

    // The whole window: the box and transparency play no part.
    AnswerOptions({1, true, "10", "10"});
    n = dispatched;
    ASSERT_TRUE(ClickMenuEntry(menu, Entry(menu, 0)));
    WaitDispatched(n);
    ASSERT_EQ(server.count(kUploadPath), 2);
    const QImage workspace = QImage::fromData(PostedPicture(), "PNG");
    EXPECT_EQ(workspace.size(), window->grab().size());
    EXPECT_FALSE(workspace.hasAlphaChannel());

    // The site's front page through the same hook; no browser starts in a test.
    ASSERT_TRUE(ClickMenuEntry(menu, Entry(menu, 1)));
    EXPECT_EQ(opened.last(), "https://" + server.hostPort() + "/");

    EXPECT_TRUE(script->texts.isEmpty());
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());
    EXPECT_EQ(HistorySteps(canvas), steps);
    EXPECT_TRUE(DocDigest(canvas) == before);
}

TEST_F(SketchMenuTest, WithoutATokenThePostSaysSoAfterCancelAndAfterOk) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    const QString notReady = uiTextGeneral(38).arg(server.hostPort());
    // A refused request, then an answer whose token is empty: neither gives a token.
    const struct {
        int status;
        QByteArray body;
    } answers[] = {{500, "down"}, {200, "{\"token\":\"\"}"}};
    int asked = 0;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.status);
        tokenStatus = answer.status;
        tokenBody = answer.body;
        const int n = dispatched;
        QMenu* menu = PressSketchButton(canvas);
        ASSERT_NE(menu, nullptr);
        WaitDispatched(n);
        // Every opening asks again while no token is held.
        EXPECT_EQ(server.count(kTokenPath), ++asked);
        ASSERT_FALSE(window->serviceClient().hasSketchToken());
        for (const bool ok : {false, true}) {
            script->texts.clear();
            AnswerOptions({0, false, "300", "300", ok});
            script->button(QMessageBox::Ok);
            ASSERT_TRUE(ClickMenuEntry(menu, Entry(menu, 0)));
            EXPECT_EQ(script->remaining(), 0) << ok;
            EXPECT_EQ(script->texts, QStringList{notReady}) << ok;
        }
    }
    EXPECT_TRUE(notReady.contains("[" + server.hostPort() + "]"));
    EXPECT_EQ(server.count(kUploadPath), 0);
    // Nothing kept from a post that did not go.
    EXPECT_FALSE(window->config()->contains("skrawlSketchDialog/width"));
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());
}

TEST_F(SketchMenuTest, TooLittleMemoryForThePictureSaysSoAndSendsNothing) {
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    const int n = dispatched;
    QMenu* menu = PressSketchButton(canvas);
    ASSERT_NE(menu, nullptr);
    WaitDispatched(n);
    ASSERT_TRUE(window->serviceClient().hasSketchToken());
    script->push([](QWidget* modal) {
        ASSERT_NE(qobject_cast<DialogPostSkrawlParam*>(modal), nullptr);
        // The next allocation point is the picture's memory test.
        neet::ArmAllocationFailure(1);
        qobject_cast<QDialog*>(modal)->accept();
    });
    script->button(QMessageBox::Ok);
    ASSERT_TRUE(ClickMenuEntry(menu, Entry(menu, 0)));
    EXPECT_TRUE(neet::AllocationFailureFired());
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->texts, QStringList{"Failed to allocate memory for share."});
    EXPECT_EQ(server.count(kUploadPath), 0);
    EXPECT_TRUE(window->serviceClient().pendingRequests().empty());
}

TEST_F(SketchMenuTest, TheButtonShowsOnlyWithItsSettingAndTheSiteSet) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    const auto visible = [canvas] {
        canvas->relayout();
        return canvas->view()->GetPainter()->Buttons()[1].visible;
    };
    EXPECT_TRUE(visible());
    window->prefs().showSkrawlButton = false;
    EXPECT_FALSE(visible());
    window->prefs().showSkrawlButton = true;
    qputenv("BRELVANE_SKETCH_HOST", "");
    EXPECT_FALSE(visible());
    qputenv("BRELVANE_SKETCH_HOST", server.hostPort().toUtf8());
    qputenv("BRELVANE_SERVICE_PRIMARY", "");
    EXPECT_FALSE(visible());
    qputenv("BRELVANE_SERVICE_PRIMARY", server.hostPort().toUtf8());
    EXPECT_TRUE(visible());
}

// The screenshot run's picture of the menu, from a canvas of its own that is never shown.
TEST_F(SketchMenuTest, TheScreenshotRunSavesTheOpenMenu) {
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const int n = dispatched;
    SaveOnlineScreenshots(pictures.path());
    // Its press asked for the token like any other.
    WaitDispatched(n);
    for (const char* name : {"skrawl_options.png", "gallery_options.png", "sketch_menu.png"}) {
        const QImage picture(pictures.filePath(name));
        EXPECT_FALSE(picture.isNull()) << name;
    }
    const QImage menu(pictures.filePath("sketch_menu.png"));
    // Two entries with their icon: taller than one row, wider than the icon.
    EXPECT_GT(menu.height(), 2 * 16);
    EXPECT_GT(menu.width(), 100);
    EXPECT_EQ(server.count(kTokenPath), 1);
}

}  // namespace
}  // namespace sketch_menu_window_test
