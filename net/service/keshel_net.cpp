/*
 * Sends the program's own requests, remembers each reply with its kind in m_pending, and runs the
 * matching handler when the reply ends. HttpClient reports the end; onReplyFinished takes the
 * result out of the client, looks the kind up, and passes the outcome on through the hooks and
 * replyDispatched. The token links two requests: requestPostToken's answer fills m_sketchToken,
 * uploadImage needs it, and a 401 or 403 to an upload clears it. initNetwork has to run before a
 * request, and downloads also need the data folder set.
 */
#include "net/service/keshel_net.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

#include "base/system/clock.h"
#include "net/service/download_name.h"
#include "net/service/service_endpoints.h"

namespace neet {

KeshelNet::KeshelNet(QObject* parent) : QObject(parent) {}

KeshelNet::~KeshelNet() = default;

void KeshelNet::log(const QString& line) const {
    // Calling an empty std::function throws, so hooks are tested before they are called.
    if (m_hooks.log) m_hooks.log(line);
}

void KeshelNet::setSizeCaps(qint64 downloadBytes, qint64 answerBytes) {
    // Both caps are copied into the options when a request is made, so a change leaves running
    // transfers as they are.
    m_downloadCap = downloadBytes;
    m_answerCap = answerBytes;
}

bool KeshelNet::initNetwork(QObject* parent) {
    // A repeated call returns here while the manager lives; connecting twice would dispatch one
    // reply twice.
    if (!m_client.ensureManager(parent)) return false;
    connect(&m_client, &HttpClient::transferFinished, this, &KeshelNet::onReplyFinished);
    return true;
}

void KeshelNet::pushed(int kind, QNetworkReply* reply, const char* tag) {
    m_pending.push_back({kind, reply});
    log(QString::number(m_pending.size()) + QStringLiteral(" items pushed ") + QLatin1String(tag));
}

QNetworkReply* KeshelNet::brushDownload(int id) {
    return download(false, id);
}

QNetworkReply* KeshelNet::templateDownload(int id) {
    return download(true, id);
}

QNetworkReply* KeshelNet::download(bool isTemplate, int id) {
    if (!ServiceConfigured()) return nullptr;
    const QString text = DownloadUrlText(m_identity, isTemplate, id);
    TTransferOptions options;
    options.maxBytes = m_downloadCap;
    // The folder goes into the options because runDownload hands its hook a file path and rejects
    // a result without a file.
    options.fileFolder = m_dataFolder;
    QNetworkReply* reply =
        m_dataFolder.isEmpty() ? nullptr : m_client.get(QUrl(text, QUrl::TolerantMode), options);
    log(text);
    log(isTemplate ? QStringLiteral("KeshelNet::templateDownload")
                   : QStringLiteral("KeshelNet::brushDownload"));
    log(text);
    if (reply) {
        m_pending.push_back({isTemplate ? kTemplate : kBrush, reply});
    }
    return reply;
}

QNetworkReply* KeshelNet::requestPostToken() {
    if (!m_sketchToken.isEmpty() || !ServiceConfigured()) return nullptr;
    // One request at a time: a second menu opening while the first is under way asks nothing.
    for (const PendingRequest& p : m_pending)
        if (p.kind == kToken) return nullptr;
    TTransferOptions options;
    options.maxBytes = m_answerCap;
    // Asked of the primary host even when the secondary one is chosen, unlike downloads, which
    // follow the choice.
    QNetworkReply* reply = m_client.get(
        QUrl(primaryBaseUrl() + QStringLiteral("skrawl_sketch_token.php"), QUrl::TolerantMode),
        options);
    if (reply) pushed(kToken, reply, "[token]");
    return reply;
}

QByteArray KeshelNet::uploadBoundary() {
    return QByteArrayLiteral("qqk450xly815owz796uwf4004048144");
}

QNetworkReply* KeshelNet::uploadImage(const QByteArray& png) {
    const QString host = ServiceEndpoints().sketchHost;
    if (m_sketchToken.isEmpty() || host.isEmpty() || png.isEmpty()) return nullptr;
    const QByteArray boundary = uploadBoundary();
    const QByteArray type = QByteArrayLiteral("image/png; boundary=\"") + boundary + '"';
    const QByteArray disposition =
        QByteArrayLiteral("form-data; name=\"medium\"; filename=\"IMG_0892.PNG\"");
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    body->setBoundary(boundary);
    for (int i = 0; i < 2; ++i) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        part.setHeader(QNetworkRequest::ContentTypeHeader, type);
        if (i == 1) part.setBody(png);
        body->append(part);
    }
    const QString text =
        QStringLiteral("https://") + host + QStringLiteral("/api/temporary_media/?");
    TTransferOptions options;
    options.maxBytes = m_answerCap;
    // A zero byte does not belong in a header value, so the token is sent up to the first one:
    // "ab", zero, "c" goes out as "ab".
    const int zero = m_sketchToken.indexOf('\0');
    // postMultipart takes over the body even when it returns null, so nothing is deleted here.
    QNetworkReply* reply =
        m_client.postMultipart(QUrl(text, QUrl::TolerantMode), QByteArrayLiteral("X-Access-Token"),
                               zero < 0 ? m_sketchToken : m_sketchToken.left(zero), body, options);
    log(text);
    if (reply) {
        m_uploadStartTime = GetTimeMs();
        pushed(kPost, reply, "[post]");
    }
    return reply;
}

// Accepts an object with a non-empty string under "token", such as {"token":"abc"}. A number, an
// empty string or broken JSON leaves m_sketchToken unchanged, and requestPostToken can ask again
// while it is empty.
void KeshelNet::onTokenReply(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonValue token = doc.object().value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty()) return;
    m_sketchToken = token.toString().toUtf8();
}

// Looks for a non-empty string in {"data":{"redirect_url":"..."}} and stops silently at the first
// level that is missing or of the wrong type.
void KeshelNet::onPostReply(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonValue data = doc.object().value(QStringLiteral("data"));
    if (!data.isObject()) return;
    const QJsonValue redirect = data.toObject().value(QStringLiteral("redirect_url"));
    if (!redirect.isString() || redirect.toString().isEmpty()) return;
    const QUrl url(redirect.toString(), QUrl::TolerantMode);
    // Only a page of the sites this build talks to: file:// or a custom scheme would hand the
    // desktop something to run, and any other host could pose as the site.
    if (!IsConfiguredServiceAddress(url)) {
        log(QStringLiteral("Refused address from the answer"));
        return;
    }
    if (m_hooks.openUrl) m_hooks.openUrl(url);
}

bool KeshelNet::runDownload(int kind, TFinishedTransfer& done, QNetworkReply* reply) {
    const QByteArray header = reply->rawHeader("Content-Disposition");
    log(QStringLiteral("Content-Disposition: ") + QString::fromUtf8(header));
    const bool isBrush = kind == kBrush;
    // The name is shown in the brush list and logged: no paths, controls or direction marks.
    const QString name = SafeFileName(NameFromContentDisposition(header, isBrush));
    if (isBrush) log(QString::fromUtf8(header));
    if (!done.file) return false;
    const QString path = done.file->fileName();
    // The handler may reopen the file by its name; our handle holds no lock on it.
    done.file->close();
    const auto& hook = isBrush ? m_hooks.brushReady : m_hooks.templateReady;
    // A missing hook counts as not used, so the user is told through downloadFailed.
    const bool used = hook && hook(path, name);
    log((isBrush ? QStringLiteral("KeshelNet::onBrushStoreReply ")
                 : QStringLiteral("KeshelNet::onTemplateReply ")) +
        path);
    log(QStringLiteral("fileName: ") + name);
    done.file.reset();
    return used;
}

void KeshelNet::onReplyFinished(QNetworkReply* reply) {
    if (!reply) return;
    TFinishedTransfer done;
    // Taken out first, so the count logged below covers only the other replies still listed.
    const bool found = m_client.removeReply(reply, done);
    QString line = found ? QStringLiteral("Finished (") + QString::number(m_client.replyCount()) +
                               QStringLiteral(") : ")
                         : QStringLiteral("Reply not found : ");
    line += done.ok ? QString::number(done.byteCount) + QStringLiteral(" bytes -> ")
                    : done.errorText + QStringLiteral(" -> ");
    line += reply->url().toString();
    log(line);

    int kind = 0;
    for (const PendingRequest& p : m_pending) {
        if (p.reply == reply &&
            (p.kind == kToken || p.kind == kPost || p.kind == kBrush || p.kind == kTemplate)) {
            kind = p.kind;
            break;
        }
    }
    if (kind == 0) {
        // deleteLater, here and below, because the reply is still emitting finished further up the
        // stack when this runs from its signal.
        reply->deleteLater();
        emit replyDispatched(0, done.ok);
        return;
    }

    // Indexed by kind: kTemplate is 5, so slot 4 is filler. The search above lets only the four
    // known kinds through, which keeps the index in range; a new kind needs its label at its own
    // number.
    static const char* const labels[] = {
        "", "Skrawl Sketch Token: ", "Skrawl Sketch Post: ", "Brush Store: ", "", "New Template: "};
    log(QLatin1String(labels[kind]) + QString::number(done.byteCount) +
        QStringLiteral(" bytes received"));
    // For a token or a post this says only that the transfer completed, not that the answer was of
    // use; a download replaces it with the hook's verdict.
    bool used = done.ok;
    if (done.ok) {
        if (kind == kToken) onTokenReply(done.bytes);
        if (kind == kPost) onPostReply(done.bytes);
        if (kind == kBrush || kind == kTemplate) used = runDownload(kind, done, reply);
    } else if (kind == kPost && (done.httpStatus == 401 || done.httpStatus == 403)) {
        // The site no longer takes this token; the next menu opening asks for a new one.
        m_sketchToken.clear();
    }

    // By the reply: a nested dispatch inside a handler may have moved the others.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->reply == reply) {
            // erase invalidates the iterator, so the loop has to end here.
            m_pending.erase(it);
            break;
        }
    }
    const char* remained = kind == kToken  ? " items remained [token]"
                           : kind == kPost ? " items remained [post]"
                                           : " items remained [store]";
    log(QString::number(m_pending.size()) + QLatin1String(remained));
    reply->deleteLater();
    // The entry is gone by now, so a hook that looks at pendingRequests or starts a new request
    // does not meet it.
    if (kind == kPost && !done.ok && m_hooks.postFailed) m_hooks.postFailed();
    if ((kind == kBrush || kind == kTemplate) && !used && m_hooks.downloadFailed) {
        // A complete file that the hook rejects has done.ok true and used false and gives the
        // first text; a transfer past its deadline gives "The download failed: Timed out".
        m_hooks.downloadFailed(done.ok ? QStringLiteral("The download could not be used.")
                                       : QStringLiteral("The download failed: ") + done.errorText);
    }
    emit replyDispatched(kind, used);
}

}  // namespace neet
