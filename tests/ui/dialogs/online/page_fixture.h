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

namespace page_fixture {

struct TRecorder {
    std::vector<int> brushes;
    std::vector<int> templates;
    std::vector<QUrl> opened;
    QStringList log;
};

// Fills the page values with 127.0.0.1:<port> as both hosts and the recorders as hooks.
void UseTestService(TRecorder& recorder, int port = 1);
// The view's pending load finished; then html shown with the service's address as its base,
// its scripts run.
void ShowServedPage(QWebView* view, const QString& html, const QString& path = QString());
// Waits, without a limit, until the spy has caught n signals.
void WaitFor(QSignalSpy& spy, int n = 1);
QVariant Evaluate(QWebView* view, const QString& script);

}  // namespace page_fixture
