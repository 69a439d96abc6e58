#include "net/service/service_access.h"

#include <QNetworkRequest>
#include <QSslConfiguration>

#include "base/system/thread_checker.h"
#include "net/service/capped_reply.h"
#include "net/service/query_fields.h"

namespace neet {

namespace {

// Far from the attributes Qt and the web engine use.
const QNetworkRequest::Attribute kClientMark =
    QNetworkRequest::Attribute(QNetworkRequest::UserMax - 61);

// Qt's network code runs threads of its own (the HTTP thread of every access object, the bearer
// watch and its D-Bus connection, started by the first access object), which run only Qt's code
// and trade their work with the GUI thread under Qt's own locks, unseen by the thread checker.
// They are left out of its view before the base class can start any of them.
QObject* LeavingQtThreadsUnchecked(QObject* parent) {
    LeaveQtOwnThreadsUnchecked();
    return parent;
}

bool SameHostAndPort(const QUrl& url, const QString& base) {
    const QUrl b(base);
    return b.isValid() && !b.host().isEmpty() &&
           url.host().compare(b.host(), Qt::CaseInsensitive) == 0 && url.port(443) == b.port(443);
}

}  // namespace

ServiceAccess::ServiceAccess(QObject* parent, TPageRule rule)
    : QNetworkAccessManager(LeavingQtThreadsUnchecked(parent)), pageRule(std::move(rule)) {
    // The client's requests set their own; this one holds for anything else.
    setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

void ServiceAccess::MarkClientRequest(QNetworkRequest& request) {
    request.setAttribute(kClientMark, QStringLiteral("service client"));
}

bool ServiceAccess::IsClientRequest(const QNetworkRequest& request) {
    return request.attribute(kClientMark).toString() == QLatin1String("service client");
}

bool ServiceAccess::IsServiceOrigin(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https")) return false;
    return SameHostAndPort(url, webBaseUrl()) || SameHostAndPort(url, primaryBaseUrl());
}

QNetworkReply* ServiceAccess::createRequest(Operation op, const QNetworkRequest& request,
                                            QIODevice* outgoingData) {
    const QUrl url = request.url();
    const bool https = url.isValid() && url.scheme() == QLatin1String("https");
    if (IsClientRequest(request) && https) {
        // Through a transport that counts every byte of the answer, its header block too.
        if (op == GetOperation || op == PostOperation)
            return new CappedHttpsReply(op, request, outgoingData, this);
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
    // Inline data carries no address to reach.
    const bool pageAllowed =
        url.scheme() == QLatin1String("data") || (pageRule ? pageRule(url) : IsServiceOrigin(url));
    if (!IsClientRequest(request) && pageAllowed) {
        QNetworkRequest kept(request);
        // The view follows redirects itself, through this function again.
        kept.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
        if (https) {
            QSslConfiguration conf = kept.sslConfiguration();
            conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
            kept.setSslConfiguration(conf);
        }
        return QNetworkAccessManager::createRequest(op, kept, outgoingData);
    }
    ++refused;
    emit requestRefused(url);
    // An empty address fails at once with an error reply and opens no connection.
    return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), nullptr);
}

}  // namespace neet
