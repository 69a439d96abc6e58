/*
 * Hands IsServiceUrl to the base class as its address test, and logs the URL with each
 * requestRefused signal.
 */
#include "ui/dialogs/online/page_access.h"

#include "ui/dialogs/online/online_pages.h"

ServicePageAccess::ServicePageAccess(QObject* parent)
    : neet::ServiceAccess(parent, [](const QUrl& url) { return IsServiceUrl(url); }) {
    connect(this, &neet::ServiceAccess::requestRefused, this, [](const QUrl& url) {
        OnlineDebugLog(QStringLiteral("Page request refused: ") + url.toString());
    });
}
