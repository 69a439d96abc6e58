/*
 * Stands in for the page dialogs' service and outside hooks. UseTestService fills the shared
 * OnlinePages() values with a local address and with hooks that write into a TRecorder.
 * PostRecorder can then be set as their network, where it notes requests and can hold a post open.
 * ShowServedPage and WaitFor run the event loop themselves, so tests read as straight sequences.
 * OnlinePages() is shared by the whole process, so UseTestService has to run before a dialog is
 * built or a page is shown.
 */
#include "tests/ui/dialogs/online/page_fixture.h"

#if BRELVANE_HAVE_WEBKIT

#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebFrame>
#include <QWebView>

#include "ui/dialogs/online/online_pages.h"

namespace page_fixture {

// A reply that stays pending until failed.
class HeldReply : public QNetworkReply {
public:
    // The base class knows nothing of the request, so operation, request and address are copied in
    // by hand for callers that ask the reply about them.
    HeldReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent) {
        setOperation(op);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    void fail(NetworkError code, const QString& text) {
        // A reply finishes once: after abort(), a later releasePosts() must not emit the signals
        // again.
        if (isFinished()) return;
        // Error and finished state are set before the signals, so a slot that queries the reply
        // sees its final state.
        setError(code, text);
        setFinished(true);
        emit errorOccurred(code);
        emit finished();
    }
    void abort() override { fail(OperationCanceledError, QStringLiteral("Operation canceled")); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

void PostRecorder::releasePosts() {
    // A held reply may have been deleted with its dialog; its QPointer is then null and is
    // skipped. The cast holds because createRequest puts nothing but HeldReply objects in the
    // list.
    for (const QPointer<QNetworkReply>& reply : held)
        if (auto* r = static_cast<HeldReply*>(reply.data()))
            r->fail(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
    held.clear();
}

QNetworkReply* PostRecorder::createRequest(Operation op, const QNetworkRequest& request,
                                           QIODevice* outgoingData) {
    // Noted before the policy decides, so requests it goes on to refuse are listed too.
    requested << request.url();
    if (op == PostOperation && outgoingData) {
        // Reading uses up the caller's device, so the policy below gets a fresh buffer with the
        // same bytes. Passing outgoingData on would post an empty body.
        const QByteArray body = outgoingData->readAll();
        bodies << body;
        urls << request.url();
        if (holdPosts) {
            auto* reply = new HeldReply(op, request, this);
            held << reply;
            return reply;
        }
        auto* copy = new QBuffer(this);
        copy->setData(body);
        copy->open(QIODevice::ReadOnly);
        return ServicePageAccess::createRequest(op, request, copy);
    }
    return ServicePageAccess::createRequest(op, request, outgoingData);
}

int UnusedPort() {
    static int port = 0;
    if (port == 0) {
        QTcpServer probe;
        // Port 0 lets the system pick a free port, and the probe stops listening when it leaves
        // this block. The static keeps the number for later calls; if listen fails it stays 0 and
        // the next call tries again.
        if (probe.listen(QHostAddress::LocalHost, 0)) port = probe.serverPort();
    }
    return port;
}

void UseTestService(TRecorder& recorder, int port) {
    if (port == 0) port = UnusedPort();
    TOnlinePages& p = OnlinePages();
    // Starting from defaults drops the network and hooks an earlier test left behind.
    p = TOnlinePages();
    const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    p.webBase = base;
    p.primaryBase = base;
    p.storeFields = QString(
                        "lang=en,country=United States,os=linux,osver=6.1,revision=2603,"
                        "version=2.16.3,product_kind=bv,ui_color=light,uuid={0000}")
                        .split(',');
    p.languageName = "English";
    p.countryName = "United States";
    p.startFields =
        QString("country=United States,revision=2603,version=2.16.3,os=linux,osver=6.1").split(',');
    p.uuid = "{0000}";
    p.checkText = "abcdefghijkl";
    p.productKindField = "product_kind=bv";
    p.uiColorField = "ui_color=light";
    // The hooks hold the recorder by reference, so it must outlive them or they must be reset
    // first.
    p.downloadBrush = [&recorder](int id) { recorder.brushes.push_back(id); };
    p.downloadTemplate = [&recorder](int id) { recorder.templates.push_back(id); };
    p.openUrl = [&recorder](const QUrl& url) {
        recorder.opened.push_back(url);
        return true;
    };
    p.debugLog = [&recorder](const QString& line) { recorder.log << line; };
}

// Signals caught before the call count too, so the spy must exist before the action that emits
// them.
void WaitFor(QSignalSpy& spy, int n) {
    while (spy.count() < n) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowServedPage(QWebView* view, const QString& html, const QString& path) {
    // The last script of the page marks it done; a load of the view's own still under way is
    // replaced by this one.
    view->setHtml(html + QStringLiteral("<script>window.servedPageDone = true;</script>"),
                  QUrl(OnlinePages().webBase + path));
    // Until the last script has run the property is undefined, the comparison is false, and the
    // loop goes on.
    while (!Evaluate(view, QStringLiteral("window.servedPageDone === true")).toBool())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QVariant Evaluate(QWebView* view, const QString& script) {
    return view->page()->mainFrame()->evaluateJavaScript(script);
}

}  // namespace page_fixture

#endif
