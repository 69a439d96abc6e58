/*
 * Runs a GET or POST over a new TLS socket for each address it visits and presents the answer as a
 * QNetworkReply. The constructor queues connectTo; once the socket is encrypted, sendRequest
 * writes the request and creates the reader, readSocket feeds it, and work turns its events into
 * headers, body bytes or an end. An accepted redirect goes back to connectTo within the same
 * reply. The exchange ends in bodyDone or fail, which set m_done before finishNow and the last
 * signals. A slot may call abort during an emit, so m_done is checked again before the exchange
 * goes on.
 */
#include "net/service/capped_reply.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace neet {

namespace {

constexpr int kMaxRedirects = 20;
// With the default header cap of 65536 bytes, the reader holds at most 65536 + 16384 = 81920
// unparsed header bytes before it fails.
constexpr qint64 kReadStep = 16 * 1024;

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(443) == b.port(443);
}

// Reached only for a status of 400 or more. Codes outside the table fall back by class: 502 gives
// UnknownServerError, 418 gives UnknownContentError.
QNetworkReply::NetworkError StatusError(int status) {
    static constexpr struct {
        int status;
        QNetworkReply::NetworkError error;
    } kStatusErrors[] = {
        {401, QNetworkReply::AuthenticationRequiredError},
        {403, QNetworkReply::ContentAccessDenied},
        {404, QNetworkReply::ContentNotFoundError},
        {405, QNetworkReply::ContentOperationNotPermittedError},
        {409, QNetworkReply::ContentConflictError},
        {410, QNetworkReply::ContentGoneError},
        {500, QNetworkReply::InternalServerError},
        {501, QNetworkReply::OperationNotImplementedError},
        {503, QNetworkReply::ServiceUnavailableError},
    };
    for (const auto& known : kStatusErrors)
        if (known.status == status) return known.error;
    return status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
}

QNetworkReply::NetworkError SocketError(QAbstractSocket::SocketError e) {
    switch (e) {
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::RemoteHostClosedError:
            return QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return QNetworkReply::SslHandshakeFailedError;
        default:
            break;
    }
    return QNetworkReply::UnknownNetworkError;
}

}  // namespace

CappedHttpsReply::CappedHttpsReply(QNetworkAccessManager::Operation op,
                                   const QNetworkRequest& request, QIODevice* outgoing,
                                   QObject* parent)
    : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    m_method = op == QNetworkAccessManager::PostOperation ? "POST" : "GET";
    if (outgoing) {
        if (!outgoing->isOpen()) outgoing->open(QIODevice::ReadOnly);
        // Kept whole because a 307 or 308 redirect sends the same body again on a new connection,
        // when the device has already been read to its end.
        m_upload = outgoing->readAll();
    }
    open(QIODevice::ReadOnly);
    const int stallMs = request.transferTimeout();
    // Without a timeout m_stall stays null, so each use of it has to test the pointer first.
    if (stallMs > 0) {
        m_stall = new QTimer(this);
        m_stall->setSingleShot(true);
        m_stall->setInterval(stallMs);
        connect(m_stall, &QTimer::timeout, this, [this] {
            fail(OperationCanceledError,
                 QStringLiteral("Timed out: no data for %1 ms").arg(m_stall->interval()));
        });
    }
    // Once the manager has wired the reply up: even a failure at once must reach its finished.
    QMetaObject::invokeMethod(
        this, [this] { connectTo(url()); }, Qt::QueuedConnection);
}

CappedHttpsReply::~CappedHttpsReply() = default;

// Starts the exchange with one address, for the first request and for each redirect. The caller
// must have set url() to the same address, since sendRequest builds its request from url().
void CappedHttpsReply::connectTo(const QUrl& to) {
    if (m_done) return;
    if (m_socket) {
        // Disconnected first, so that abort cannot report the old socket's closing to
        // socketClosed. Deletion is deferred because a redirect arrives here from inside that
        // socket's own readyRead.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    // A null reader means that no request has gone out on this connection; readSocket does nothing
    // until sendRequest creates a new one.
    m_answer.reset();
    auto* socket = new QSslSocket(this);
    m_socket = socket;
    socket->setSslConfiguration(request().sslConfiguration());
    socket->setPeerVerifyName(to.host());
    connect(socket, &QSslSocket::encrypted, this, &CappedHttpsReply::sendRequest);
    connect(socket, &QIODevice::readyRead, this, &CappedHttpsReply::readSocket);
    connect(socket, &QAbstractSocket::disconnected, this, &CappedHttpsReply::socketClosed);
    // A long upload is activity too.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        if (m_stall && !m_done) m_stall->start();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (m_done) return;
        // A peer that closes is not a failure in itself: a body without a declared length ends
        // just that way, so socketClosed lets the reader decide.
        if (e == QAbstractSocket::RemoteHostClosedError) {
            socketClosed();
            return;
        }
        fail(SocketError(e), m_socket ? m_socket->errorString() : QString());
    });
    if (m_stall) m_stall->start();
    socket->connectToHostEncrypted(to.host(), quint16(to.port(443)));
}

// Runs on the encrypted signal, so neither headers nor body leave before the handshake is
// complete.
void CappedHttpsReply::sendRequest() {
    if (m_done || !m_socket) return;
    const QUrl at = url();
    QByteArray target =
        at.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) target.prepend('/');
    QByteArray head = m_method + ' ' + target + " HTTP/1.1\r\n";
    head += "Host: " + at.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8() +
            "\r\n";
    for (const QByteArray& name : request().rawHeaderList()) {
        // These four describe the connection and the framing, which are decided here; a copy from
        // the caller could contradict the lines written below.
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection" ||
            lower == "transfer-encoding")
            continue;
        head += name + ": " + request().rawHeader(name) + "\r\n";
    }
    if (m_method == "POST")
        head += "Content-Length: " + QByteArray::number(m_upload.size()) + "\r\n";
    // Each connection carries one exchange, so the end of the stream can mark the end of a body
    // that has neither length nor chunks.
    head += "Connection: close\r\n\r\n";
    m_socket->write(head);
    if (m_method == "POST") m_socket->write(m_upload);
    m_answer = std::make_unique<CHttpAnswerReader>();
}

// The base class counts what QIODevice has already buffered; m_body holds the bytes it has not
// fetched yet.
qint64 CappedHttpsReply::bytesAvailable() const {
    return QNetworkReply::bytesAvailable() + m_body.size();
}

qint64 CappedHttpsReply::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, m_body.size());
    // An empty buffer means 0 while more may come, and -1, the end of the data, once the reply is
    // done.
    if (n <= 0) return m_done ? -1 : 0;
    std::memcpy(data, m_body.constData(), size_t(n));
    m_body.remove(0, int(n));
    return n;
}

// After the reply has ended this changes nothing, because fail returns at once when m_done is set.
void CappedHttpsReply::abort() {
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void CappedHttpsReply::readSocket() {
    if (m_done || !m_socket || !m_answer) return;
    if (m_stall) m_stall->start();
    // Remembered so the loop can tell when work has replaced the socket (a redirect) or cleared it
    // (the end). The old object is still alive then, as it is only deleted later.
    QSslSocket* socket = m_socket;
    while (socket->bytesAvailable() > 0) {
        // A step at a time: the header cap is checked before more is taken in.
        const QByteArray step = socket->read(kReadStep);
        m_answer->Add(step.constData(), step.size());
        if (!work() || m_socket != socket) return;
    }
}

bool CappedHttpsReply::work() {
    // Lets one step announce its body once: three small chunks in a step give three kBody events
    // but a single readyRead.
    const qint64 before = m_body.size();
    for (;;) {
        switch (m_answer->Next()) {
            case CHttpAnswerReader::EEvent::kMore:
                if (m_body.size() > before) emit readyRead();
                return !m_done;
            case CHttpAnswerReader::EEvent::kHead:
                if (!headArrived()) return false;
                break;
            case CHttpAnswerReader::EEvent::kBody:
                m_body += m_answer->TakeBody();
                break;
            case CHttpAnswerReader::EEvent::kDone:
                // Body bytes gathered in this pass have not been announced yet; bodyDone emits
                // readyRead for them before it finishes.
                bodyDone();
                return false;
            case CHttpAnswerReader::EEvent::kFailed:
                fail(m_answer->closedEarly() ? RemoteHostClosedError : ProtocolFailure,
                     m_answer->failure());
                return false;
        }
    }
}

// Either follows a redirect or publishes status and headers. False tells work to stop at once,
// since connectTo has then dropped the reader or the reply has ended.
bool CappedHttpsReply::headArrived() {
    const int status = m_answer->status();
    QByteArray location;
    for (const auto& f : m_answer->fields())
        if (f.first.compare("location", Qt::CaseInsensitive) == 0) location = f.second;
    const QVariant policy = request().attribute(QNetworkRequest::RedirectPolicyAttribute);
    const bool manual = policy.isValid() && policy.toInt() == QNetworkRequest::ManualRedirectPolicy;
    // With the manual policy, or without a Location, a redirect status is handed to the caller
    // like an ordinary answer.
    if (IsRedirect(status) && !location.isEmpty() && !manual) {
        const QUrl to = url().resolved(QUrl::fromEncoded(location));
        if (!to.isValid() || !SameOrigin(url(), to)) {
            fail(InsecureRedirectError, QStringLiteral("Refused redirect"));
            return false;
        }
        // The count covers the whole reply: the 20th redirect is still followed, the 21st fails.
        if (++m_redirects > kMaxRedirects) {
            fail(TooManyRedirectsError, QStringLiteral("Too many redirects"));
            return false;
        }
        // 303 turns into a GET, and so does a POST answered by 301 or 302; 307 and 308 keep both
        // method and body.
        if (status == 303 || ((status == 301 || status == 302) && m_method == "POST")) {
            m_method = "GET";
            m_upload.clear();
        }
        emit redirected(to);
        if (m_done) return false;
        setUrl(to);
        connectTo(to);
        return false;
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 QString::fromLatin1(m_answer->reason()));
    for (const auto& f : m_answer->fields()) {
        // A repeated header is joined rather than overwritten: "Vary: A" and "Vary: B" read back
        // as "A, B".
        const QByteArray old = rawHeader(f.first);
        setRawHeader(f.first, old.isEmpty() ? f.second : old + ", " + f.second);
    }
    emit metaDataChanged();
    return !m_done;
}

void CappedHttpsReply::bodyDone() {
    if (m_done) return;
    if (!m_body.isEmpty()) emit readyRead();
    if (m_done) return;
    const int status = m_answer ? m_answer->status() : 0;
    // Unlike fail, this keeps m_body, so the caller can still read the page or message that came
    // with the error status.
    if (status >= 400) {
        const NetworkError code = StatusError(status);
        setError(code, QStringLiteral("Server replied: %1 %2")
                           .arg(status)
                           .arg(QString::fromLatin1(m_answer->reason())));
        m_done = true;
        finishNow();
        emit errorOccurred(code);
        emit finished();
        return;
    }
    m_done = true;
    finishNow();
    emit finished();
}

void CappedHttpsReply::socketClosed() {
    if (m_done) return;
    if (m_socket && m_socket->bytesAvailable() > 0) readSocket();
    if (m_done) return;
    if (!m_answer) {
        fail(RemoteHostClosedError, QStringLiteral("The connection closed before any answer"));
        return;
    }
    // Tells the reader that nothing more will come. A body that runs to the end of the stream is
    // then complete; an answer cut short fails as closed early.
    m_answer->Close();
    work();
}

// The first ending wins: m_done is set before anything is emitted, so an abort from a slot cannot
// finish the reply twice. The partial body is dropped, and error and finished state are in place
// before the signals go out.
void CappedHttpsReply::fail(NetworkError code, const QString& text) {
    if (m_done) return;
    m_done = true;
    m_body.clear();
    setError(code, text);
    finishNow();
    emit errorOccurred(code);
    emit finished();
}

// Releases the timer and socket but emits nothing of the reply's own; callers set m_done and any
// error first. Clearing m_socket also ends a readSocket loop further up the stack.
void CappedHttpsReply::finishNow() {
    if (m_stall) m_stall->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    setFinished(true);
}

}  // namespace neet
