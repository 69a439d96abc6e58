// The service client: the requests the program issues itself (brush and template downloads, the
// sketch site's token and image upload), their pending entries, and the dispatcher that runs each
// finished reply's handler. What the window does with a result comes in through hooks.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "net/service/http_client.h"
#include "net/service/query_fields.h"

class QNetworkReply;

namespace neet {

struct PendingRequest {
    int kind = 0;  // kToken, kPost, kBrush or kTemplate
    QNetworkReply* reply = nullptr;
};

class KeshelNet : public QObject {
    Q_OBJECT
public:
    enum { kToken = 1, kPost = 2, kBrush = 3, kTemplate = 5 };

    // What the window does with results. Every hook may be empty.
    struct THooks {
        std::function<void(const QString&)> log;
        // A complete downloaded file and the name the service gave; false when it could not be
        // used (the window then has added nothing). The file is removed after the call.
        std::function<bool(const QString& path, const QString& name)> brushReady;
        std::function<bool(const QString& path, const QString& name)> templateReady;
        // A download that failed or could not be used, in words for the user.
        std::function<void(const QString& message)> downloadFailed;
        // The sketch site refused or lost an upload.
        std::function<void()> postFailed;
        // An https address from the sketch site's answer, for the desktop's browser.
        std::function<void(const QUrl&)> openUrl;
    };

    explicit KeshelNet(QObject* parent = nullptr);
    ~KeshelNet() override;

    void setHooks(THooks hooks) { m_hooks = std::move(hooks); }
    void setIdentity(const TClientIdentity& who) { m_identity = who; }
    const TClientIdentity& identity() const { return m_identity; }
    // Where downloads are written while they are used.
    void setDataFolder(const QString& folder) { m_dataFolder = folder; }
    HttpClient& client() { return m_client; }

    // Creates the network manager under parent on the first call and routes the finished
    // replies of the client's own requests to onReplyFinished; false when it exists already.
    bool initNetwork(QObject* parent);

    // Requests; each returns the reply, or null when nothing was sent (no service set, no
    // manager, a token already held or asked for, no token for an upload).
    QNetworkReply* brushDownload(int id);
    QNetworkReply* templateDownload(int id);
    QNetworkReply* requestPostToken();
    // Sends a PNG to the sketch site with the token; queues it and starts the busy time.
    QNetworkReply* uploadImage(const QByteArray& png);

    // Runs the handler of the reply's pending entry, drops the entry and frees the reply.
    void onReplyFinished(QNetworkReply* reply);
    void onTokenReply(const QByteArray& bytes);
    void onPostReply(const QByteArray& bytes);

    const std::vector<PendingRequest>& pendingRequests() const { return m_pending; }
    bool hasSketchToken() const { return !m_sketchToken.isEmpty(); }
    qint64 uploadStartTime() const { return m_uploadStartTime; }
    static QByteArray uploadBoundary();
    // Largest body taken for a download, and for a token or upload answer.
    void setSizeCaps(qint64 downloadBytes, qint64 answerBytes);

signals:
    // After a reply's handler ran (or found no entry: kind 0); tests wait for it.
    void replyDispatched(int kind, bool ok);

private:
    QNetworkReply* download(bool isTemplate, int id);
    void log(const QString& line) const;
    void pushed(int kind, QNetworkReply* reply, const char* tag);
    bool runDownload(int kind, TFinishedTransfer& done, QNetworkReply* reply);

    HttpClient m_client;
    THooks m_hooks;
    TClientIdentity m_identity;
    QString m_dataFolder;
    std::vector<PendingRequest> m_pending;
    QByteArray m_sketchToken;
    qint64 m_uploadStartTime = 0;
    qint64 m_downloadCap = qint64(512) << 20;
    qint64 m_answerCap = 1 << 20;
};

}  // namespace neet
