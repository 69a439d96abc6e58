/*
 * Sends https GETs and multipart POSTs and keeps one record per running reply, pairing it with the
 * sink that takes the body and judges the limits. track wires the reply's signals, and their
 * handlers look the record up again with find, so a signal or timer that comes after removeReply
 * does nothing. When the manager reports finished, transferFinished goes out and its receiver
 * calls removeReply, which drains the rest and settles the outcome. ensureManager has to run
 * first, since get and postMultipart return null without a manager.
 */
#include "net/service/http_client.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>

#include "net/service/service_access.h"

namespace neet {

// The reply is borrowed: dropping a record does not free it, so whoever calls removeReply still
// has to. Records sit behind unique_ptr, so a reference from find stays valid when the vector
// grows.
struct HttpClient::TTransfer {
    TTransfer(QNetworkReply* r, const TTransferOptions& options) : reply(r), sink(options) {}
    QNetworkReply* reply;
    CDownloadSink sink;
};

// Defined here because the header only forward-declares QTemporaryFile, and destroying or moving
// its unique_ptr needs the complete type.
TFinishedTransfer::TFinishedTransfer() = default;
TFinishedTransfer::~TFinishedTransfer() = default;
TFinishedTransfer::TFinishedTransfer(TFinishedTransfer&&) noexcept = default;
TFinishedTransfer& TFinishedTransfer::operator=(TFinishedTransfer&&) noexcept = default;

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

bool HttpClient::ensureManager(QObject* parent) {
    if (m_manager) return false;
    // The pages share it: one TLS setting, one origin rule for pages and the client alike.
    m_manager = new ServiceAccess(parent);
    // Only the client's own replies go on to its dispatcher; a page's belong to its view.
    connect(m_manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        if (find(reply)) emit transferFinished(reply);
    });
    return true;
}

void HttpClient::setTimeouts(int stallMs, int deadlineMs) {
    // A stall of 0 would switch Qt's transfer timeout off, so both values are raised to at least
    // 1: (0, -5) becomes 1 and 1. Transfers already running keep the values they started with.
    m_stallMs = std::max(1, stallMs);
    m_deadlineMs = std::max(1, deadlineMs);
}

void HttpClient::TrustForTests(const QList<QSslCertificate>& authorities) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(conf);
}

namespace {

QNetworkRequest MakeRequest(const QUrl& url, int stallMs) {
    QNetworkRequest request(url);
    // Without this mark ServiceAccess::createRequest would judge the request by the rule for
    // pages.
    ServiceAccess::MarkClientRequest(request);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(conf);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // Qt would otherwise inflate gzip bodies before the size cap could count them.
    request.setRawHeader("Accept-Encoding", "identity");
    // The stall timer restarts whenever bytes move, so a slow trickle does not trip it; the
    // deadline timer in track ends that case.
    request.setTransferTimeout(stallMs);
    return request;
}

// Not from inside the reply's own signal: abort emits finished at once.
void abortLater(QNetworkReply* reply) {
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool IsHttps(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace

QNetworkReply* HttpClient::get(const QUrl& url, const TTransferOptions& options) {
    if (!m_manager || !IsHttps(url)) return nullptr;
    QNetworkRequest request = MakeRequest(url, m_stallMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    return track(m_manager->get(request), options);
}

QNetworkReply* HttpClient::postMultipart(const QUrl& url, const QByteArray& headerName,
                                         const QByteArray& headerValue, QHttpMultiPart* body,
                                         const TTransferOptions& options) {
    if (!m_manager || !IsHttps(url)) {
        delete body;
        return nullptr;
    }
    QNetworkRequest request = MakeRequest(url, m_stallMs);
    request.setRawHeader(headerName, headerValue);
    QNetworkReply* reply = m_manager->post(request, body);
    if (!reply) {
        delete body;
        return nullptr;
    }
    // Qt reads the body while it sends, so the body has to live as long as the reply.
    body->setParent(reply);
    return track(reply, options);
}

QNetworkReply* HttpClient::track(QNetworkReply* reply, const TTransferOptions& options) {
    if (!reply) return nullptr;
    auto t = std::make_unique<TTransfer>(reply, options);
    // Bounds what Qt buffers for us between reads.
    reply->setReadBufferSize(1 << 20);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        TTransfer* t = find(reply);
        if (!t) return;
        bool known = false;
        const qint64 length =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        t->sink.Headers(known, length, reply->rawHeader("Content-Encoding"),
                        reply->rawHeader("Content-Disposition"));
        // The sink has set its own reason by now, and fail returns early on a failed sink, so the
        // abort is queued directly.
        if (t->sink.failed()) abortLater(reply);
    });
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        if (TTransfer* t = find(reply)) readSome(*t);
    });
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
        TTransfer* t = find(reply);
        // The target may be relative: /b seen from /a resolves to the same host and passes, while
        // an http target ends the transfer.
        if (t && !IsHttps(reply->url().resolved(to))) fail(*t, QStringLiteral("Refused redirect"));
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] {
        if (TTransfer* t = find(reply)) fail(*t, QStringLiteral("Timed out"));
    });
    deadline->start(m_deadlineMs);
    m_transfers.push_back(std::move(t));
    return reply;
}

HttpClient::TTransfer* HttpClient::find(QNetworkReply* reply) const {
    for (const auto& t : m_transfers)
        if (t->reply == reply) return t.get();
    return nullptr;
}

void HttpClient::fail(TTransfer& t, const QString& why) {
    // The first reason wins: removeReply reports it ahead of the cancel error that the abort
    // leaves on the reply.
    if (t.sink.failed()) return;
    t.sink.Fail(why);
    abortLater(t.reply);
}

void HttpClient::readSome(TTransfer& t) {
    if (!t.reply->isOpen()) return;
    char chunk[65536];
    for (;;) {
        const qint64 n = t.reply->read(chunk, sizeof chunk);
        if (n <= 0) return;
        // Reading goes on after the sink fails, so the states before and after the chunk are
        // compared to queue one abort, not one per chunk.
        const bool wasFailed = t.sink.failed();
        t.sink.Data(chunk, n);
        if (!wasFailed && t.sink.failed()) abortLater(t.reply);
    }
}

bool HttpClient::removeReply(QNetworkReply* reply, TFinishedTransfer& out) {
    out = TFinishedTransfer();
    auto it = std::find_if(m_transfers.begin(), m_transfers.end(),
                           [reply](const auto& t) { return t->reply == reply; });
    const bool found = it != m_transfers.end();
    out.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!found) {
        // Not ours: nothing was counted, so only a bounded look at what it holds.
        out.bytes = reply->read(1 << 20);
        out.byteCount = out.bytes.size();
        out.ok = reply->error() == QNetworkReply::NoError;
        if (!out.ok) out.errorText = reply->errorString();
        return false;
    }
    std::unique_ptr<TTransfer> t = std::move(*it);
    m_transfers.erase(it);
    // Qt may still buffer the end of the body when finished comes; without this read, count and
    // Finish would miss it.
    readSome(*t);
    out.byteCount = t->sink.count();
    if (t->sink.failed()) {
        out.errorText = t->sink.failure();
    } else if (reply->error() != QNetworkReply::NoError) {
        out.errorText = reply->errorString();
    } else if (!t->sink.Finish()) {
        out.errorText = t->sink.failure();
    }
    // Success is read off the text, so a failing branch has to leave one; bytes and file are
    // handed over on success alone.
    out.ok = out.errorText.isEmpty();
    if (out.ok) {
        out.bytes = t->sink.takeBody();
        out.file = t->sink.takeFile();
    }
    return true;
}

}  // namespace neet
