#include "net/service/service_access.h"

#include <QNetworkRequest>
#include <QSslConfiguration>

#include "net/service/capped_reply.h"
#include "net/service/query_fields.h"

namespace neet {

namespace {

// Far from the attributes Qt and the web engine use.
const QNetworkRequest::Attribute kClientMark =
    QNetworkRequest::Attribute(QNetworkRequest::UserMax - 61);

// Qt's network code runs threads of its own that take their work and hand back their results
// under Qt's own locks, which the thread checker cannot see (Qt is not instrumented), in frames
// that carry no names. The main thread's side of those hand-offs is made only under the two
// frames below and the two request frames further down, and scripts/tsan.supp names each outer
// one: the checker's stacks show it as the caller of the inner, which calls nothing but Qt. All
// are kept out of line so that the frames stay.
//
// The first access object of the process starts Qt's bearer watch and its D-Bus connection, two
// threads that live as long as the process. A throwaway access object starts them here, after
// one request has been built: Qt registers the request type in its meta-type table on the first
// request, and looks the name up among those the D-Bus thread writes under the table's lock.
[[gnu::noinline]] void StartQtNetworkThreads() {
    { const QNetworkRequest registersItsType; }
    const QNetworkAccessManager startsTheThreads;
}

[[gnu::noinline]] QObject* OpenQtNetwork(QObject* parent) {
    static const bool started = (StartQtNetworkThreads(), true);
    (void)started;
    return parent;
}

bool SameHostAndPort(const QUrl& url, const QString& base) {
    const QUrl b(base);
    return b.isValid() && !b.host().isEmpty() &&
           url.host().compare(b.host(), Qt::CaseInsensitive) == 0 && url.port(443) == b.port(443);
}

}  // namespace

ServiceAccess::ServiceAccess(QObject* parent, TPageRule rule)
    : QNetworkAccessManager(OpenQtNetwork(parent)), pageRule(std::move(rule)) {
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
        return intoQtRequest(op, request, outgoingData);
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
        return intoQtRequest(op, kept, outgoingData);
    }
    ++refused;
    emit requestRefused(url);
    // An empty address fails at once with an error reply and opens no connection.
    return intoQtRequest(op, QNetworkRequest(QUrl()), nullptr);
}

// Qt's own request making, which starts an access object's HTTP thread on its first http request
// (see StartQtNetworkThreads).
[[gnu::noinline]] QNetworkReply* ServiceAccess::intoQtRequest(Operation op,
                                                              const QNetworkRequest& request,
                                                              QIODevice* outgoingData) {
    return qtRequest(op, request, outgoingData);
}

[[gnu::noinline]] QNetworkReply* ServiceAccess::qtRequest(Operation op,
                                                          const QNetworkRequest& request,
                                                          QIODevice* outgoingData) {
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

}  // namespace neet
