// The page dialogs' test set-up: a service on a port where nothing listens (its own loads fail at
// once), recorders in place of the downloads, the browser and the log, and a way to put a page
// into a view as if the service had served it.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

class QSignalSpy;
class QVariant;
class QWebView;

#include <QList>
#include <QPointer>

#include "ui/dialogs/online/page_access.h"

namespace page_fixture {

// Keeps every request that reaches the network and the form body of every post, then lets it go
// on through the service-only policy. With holdPosts, a post's reply stays pending until
// releasePosts() fails it as a refused connection would, so a test can look at a dialog while its
// post is still under way however fast the refusal would have come.
class PostRecorder : public ServicePageAccess {
public:
    QList<QByteArray> bodies;
    QList<QUrl> urls;
    QList<QUrl> requested;
    bool holdPosts = false;
    void releasePosts();

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QList<QPointer<QNetworkReply>> held;
};

struct TRecorder {
    std::vector<int> brushes;
    std::vector<int> templates;
    std::vector<QUrl> opened;
    QStringList log;
};

// A port of 127.0.0.1 where nothing listens: connections to it are refused at once. (The web
// engine refuses well-known ports such as 1 by itself, before any request.)
int UnusedPort();
// Fills the page values with 127.0.0.1:<port> as both hosts (UnusedPort when 0) and the
// recorders as hooks.
void UseTestService(TRecorder& recorder, int port = 0);
// The view's pending load finished; then html shown with the service's address as its base,
// its scripts run.
void ShowServedPage(QWebView* view, const QString& html, const QString& path = QString());
// Waits, without a limit, until the spy has caught n signals.
void WaitFor(QSignalSpy& spy, int n = 1);
QVariant Evaluate(QWebView* view, const QString& script);

}  // namespace page_fixture
