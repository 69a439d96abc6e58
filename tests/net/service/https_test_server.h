// A local HTTPS server for the client tests: certificates made at test time by openssl (an
// authority the client is told to trust, and a second one it is not), listening on 127.0.0.1
// only, answering each request through a handler the test gives.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QSslSocket;

namespace net_test {

struct TRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

// The certificates of one test run.
struct TCertificates {
    bool ok = false;
    QSslCertificate authority;  // trusted by the client in tests
    QSslCertificate server;     // 127.0.0.1, signed by authority
    QSslKey serverKey;
    QSslCertificate rogueServer;  // 127.0.0.1, signed by an authority nobody trusts
    QSslKey rogueKey;
};
// Made once per process in a temporary folder (openssl must be installed).
const TCertificates& Certificates();

class CTestHttpsServer : public QTcpServer {
public:
    using Handler = std::function<void(const TRequest&, QSslSocket*)>;
    explicit CTestHttpsServer(bool rogue = false);
    ~CTestHttpsServer() override;
    bool start();              // 127.0.0.1, a free port
    QString hostPort() const;  // "127.0.0.1:port"
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const std::vector<TRequest>& requests() const { return m_requests; }
    int count(const QByteArray& pathStart) const;

    // Writes a whole answer and closes the connection once it has been sent.
    static void Respond(QSslSocket* socket, int status, const QByteArray& body,
                        const QList<QPair<QByteArray, QByteArray>>& headers = {});

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QSslSocket* socket);
    bool m_rogue;
    Handler m_handler;
    std::vector<TRequest> m_requests;
    QMap<QSslSocket*, QByteArray> m_pending;
};

// The test authority trusted (once per process) and the server started; false when the
// certificates could not be made or the server not started.
bool StartTrusted(CTestHttpsServer& server);

// pngcheck's verbose report of the PNG bytes; empty when pngcheck refuses them.
QString PngCheckReport(const QByteArray& png);

// Runs the event loop until done() holds; no time limit decides anything.
void WaitUntil(const std::function<bool()>& done);

}  // namespace net_test
