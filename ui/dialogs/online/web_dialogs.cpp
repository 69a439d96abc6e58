/*
 * Builds the dialogs that show service pages in a QtWebKit view and passes what the user does
 * there back to the program. Each dialog takes its view from MakeServiceView, builds its address
 * from OnlinePages(), loads it and hands clicked links to OpenExternalUrl, so a link leaves the
 * view where it is. The two stores also put a StoreScriptObject into their pages, through which a
 * page's script reaches the download hooks. OnlinePages() is shared state, read at the time of
 * use, so it has to be filled before a dialog is constructed.
 */
#include "ui/dialogs/online/web_dialogs.h"

#if BRELVANE_HAVE_WEBKIT

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/online/online_pages.h"
#include "ui/dialogs/online/page_access.h"

namespace {

// Message numbers for uiTextGeneral: two window titles, then the labels of the search bar's two
// buttons.
constexpr int kTextBrushStore = 2800;
constexpr int kTextNewTemplate = 2801;
constexpr int kTextSearch = 2810;
constexpr int kTextClear = 2811;

// Navigation stays on the service: a clicked link goes to the dialog's link slot (and from
// there to the browser), and a page cannot move its view to any other address.
class ServiceWebPage : public QWebPage {
public:
    explicit ServiceWebPage(QObject* parent) : QWebPage(parent) {}

protected:
    // The base class call is what makes links work: under the DelegateAllLinks policy set in
    // MakeServiceView it emits linkClicked and returns false, so the view does not move. Other
    // kinds of navigation, such as form posts, are decided by their address.
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
                                 NavigationType type) override {
        if (type == NavigationTypeLinkClicked)
            return QWebPage::acceptNavigationRequest(frame, request, type);
        const QUrl url = request.url();
        // about:blank fails the https test of IsServiceUrl, so it is let through by name. The
        // match is exact: "about:blank#x" would be refused.
        if (IsServiceUrl(url) || url.toString() == QLatin1String("about:blank")) return true;
        OnlineDebugLog(QStringLiteral("Navigation refused: ") + url.toString());
        return false;
    }
    // A null page tells WebKit that no window was made, so a page's request for a new one opens
    // nothing.
    QWebPage* createWindow(WebWindowType) override { return nullptr; }
};

// Puts the store's script object into every page the view loads, before its scripts run.
void ExposeStoreObject(QWebView* view, QPointer<StoreScriptObject>& script, QObject* owner,
                       bool brushStore) {
    // Call this before the view's first load. WebKit clears the window object for each new page
    // and the added object goes with it, so the handler adds it again each time. The handler holds
    // a reference to script, not a copy: pass a member of owner, not a local variable.
    QWebFrame* frame = view->page()->mainFrame();
    QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, owner,
                     [frame, &script, owner, brushStore] {
                         // A page may have called the object's deleteLater: make a new one.
                         if (!script) script = new StoreScriptObject(owner, brushStore);
                         frame->addToJavaScriptWindowObject(QStringLiteral("dialogStore"), script);
                     });
}

QVBoxLayout* PageLayout() {
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

void CommonSetUp(QDialog* dialog, const QString& title) {
    neet::RemoveHelpButton(*dialog);
    dialog->setContentsMargins(0, 0, 0, 0);
    dialog->setWindowTitle(title);
}

}  // namespace

// The view of every page dialog: the service-only page and network access, no plugins, no Java,
// no local files, the UI scale as zoom, and every link delegated.
QWebView* MakeServiceView(QWidget* parent, bool zoomToScale) {
    auto* view = new QWebView(parent);
    auto* page = new ServiceWebPage(view);
    // The first manager found wins: the one set for the pages, then the program's, then a new one.
    // Only the new one is a child of the page and deleted with it; the others are shared and
    // belong elsewhere.
    QNetworkAccessManager* network = OnlinePages().network;
    if (!network) network = OnlinePages().programNetwork.data();
    // Has to come before any load, since QWebPage does not support a change of manager once it has
    // used one.
    page->setNetworkAccessManager(network ? network : new ServicePageAccess(page));
    view->setPage(page);
    // These settings belong to this page alone; the global QWebSettings stay as they are.
    QWebSettings* s = page->settings();
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    s->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    s->setAttribute(QWebSettings::DeveloperExtrasEnabled, false);
    if (zoomToScale) view->setZoomFactor(neet::GetUIScale());
    // Without this policy the page would not emit linkClicked and the dialogs' link slots would
    // not run.
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    return view;
}

StoreScriptObject::StoreScriptObject(QObject* parent, bool brushStore)
    : QObject(parent), brushStore(brushStore) {}

// The page's script calls this slot by name, so renaming it breaks the page. The script gets null
// in every case: hook run, hook not set, or wrong kind of store.
QObject* StoreScriptObject::brush_dl(int id) {
    // Each store starts only its own kind of download.
    if (!brushStore) return nullptr;
    OnlineDebugLog(QStringLiteral("brush_dl: ") + QString::number(id));
    if (OnlinePages().downloadBrush) OnlinePages().downloadBrush(id);
    return nullptr;
}

QObject* StoreScriptObject::template_dl(int id) {
    if (brushStore) return nullptr;
    OnlineDebugLog(QStringLiteral("template_dl: ") + QString::number(id));
    if (OnlinePages().downloadTemplate) OnlinePages().downloadTemplate(id);
    return nullptr;
}

// The start-up page.

DialogAd::DialogAd(QWidget* parent) : QDialog(parent) {
    CommonSetUp(this, QStringLiteral("Brelvane"));
    auto* box = PageLayout();
    web = MakeServiceView(this, true);
    // Made before the request, because StartPageBody puts this text and its check value into the
    // body.
    random = QUuid::createUuid().toString();
    const TOnlinePages& p = OnlinePages();
    // This page comes from the primary host even when another one is chosen; the credits page uses
    // webBase instead.
    QNetworkRequest request(QUrl(p.primaryBase + QStringLiteral("a2/?"), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    web->load(request, QNetworkAccessManager::PostOperation, StartPageBody(random));
    web->page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    web->page()->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    box->addWidget(web);

    auto* row = new QHBoxLayout;
    address = new QLabel(QStringLiteral("Ads by ") + p.primaryBase, this);
    address->setMargin(3);
    address->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the dialog watches the label's events in eventFilter.
    address->installEventFilter(this);
    row->addWidget(address);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(buttons);
    box->addLayout(row);
    setLayout(box);
    connect(web, &QWebView::linkClicked, this, &DialogAd::onLink);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

DialogAd::~DialogAd() = default;

QSize DialogAd::sizeHint() const {
    return QSize(neet::ScaleUI(800), neet::ScaleUI(600));
}

// A press of any mouse button on the label opens the primary address. The base class's answer is
// returned, so the press is not swallowed here.
bool DialogAd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == address && event->type() == QEvent::MouseButtonPress)
        OpenExternalUrl(QUrl(OnlinePages().primaryBase));
    return QDialog::eventFilter(watched, event);
}

void DialogAd::onLink(const QUrl& url) {
    OpenExternalUrl(url);
}

// The brush store's search bar.

WidgetBrushStoreSearch::WidgetBrushStoreSearch(QWidget* parent, DialogBrushStore* store)
    : QWidget(parent), store(store) {
    // The store is only remembered here, not called: its constructor is still running when it
    // creates this bar.
    auto* row = new QHBoxLayout(this);
    line = new QLineEdit(this);
    search = new QPushButton(uiTextGeneral(kTextSearch), this);
    clear = new QPushButton(uiTextGeneral(kTextClear), this);
    row->addWidget(line);
    row->addWidget(search);
    row->addWidget(clear);
    row->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateButton();
    connect(search, &QPushButton::clicked, this, &WidgetBrushStoreSearch::onButtonSearch);
    connect(clear, &QPushButton::clicked, this, &WidgetBrushStoreSearch::onButtonClear);
    // textEdited reports the user's edits only, not clear() or setText(), so code that changes the
    // line has to update the button itself.
    connect(line, &QLineEdit::textEdited, this, &WidgetBrushStoreSearch::onEdit);
}

QSize WidgetBrushStoreSearch::sizeHint() const {
    return QSize(neet::ScaleUI(120), neet::ScaleUI(24));
}

QString WidgetBrushStoreSearch::text() const {
    return line->text();
}

void WidgetBrushStoreSearch::onButtonSearch(bool) {
    store->loadStorePage();
}

void WidgetBrushStoreSearch::onButtonClear(bool) {
    // The line is cleared first because loadStorePage() reads it through text(); the other order
    // would repeat the old search.
    line->clear();
    store->loadStorePage();
    updateButton();
}

void WidgetBrushStoreSearch::onEdit(const QString&) {
    updateButton();
}

void WidgetBrushStoreSearch::updateButton() {
    search->setEnabled(!line->text().isEmpty());
}

// The brush store.

DialogBrushStore::DialogBrushStore(QWidget* parent) : QDialog(parent) {
    CommonSetUp(this, uiTextGeneral(kTextBrushStore));
    auto* box = PageLayout();
    web = MakeServiceView(this, true);
    bar = new WidgetBrushStoreSearch(this, this);
    ExposeStoreObject(web, script, this, true);
    // Needs both steps above: it reads the bar's text, and the script object must be hooked up
    // before the first page loads.
    loadStorePage();
    box->addWidget(bar, 1);
    box->addWidget(web, 999);
    setLayout(box);
    connect(web, &QWebView::linkClicked, this, &DialogBrushStore::onBroswer);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

DialogBrushStore::~DialogBrushStore() = default;

QSize DialogBrushStore::sizeHint() const {
    return QSize(neet::ScaleUI(720), neet::ScaleUI(500));
}

void DialogBrushStore::loadStorePage() {
    // pageUrl() returns this address, the last one asked for; it does not follow the view to
    // another service page.
    lastUrl = StorePageUrl(true, bar->text());
    // The wait cursor covers the load() call only, which starts the request and returns before the
    // page has arrived.
    neet::CWaitCursorScope wait;
    web->load(lastUrl);
}

void DialogBrushStore::onBroswer(const QUrl& url) {
    OnlineDebugLog(QStringLiteral("onBroswer: ") + url.toString());
    if (!OpenExternalUrl(url)) OnlineDebugLog(QStringLiteral("openUrl failed"));
}

// The credits page.

DialogStaff::DialogStaff(QWidget* parent) : QDialog(parent) {
    CommonSetUp(this, QStringLiteral("Brelvane Development Staff"));
    auto* box = PageLayout();
    web = MakeServiceView(this, true);
    // This view gets no script object, so the credits page cannot start a download.
    web->load(
        QUrl(OnlinePages().webBase + QStringLiteral("bv_page?kind=staff_pc"), QUrl::TolerantMode));
    box->addWidget(web);
    setLayout(box);
    connect(web, &QWebView::linkClicked, this, &DialogStaff::onLink);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

DialogStaff::~DialogStaff() = default;

QSize DialogStaff::sizeHint() const {
    return QSize(neet::ScaleUI(500), neet::ScaleUI(500));
}

void DialogStaff::onLink(const QUrl& url) {
    OpenExternalUrl(url);
}

// The template store.

DialogNewTemplate::DialogNewTemplate(QWidget* parent) : QDialog(parent) {
    CommonSetUp(this, uiTextGeneral(kTextNewTemplate));
    auto* box = PageLayout();
    web = MakeServiceView(this, true);
    // With false, template_dl works on this page and brush_dl does nothing.
    ExposeStoreObject(web, script, this, false);
    // There is no search bar here, and an empty search text adds no search field to the address.
    lastUrl = StorePageUrl(false, QString());
    web->load(lastUrl);
    box->addWidget(web);
    setLayout(box);
    connect(web, &QWebView::linkClicked, this, &DialogNewTemplate::onLink);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

DialogNewTemplate::~DialogNewTemplate() = default;

QSize DialogNewTemplate::sizeHint() const {
    return QSize(neet::ScaleUI(1100), neet::ScaleUI(800));
}

void DialogNewTemplate::onLink(const QUrl& url) {
    OpenExternalUrl(url);
}

#endif
