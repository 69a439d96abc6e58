// Sharing the picture to the gallery from the canvas's service menu, on the real window: the
// options dialog's periods, the post sent once per dialog from the posting dialog's view with the
// very PNG in its form body (judged by pngcheck), transparency, the active-layer-only mode, the
// resolution, "Done" and the arrow after a failed load, and too little memory saying so with no
// posting dialog. Nothing records a history step.
#include <gtest/gtest.h>

#if BRELVANE_HAVE_WEBKIT

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebPage>
#include <QWebView>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "net/service/service_endpoints.h"
#include "tests/app/documents/documents_support.h"
#include "tests/net/service/https_test_server.h"
#include "tests/ui/dialogs/online/page_fixture.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/online/gallery_post.h"
#include "ui/dialogs/online/online_pages.h"

namespace gallery_window_test {
namespace {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;

using page_fixture::PostRecorder;

// These tests drive one share from menu click to posted bytes. Share queues an answer for the
// options dialog and one for the posting dialog, then ClickShare starts the run, so the answers
// must be queued before the click. What the posting dialog showed comes back in the struct below,
// while the request itself lands in the fixture's recorder, where DecodePosted and PngCheck take
// it apart. The recorder keeps its bodies across shares, so a test that shares more than once
// clears them in between.
struct TPostSeen {
    QString titleBefore;
    QString titleAfter;
    // Both cursors start as the opposite of what the test expects, so a posting handler that never
    // ran cannot pass the cursor checks.
    Qt::CursorShape cursorBefore = Qt::ArrowCursor;
    Qt::CursorShape cursorAfter = Qt::WaitCursor;
    int posts = 0;
};

class GalleryWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The start-up steps must be over before the service address is set, or they would find a
        // service and could open the start-up page in the middle of a test.
        net_test::WaitUntil([this] { return window->startupTimer() == 0; });
        qputenv("BRELVANE_SERVICE_PRIMARY",
                "127.0.0.1:" + QByteArray::number(page_fixture::UnusedPort()));
        OnlinePages().openUrl = [](const QUrl&) { return true; };
        // OnlinePages holds a pointer to this fixture's recorder, so TearDown has to reset it
        // before the recorder is destroyed.
        OnlinePages().network = &recorder;
        // The refusal can come before the dialog is first looked at; held, it comes after.
        recorder.holdPosts = true;
    }
    void TearDown() override {
        qunsetenv("BRELVANE_SERVICE_PRIMARY");
        OnlinePages() = TOnlinePages();
        // A failure that was armed but never reached would otherwise strike an allocation in a
        // later test.
        neet::DisarmAllocationFailure();
        DocumentWindowTest::TearDown();
    }

    // The service menu's share entry, clicked as the user does.
    bool ClickShare(WidgetCanvas* canvas) {
        canvas->showServiceMenu();
        QMenu* menu = canvas->serviceMenu();
        menu->close();
        QAction* share = nullptr;
        // The entry is found by its exact text; when none matches, share stays null and the
        // function returns false without clicking.
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Share Image on KeshelGET ...")) share = a;
        return share && ClickMenuEntry(menu, share);
    }

    // Options answered with the period index and transparency; the posting dialog watched until
    // its page load ended, shown a second time, then closed.
    TPostSeen Share(WidgetCanvas* canvas, int periodIndex, bool transparent) {
        TPostSeen seen;
        // The script answers dialogs in the order pushed: options first, posting second. A failed
        // ASSERT in a handler leaves only that handler, and the test goes on.
        script->push([=](QWidget* modal) {
            auto* options = qobject_cast<DialogPostKeshelParam*>(modal);
            ASSERT_NE(options, nullptr);
            options->periodBox()->setCurrentIndex(periodIndex);
            options->transparentBox()->setChecked(transparent);
            options->accept();
        });
        // This handler writes into seen by reference, so it has to run before Share returns; the
        // check that no answer remains covers that.
        script->push([&seen, this](QWidget* modal) {
            auto* post = qobject_cast<DialogPostKeshel*>(modal);
            ASSERT_NE(post, nullptr);
            seen.titleBefore = post->windowTitle();
            seen.cursorBefore = post->cursor().shape();
            // The post is held until here so that the title and cursor above are read while the
            // dialog is still posting; releasing it lets the load end and the title change.
            recorder.releasePosts();
            net_test::WaitUntil([&] { return post->windowTitle() == QStringLiteral("Done"); });
            seen.titleAfter = post->windowTitle();
            seen.cursorAfter = post->cursor().shape();
            // Showing the dialog again must not post again, so the count is read only after the
            // second show.
            post->hide();
            post->show();
            seen.posts = post->postsSent();
            post->reject();
        });
        // EXPECT rather than ASSERT, because Share returns a value and ASSERT needs a void
        // function.
        EXPECT_TRUE(ClickShare(canvas));
        Settle();
        EXPECT_EQ(script->remaining(), 0);
        return seen;
    }

    PostRecorder recorder;
};

QImage DecodePosted(const QByteArray& body, QUrlQuery& fields) {
    fields = QUrlQuery(QString::fromLatin1(body));
    // The form value must be fully decoded first: fromBase64 skips characters outside its
    // alphabet, so a leftover %2B would lose its percent sign and feed "2B" in as data. Bytes that
    // are no image leave a null image, which the callers' size checks catch.
    const QByteArray base64 = fields.queryItemValue("base64", QUrl::FullyDecoded).toLatin1();
    QImage image;
    image.loadFromData(QByteArray::fromBase64(base64), "PNG");
    return image;
}

// pngcheck's verdict on the bytes: its one-line summary.
QString PngCheck(const QByteArray& png) {
    QTemporaryDir dir;
    QFile file(dir.filePath("posted.png"));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return "unwritten";
    // Closing flushes the buffered bytes to disk before pngcheck reads the file by name.
    file.close();
    QProcess check;
    check.start("pngcheck", {file.fileName()});
    // Waits without a time limit. If pngcheck cannot start, the output is empty, and like
    // "unwritten" it fails the caller's check for "OK:".
    check.waitForFinished(-1);
    return QString::fromLatin1(check.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(GalleryPeriods, TheFourChoicesAndAnyOtherIndex) {
    // The last choice is the one labelled 33 days: 33 x 86400 = 2851200 seconds. Indexes just
    // outside the list, -1 and 4, fall back to the first period.
    const int expected[] = {180, 10800, 259200, 2851200};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DialogPostKeshelParam::periodSeconds(i), expected[i]);
    EXPECT_EQ(DialogPostKeshelParam::periodSeconds(-1), 180);
    EXPECT_EQ(DialogPostKeshelParam::periodSeconds(4), 180);
    DialogPostKeshelParam dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("KeshelGet Settings"));
    ASSERT_EQ(dialog.periodBox()->count(), 4);
    EXPECT_EQ(dialog.periodBox()->itemText(3), QStringLiteral("33 days"));
    EXPECT_EQ(dialog.period(), 180);
    EXPECT_FALSE(dialog.isTransparent());
}

TEST_F(GalleryWindowTest, PostsTheVeryPictureOncePerDialogWithItsPeriodAndResolution) {
    WidgetCanvas* canvas = NewDocument(64, 48, 300);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(50, 40), 8);
    // The stroke must be finished before the history steps and digest are taken, since both are
    // compared again after all four shares.
    ASSERT_TRUE(Drain(canvas));
    const std::vector<int> steps = HistorySteps(canvas);
    const neet::TDocumentDigest before = DocDigest(canvas);

    struct TCase {
        int index;
        int seconds;
        bool transparent;
    } const cases[] = {{0, 180, false}, {1, 10800, true}, {2, 259200, false}, {3, 2851200, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Emptied for each case, so that a size of 1 means this dialog posted exactly once.
        recorder.bodies.clear();
        const TPostSeen seen = Share(canvas, c.index, c.transparent);
        EXPECT_EQ(seen.titleBefore, QStringLiteral("Posting image to KeshelGET..."));
        EXPECT_EQ(seen.cursorBefore, Qt::WaitCursor);
        // The load failed (nothing listens); the dialog still says it is done.
        EXPECT_EQ(seen.titleAfter, QStringLiteral("Done"));
        EXPECT_EQ(seen.cursorAfter, Qt::ArrowCursor);
        EXPECT_EQ(seen.posts, 1);
        ASSERT_EQ(recorder.bodies.size(), 1);
        EXPECT_EQ(recorder.urls[0].toString(), OnlinePages().primaryBase + "p/?");
        QUrlQuery fields;
        const QImage posted = DecodePosted(recorder.bodies[0], fields);
        EXPECT_EQ(fields.queryItemValue("s"), QString::number(c.seconds));
        EXPECT_EQ(fields.queryItemValue("service"), QStringLiteral("KeshelGET"));
        EXPECT_EQ(fields.queryItemValue("app"), QStringLiteral("Brelvane"));
        ASSERT_EQ(posted.size(), QSize(64, 48));
        EXPECT_EQ(posted.hasAlphaChannel(), c.transparent);
        // PNG stores whole pixels per metre: 300 dpi becomes 11811, which gives 299.9994 on the
        // way back, hence the rounding.
        EXPECT_EQ(qRound(posted.dotsPerMeterX() * 0.0254), 300);
        // An untouched corner: white, or fully transparent.
        EXPECT_EQ(posted.pixel(63, 0), c.transparent ? 0x00000000u : 0xFFFFFFFFu);
        // pngcheck gets the bytes as posted, not the decoded image saved again, which would only
        // test Qt's own writer.
        const QByteArray png =
            QByteArray::fromBase64(fields.queryItemValue("base64", QUrl::FullyDecoded).toLatin1());
        const QString verdict = PngCheck(png);
        EXPECT_TRUE(verdict.startsWith("OK:")) << verdict.toStdString();
        // The comma matters: a bare "RGB" would also match "RGB+alpha".
        EXPECT_TRUE(verdict.contains(c.transparent ? "RGB+alpha" : "RGB,"))
            << verdict.toStdString();
    }
    EXPECT_EQ(HistorySteps(canvas), steps);
    EXPECT_TRUE(DocDigest(canvas) == before);
    // No picture file anywhere in the data folder.
    EXPECT_TRUE(QDir(dataFolderLocation()).entryList({"keshel_get_tmp_*"}).isEmpty());
}

TEST_F(GalleryWindowTest, TheActiveLayerOnlyModePostsThatLayerAlone) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    // The stroke runs along y = 16 from x = 2 to 30, so pixel (16, 16) lies in its middle.
    Stroke(canvas, QPointF(2, 16), QPointF(30, 16), 6);
    ASSERT_TRUE(Drain(canvas));
    Trigger(window->form()->action_LayerAddARGB);
    canvas->engine()->SetShowActiveOnly(true);
    // Shared with transparency, because on a white background the pixel would be opaque whether or
    // not the stroke was there.
    Share(canvas, 0, true);
    ASSERT_EQ(recorder.bodies.size(), 1);
    QUrlQuery fields;
    const QImage posted = DecodePosted(recorder.bodies[0], fields);
    ASSERT_EQ(posted.size(), QSize(32, 32));
    // The new empty layer alone: nothing of the stroke below.
    EXPECT_EQ(qAlpha(posted.pixel(16, 16)), 0);
    // The same pixel with the mode off shows the stroke, which proves that the empty result above
    // came from the mode.
    canvas->engine()->SetShowActiveOnly(false);
    recorder.bodies.clear();
    Share(canvas, 0, true);
    ASSERT_EQ(recorder.bodies.size(), 1);
    EXPECT_GT(qAlpha(DecodePosted(recorder.bodies[0], fields).pixel(16, 16)), 0);
}

TEST_F(GalleryWindowTest, TooLittleMemorySaysSoAndOpensNoPostingDialog) {
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    script->push([](QWidget* modal) {
        auto* options = qobject_cast<DialogPostKeshelParam*>(modal);
        ASSERT_NE(options, nullptr);
        // The next allocation point is the memory test's.
        neet::ArmAllocationFailure(1);
        options->accept();
    });
    // The second answer is for the message box, which takes the place of the posting dialog.
    script->button(QMessageBox::Ok);
    ASSERT_TRUE(ClickShare(canvas));
    Settle();
    // Confirms that the armed failure was really reached, so the message is its result.
    EXPECT_TRUE(neet::AllocationFailureFired());
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->texts, QStringList({"Failed to allocate memory for share."}));
    EXPECT_TRUE(recorder.bodies.isEmpty());
}

TEST_F(GalleryWindowTest, CancelledOptionsSendNothing) {
    WidgetCanvas* canvas = NewDocument(20, 20, 72);
    ASSERT_NE(canvas, nullptr);
    // Only one answer is queued, as no further dialog may follow a cancelled one; the unanswered
    // count would show it.
    script->push([](QWidget* modal) {
        ASSERT_NE(qobject_cast<DialogPostKeshelParam*>(modal), nullptr);
        qobject_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(ClickShare(canvas));
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(recorder.bodies.isEmpty());
}

}  // namespace gallery_window_test

#endif
