// The program's one HTTPS transport: its network manager, the replies in flight, and the limits
// every transfer keeps (https only, verified peers, same-origin redirects, a size cap checked at
// the headers and while the body streams, a stall timeout and an overall deadline).
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

#include "net/service/download_sink.h"

class QHttpMultiPart;

class QNetworkReply;
class QTemporaryFile;
class QTimer;

namespace neet {

// A finished reply as the transport hands it over.
struct TFinishedTransfer {
    TFinishedTransfer();
    ~TFinishedTransfer();
    TFinishedTransfer(TFinishedTransfer&&) noexcept;
    TFinishedTransfer& operator=(TFinishedTransfer&&) noexcept;

    bool ok = false;
    qint64 byteCount = 0;
    QByteArray bytes;                      // the body when it was kept in memory
    std::unique_ptr<QTemporaryFile> file;  // the complete body file; removed when this goes
    QString errorText;                     // why it failed, empty when ok
    int httpStatus = 0;
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    HttpClient();
    ~HttpClient() override;

    // Creates the manager once, with the given Qt parent; false when one exists already. It is
    // the program's one manager: the service pages load through it too.
    bool ensureManager(QObject* parent);
    QNetworkAccessManager* manager() const { return m_manager; }

    // A GET with the content type "application/x-www-form-urlencoded"; null for an address that
    // is not https or before the manager exists.
    QNetworkReply* get(const QUrl& url, const TTransferOptions& options = {});
    // A POST of the multipart body with one raw header; the reply owns the body afterwards (the
    // body is freed at once when nothing is sent).
    QNetworkReply* postMultipart(const QUrl& url, const QByteArray& headerName,
                                 const QByteArray& headerValue, QHttpMultiPart* body,
                                 const TTransferOptions& options = {});
    // Takes the reply out of the list and hands over what arrived; found is false when it was
    // not there (out then carries only what the reply itself still holds).
    bool removeReply(QNetworkReply* reply, TFinishedTransfer& out);
    int replyCount() const { return int(m_transfers.size()); }

    // No byte for stallMs ends a transfer; so does a transfer still running after deadlineMs.
    void setTimeouts(int stallMs, int deadlineMs);

    // Adds certificate authorities to the process's default TLS settings. For tests, which
    // make their own authority; web pages loaded through the same settings trust it too.
    static void TrustForTests(const QList<QSslCertificate>& authorities);

signals:
    // A reply this transport issued has finished (a page's own replies never come here).
    void transferFinished(QNetworkReply* reply);

private:
    struct TTransfer;
    QNetworkReply* track(QNetworkReply* reply, const TTransferOptions& options);
    TTransfer* find(QNetworkReply* reply) const;
    void readSome(TTransfer& t);
    void fail(TTransfer& t, const QString& why);

    QPointer<QNetworkAccessManager> m_manager;
    std::vector<std::unique_ptr<TTransfer>> m_transfers;
    int m_stallMs = 30000;
    int m_deadlineMs = 600000;
};

}  // namespace neet
