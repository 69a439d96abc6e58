// The service client's own HTTP/1.1 exchange over TLS, behind Qt's reply interface: the manager
// hands the client's https requests here so that every byte of an answer is counted, the header
// block included, which Qt's own transport lets grow without end.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "net/service/http_answer.h"

class QSslSocket;
class QTimer;

namespace neet {

class CappedHttpsReply : public QNetworkReply {
    Q_OBJECT
public:
    // GET or POST (the body read whole from outgoing, which may be null) to an https address. The
    // request's TLS settings, raw headers, redirect policy (same origin or none) and transfer
    // timeout (no byte for that long fails it; 0 waits forever) hold.
    CappedHttpsReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                     QIODevice* outgoing, QObject* parent);
    ~CappedHttpsReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void connectTo(const QUrl& url);
    void sendRequest();
    void readSocket();
    // Handles the reader's events until it needs more bytes; false once the reply has finished
    // or gone to another address.
    bool work();
    bool headArrived();
    void socketClosed();
    void bodyDone();
    void fail(NetworkError code, const QString& text);
    void finishNow();

    QByteArray m_method;
    QByteArray m_upload;
    QPointer<QSslSocket> m_socket;
    QTimer* m_stall = nullptr;
    std::unique_ptr<CHttpAnswerReader> m_answer;  // the answer of the current connection
    QByteArray m_body;                            // body bytes not read yet
    bool m_done = false;
    int m_redirects = 0;
};

}  // namespace neet
