#include "ui/dialogs/online/page_access.h"

#include <QNetworkRequest>

#include "ui/dialogs/online/online_pages.h"

ServicePageAccess::ServicePageAccess(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* ServicePageAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                QIODevice* outgoingData) {
    const QUrl url = request.url();
    // Inline data carries no address to reach; everything else must be the service's.
    if (url.scheme() == QLatin1String("data") || IsServiceUrl(url)) {
        QNetworkRequest kept(request);
        // Redirects are followed by the view itself, through this function again.
        kept.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
        return QNetworkAccessManager::createRequest(op, kept, outgoingData);
    }
    ++refused;
    OnlineDebugLog(QStringLiteral("Page request refused: ") + url.toString());
    emit requestRefused(url);
    // An empty address fails at once with an error reply and opens no connection.
    return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), nullptr);
}
