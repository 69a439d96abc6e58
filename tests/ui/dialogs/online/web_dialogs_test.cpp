// The page dialogs: the store addresses with and without a search, the search bar's rules, the
// page script object with only its download slots, the zoom, links to the browser hook (https
// only), other origins refused, and the start-up page's request.
#include <gtest/gtest.h>

#if BRELVANE_HAVE_WEBKIT

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebFrame>
#include <QWebView>
#include <memory>

#include "base/system/ui_scale.h"
#include "tests/ui/dialogs/online/page_fixture.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/dialogs/online/page_access.h"
#include "ui/dialogs/online/web_dialogs.h"

namespace web_dialogs_test {
namespace {

using page_fixture::Evaluate;
using page_fixture::ShowServedPage;
using page_fixture::WaitFor;

// Each test starts with fresh page values that point at the test service and with an interface
// scale of 1.0. Both are global, so both are put back afterwards.
class WebDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        page_fixture::UseTestService(recorder);
        neet::SetUIScale(1.0);
    }
    void TearDown() override {
        // The hooks refer to this fixture's recorder, which is destroyed right after TearDown, so
        // they have to go first.
        OnlinePages() = TOnlinePages();
        neet::SetUIScale(1.0);
    }

    page_fixture::TRecorder recorder;
};

QString SearchField(const QUrl& url) {
    // Full decoding turns %26 back into "&" and %2B into "+", so the result can be compared with
    // the typed text. An address without the field gives an empty string, the same as an empty
    // search, which is why the test below also looks for "search=" itself.
    return QUrlQuery(url).queryItemValue("search", QUrl::FullyDecoded);
}

// A link at the top left of the page, clicked as the user does.
void ClickLink(QWebView* view, const QString& id) {
    // The rectangle is in page units. They match widget pixels here because the zoom is 1.0 and
    // the page is not scrolled.
    const QVariantList r =
        Evaluate(view, "(function(){var r=document.getElementById('" + id +
                           "').getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")
            .toList();
    // An unknown id makes the script throw, which leaves an empty list. The assertion ends only
    // this helper, not the test that called it.
    ASSERT_EQ(r.size(), 4);
    // Aims at the middle of the link: with left 0 and width 30, x is 15.
    const QPoint p(int(r[0].toDouble() + r[2].toDouble() / 2),
                   int(r[1].toDouble() + r[3].toDouble() / 2));
    QTest::mouseClick(view, Qt::LeftButton, {}, p);
    QCoreApplication::processEvents();
}

}  // namespace

// Follows one store through typing, searching and clearing. Typing alone must leave the address as
// it is; the buttons change it.
TEST_F(WebDialogsTest, StoreAddressesCarryTheFieldsInOrderAndTheSearchOnlyWhenTyped) {
    DialogBrushStore store(nullptr);
    EXPECT_EQ(store.windowTitle(), QStringLiteral("Brush Store"));
    // The encoded form is compared because the escapes matter: the space becomes %20 and the
    // braces %7B and %7D. The mode comes first, then the fields in the order UseTestService lists
    // them.
    EXPECT_EQ(store.pageUrl().toEncoded(),
              OnlinePages().webBase.toLatin1() +
                  QByteArray("bv_material/?mode=brush&lang=en&"
                             "country=United%20States&os=linux&osver=6.1&revision=2603&"
                             "version=2.16.3&product_kind=bv&ui_color=light&uuid=%7B0000%7D"));
    WidgetBrushStoreSearch* bar = store.searchBar();
    EXPECT_FALSE(bar->searchButton()->isEnabled());
    EXPECT_EQ(bar->searchButton()->text(), QStringLiteral("Search"));
    EXPECT_EQ(bar->clearButton()->text(), QStringLiteral("Clear"));

    // Typing enables the button but loads nothing.
    const QUrl before = store.pageUrl();
    QTest::keyClicks(bar->edit(), "a");
    EXPECT_TRUE(bar->searchButton()->isEnabled());
    EXPECT_EQ(store.pageUrl(), before);

    // "&", "#", "+", spaces and other letters reach the service as typed.
    bar->edit()->setText(QString::fromUtf8("a&b #c+d é"));
    // An unescaped "&" would end the field, "#" would start a fragment and "+" could be read as a
    // space by the service. The é goes out as its two UTF-8 bytes, %C3%A9.
    QTest::mouseClick(bar->searchButton(), Qt::LeftButton);
    EXPECT_EQ(SearchField(store.pageUrl()), QString::fromUtf8("a&b #c+d é"));
    EXPECT_TRUE(
        store.pageUrl().toEncoded().endsWith("&uuid=%7B0000%7D&search=a%26b%20%23c%2Bd%20%C3%A9"))
        << store.pageUrl().toEncoded().toStdString();

    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->edit()->text().isEmpty());
    EXPECT_FALSE(bar->searchButton()->isEnabled());
    // Clearing removes the whole search field from the address instead of leaving it empty, so the
    // address equals the first one again.
    EXPECT_EQ(store.pageUrl(), before);
    EXPECT_FALSE(store.pageUrl().toString().contains("search="));

    // The template dialog builds its address from the same fields; only the mode differs at the
    // front.
    DialogNewTemplate templates(nullptr);
    EXPECT_EQ(templates.windowTitle(), QStringLiteral("New Template"));
    EXPECT_TRUE(templates.pageUrl().toString().startsWith(
        OnlinePages().webBase + "bv_material/?mode=template&lang=en&country="));
}

// The page script can call the two download slots but finds no accept, reject or close, so a page
// cannot end the dialog it is shown in.
TEST_F(WebDialogsTest, StorePagesReachOnlyTheirDownloadSlot) {
    DialogBrushStore store(nullptr);
    ShowServedPage(store.view(),
                   "<html><body><script>"
                   "window.kinds = [typeof dialogStore.brush_dl, typeof dialogStore.accept,"
                   " typeof dialogStore.reject, typeof dialogStore.close];"
                   "dialogStore.brush_dl(42); dialogStore.brush_dl(42); dialogStore.brush_dl(-3);"
                   "dialogStore.template_dl(9);"
                   "</script></body></html>",
                   "bv_material/");
    EXPECT_EQ(Evaluate(store.view(), "window.kinds.join(',')").toString(),
              QStringLiteral("function,undefined,undefined,undefined"));
    // The same id twice starts two downloads; the template slot does nothing in the brush store.
    EXPECT_EQ(recorder.brushes, std::vector<int>({42, 42, -3}));
    EXPECT_TRUE(recorder.templates.empty());
    EXPECT_TRUE(recorder.log.contains("brush_dl: 42"));
    // The dialog has not been finished by the page, so its result is still the initial 0.
    EXPECT_EQ(store.result(), 0);

    DialogNewTemplate templates(nullptr);
    ShowServedPage(templates.view(),
                   "<script>dialogStore.template_dl(7); dialogStore.brush_dl(8);</script>",
                   "bv_material/");
    EXPECT_EQ(recorder.templates, std::vector<int>({7}));
    // Still the three from the brush store, since both dialogs share one recorder: brush_dl(8)
    // from the template page added nothing.
    EXPECT_EQ(recorder.brushes.size(), 3u);
}

// A new page gets a new script environment, so the object has to be put in again for each load.
// Doing it once when the dialog is built would leave the second page without it.
TEST_F(WebDialogsTest, EveryLoadedPageFindsTheObjectAgain) {
    DialogBrushStore store(nullptr);
    ShowServedPage(store.view(), "<script>dialogStore.brush_dl(1);</script>", "bv_material/");
    // A search reloads; the reloaded page has the object before its scripts run.
    store.searchBar()->edit()->setText("pen");
    // The click starts a load from a port where nothing listens; ShowServedPage below replaces
    // that load with a page of its own.
    QTest::mouseClick(store.searchBar()->searchButton(), Qt::LeftButton);
    ShowServedPage(store.view(), "<script>dialogStore.brush_dl(2);</script>", "bv_material/");
    // A missing object would stop the second script at its first call and leave only {1}.
    EXPECT_EQ(recorder.brushes, std::vector<int>({1, 2}));
}

TEST_F(WebDialogsTest, PagesZoomByTheInterfaceScale) {
    // Set before the dialogs are built; the test does not cover a change of scale while one is
    // open.
    neet::SetUIScale(1.5);
    DialogBrushStore store(nullptr);
    DialogNewTemplate templates(nullptr);
    DialogStaff staff(nullptr);
    DialogAd ad(nullptr);
    EXPECT_DOUBLE_EQ(store.view()->zoomFactor(), 1.5);
    EXPECT_DOUBLE_EQ(templates.view()->zoomFactor(), 1.5);
    EXPECT_DOUBLE_EQ(staff.view()->zoomFactor(), 1.5);
    EXPECT_DOUBLE_EQ(ad.view()->zoomFactor(), 1.5);
    // 1080 by 750 is 1.5 times 720 by 500.
    EXPECT_EQ(store.sizeHint(), QSize(1080, 750));
}

TEST_F(WebDialogsTest, ClickedLinksGoToTheBrowserHookOnlyWhenHttps) {
    DialogStaff staff(nullptr);
    EXPECT_EQ(staff.windowTitle(), QStringLiteral("Brelvane Development Staff"));
    // The links must lie inside a visible view, because ClickLink sends real mouse events to
    // positions in it.
    staff.resize(500, 500);
    staff.show();
    ShowServedPage(staff.view(),
                   "<body style='margin:0'>"
                   "<p><a id='web' href='https://outside.example/page'>web</a></p>"
                   "<p><a id='file' href='file:///etc/passwd'>file</a></p>"
                   "<p><a id='plain' href='http://outside.example/'>plain</a></p></body>",
                   "bv_page");
    // Taken after the page is up, so a link that moved the view elsewhere would show as a
    // difference at the end.
    const QUrl shown = staff.view()->url();
    ClickLink(staff.view(), "web");
    ClickLink(staff.view(), "file");
    ClickLink(staff.view(), "plain");
    // Three clicks, one entry: the file and plain http links are dropped. The size is asserted
    // first, as indexing an empty vector would be undefined.
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0], QUrl("https://outside.example/page"));
    // The page stays in the dialog.
    EXPECT_EQ(staff.view()->url(), shown);
}

TEST_F(WebDialogsTest, OtherOriginsAreRefusedBeforeAnyConnection) {
    // Declared before the dialog and so destroyed after it; the shared page values hold only a
    // plain pointer to it.
    auto owned = std::make_unique<ServicePageAccess>();
    ServicePageAccess* access = owned.get();
    OnlinePages().network = access;
    DialogBrushStore store(nullptr);
    // The spy starts after the dialog is built, so the equal counts further down also need nothing
    // to have been refused before this point.
    QSignalSpy refused(access, &ServicePageAccess::requestRefused);
    // Every picture ends in its error event; none loads.
    ShowServedPage(store.view(),
                   "<script>window.failed = 0; window.loaded = 0;</script>"
                   "<img onerror='failed++' onload='loaded++' src='https://127.0.0.2:1/a.png'>"
                   "<img onerror='failed++' onload='loaded++' src='http://127.0.0.1:9/b.png'>"
                   "<img onerror='failed++' onload='loaded++' src='file:///etc/hostname'>"
                   "<img onerror='failed++' onload='loaded++' src='https://127.0.0.1:2/c.png'>",
                   "bv_material/");
    // Each picture ends in exactly one of the two events, so a sum of 4 means all are settled.
    // Checking earlier could pass while a picture was still loading.
    while (Evaluate(store.view(), "window.failed + window.loaded").toInt() < 4)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(Evaluate(store.view(), "window.loaded").toInt(), 0);
    QStringList refusedUrls;
    // The signal's first argument is the refused address.
    for (const QList<QVariant>& args : refused) refusedUrls << args[0].toUrl().toString();
    // The engine itself stops some (plain http in an https page); whatever reaches the network
    // is refused there, the service's host on another port included.
    EXPECT_TRUE(refusedUrls.contains("https://127.0.0.1:2/c.png"))
        << refusedUrls.join(' ').toStdString();
    // Every refusal is counted and signalled alike, whatever number of the four pictures got as
    // far as the network.
    EXPECT_EQ(access->refusedCount(), refused.count());
    // A page's own move to another address is refused too.
    const QUrl before = store.view()->url();
    Evaluate(store.view(), "window.location.href = 'https://127.0.0.2:1/elsewhere';");
    // The refusal may come after the script has returned, so the log line serves as the sign that
    // it happened. Comparing addresses right away could pass before the move was even tried.
    while (recorder.log.filter("Navigation refused: https://127.0.0.2:1/elsewhere").isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(store.view()->url(), before);
    // Cleared before owned is destroyed, so that the shared values don't keep a dangling pointer.
    OnlinePages().network = nullptr;
}

// Covers the form without sending it: StartPageBody builds the same body from the dialog's random
// text that the dialog posts.
TEST_F(WebDialogsTest, TheStartPageRequestChecksItsRandomTextAndTheLabelOpensTheService) {
    DialogAd first(nullptr);
    DialogAd second(nullptr);
    EXPECT_EQ(first.windowTitle(), QStringLiteral("Brelvane"));
    EXPECT_EQ(first.randomText().size(), 38);
    // Two dialogs opened in one run must not share their random text.
    EXPECT_NE(first.randomText(), second.randomText());
    const QByteArray body = StartPageBody(first.randomText());
    QUrlQuery fields(QString::fromLatin1(body));
    EXPECT_EQ(fields.queryItemValue("random", QUrl::FullyDecoded), first.randomText());
    // The field h is the MD5, in hex, of the random text followed directly by the check text that
    // UseTestService sets.
    EXPECT_EQ(
        fields.queryItemValue("h"),
        QString::fromLatin1(QCryptographicHash::hash(first.randomText().toLatin1() + "abcdefghijkl",
                                                     QCryptographicHash::Md5)
                                .toHex()));
    // The body is not escaped evenly: the space in the country stays a plain space, while the
    // braces of the uuid become %7B and %7D.
    EXPECT_TRUE(
        body.startsWith("language=English&country=United States&revision=2603&"
                        "version=2.16.3&os=linux&osver=6.1&uuid=%7B0000%7D&random="));
    EXPECT_EQ(first.addressLabel()->text(), "Ads by " + OnlinePages().primaryBase);
    first.show();
    QTest::mouseClick(first.addressLabel(), Qt::LeftButton);
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0], QUrl(OnlinePages().primaryBase));
    // Opening the address leaves the dialog on screen.
    EXPECT_TRUE(first.isVisible());
}

TEST_F(WebDialogsTest, TheStartPageIsPostedToTheServiceWithItsForm) {
    // This local hides the fixture's recorder of the same name. It is declared outside the inner
    // block so that it outlives the dialog whose request it handles.
    page_fixture::PostRecorder recorder;
    OnlinePages().network = &recorder;
    {
        DialogAd ad(nullptr);
        ad.show();
        while (recorder.requested.isEmpty()) QCoreApplication::processEvents();
        // The loop above stops at the first request, so one body at this point means that this
        // request was already the post.
        ASSERT_EQ(recorder.bodies.size(), 1);
        EXPECT_EQ(recorder.urls[0].toString(), OnlinePages().primaryBase + "a2/?");
        // The posted bytes equal the body built from the dialog's own random text, so the text
        // must stay the same after the dialog is built.
        EXPECT_EQ(recorder.bodies[0], StartPageBody(ad.randomText()));
    }
    OnlinePages().network = nullptr;
}

}  // namespace web_dialogs_test

#endif
