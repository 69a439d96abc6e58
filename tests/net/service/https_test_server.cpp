/*
 * Makes two short-lived certificate chains with the openssl command and serves HTTPS on the
 * loopback address, storing a copy of each complete request before it is answered. An accepted
 * connection becomes a QSslSocket whose decrypted bytes collect in m_pending until header and body
 * are whole. The handler, or a 404 when there is none, then answers through Respond, which closes
 * the connection. All of this runs on socket signals, so nothing moves unless the caller turns the
 * event loop, as WaitUntil does.
 */
#include "tests/net/service/https_test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

#include "net/service/http_client.h"

namespace net_test {

namespace {

bool Run(const QString& folder, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(-1)) return false;
    p.waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crashed openssl is ruled out
    // first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An unreadable file gives empty bytes, from which the certificate or key comes out null, and the
// final check in Certificates catches that.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An authority (name.ca.pem) and a 127.0.0.1 server certificate it signs (name.pem, name.key).
bool MakePair(const QString& folder, const QString& name) {
    // With -nodes the keys are written unencrypted, so openssl asks for no passphrase and QSslKey
    // needs none.
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QFile ext(folder + "/" + name + ".ext");
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write(
        "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n"
        "extendedKeyUsage=serverAuth\n");
    // Closing flushes the buffered text to disk before openssl reads the file by name.
    ext.close();
    // The order matters: the last command signs the request of the second with the authority key
    // of the first, and && stops at the first failure.
    return Run(folder, QStringList{"req", "-x509"} + ec +
                           QStringList{"-keyout", name + ".ca.key", "-out", name + ".ca.pem",
                                       "-days", "2", "-subj", "/CN=" + name + " test authority",
                                       "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                       "keyUsage=critical,keyCertSign,cRLSign"}) &&
           Run(folder, QStringList{"req"} + ec +
                           QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj",
                                       "/CN=127.0.0.1"}) &&
           Run(folder, {"x509", "-req", "-in", name + ".csr", "-CA", name + ".ca.pem", "-CAkey",
                        name + ".ca.key", "-CAcreateserial", "-out", name + ".pem", "-days", "2",
                        "-extfile", name + ".ext"});
}

}  // namespace

const TCertificates& Certificates() {
    // Everything is read into memory here because the temporary folder is deleted when the lambda
    // returns. A failed attempt is kept as well, with ok still false, and is not repeated.
    static TCertificates certs = [] {
        TCertificates c;
        QTemporaryDir dir;
        if (!dir.isValid() || !MakePair(dir.path(), "good") || !MakePair(dir.path(), "rogue"))
            return c;
        const QString p = dir.path() + "/";
        c.authority = QSslCertificate(Read(p + "good.ca.pem"));
        c.server = QSslCertificate(Read(p + "good.pem"));
        c.serverKey = QSslKey(Read(p + "good.key"), QSsl::Ec);
        c.rogueServer = QSslCertificate(Read(p + "rogue.pem"));
        c.rogueKey = QSslKey(Read(p + "rogue.key"), QSsl::Ec);
        c.ok = !c.authority.isNull() && !c.server.isNull() && !c.serverKey.isNull() &&
               !c.rogueServer.isNull() && !c.rogueKey.isNull();
        return c;
    }();
    return certs;
}

CTestHttpsServer::CTestHttpsServer(bool rogue) : m_rogue(rogue) {}

CTestHttpsServer::~CTestHttpsServer() {
    close();
}

bool CTestHttpsServer::start() {
    return listen(QHostAddress::LocalHost, 0);
}

QString CTestHttpsServer::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(serverPort());
}

int CTestHttpsServer::count(const QByteArray& pathStart) const {
    int n = 0;
    for (const TRequest& r : m_requests)
        if (r.target.startsWith(pathStart)) ++n;
    return n;
}

void CTestHttpsServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        // Nothing is connected to the socket yet, so it can be deleted directly.
        delete socket;
        return;
    }
    const TCertificates& c = Certificates();
    socket->setLocalCertificate(m_rogue ? c.rogueServer : c.server);
    socket->setPrivateKey(m_rogue ? c.rogueKey : c.serverKey);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // The map key is a bare address. Without this removal, a later socket allocated at the same
    // address would start with the old one's leftover bytes.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    socket->startServerEncryption();
}

void CTestHttpsServer::readFrom(QSslSocket* socket) {
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    // The signal can come for a mere fragment, so an incomplete request stays in the buffer for
    // the next call.
    if (end < 0) return;
    TRequest r;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const int length = r.headers.value("content-length").toInt();
    // A missing length reads as 0, so a GET is complete at its blank line. With end at 50 and a
    // length of 10, at least 64 bytes must be there.
    if (buffer.size() < end + 4 + length) return;
    r.body = buffer.mid(end + 4, length);
    buffer.clear();
    m_requests.push_back(r);
    if (m_handler)
        m_handler(r, socket);
    else
        Respond(socket, 404, "no handler");
}

void CTestHttpsServer::Respond(QSslSocket* socket, int status, const QByteArray& body,
                               const QList<QPair<QByteArray, QByteArray>>& headers) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    for (const auto& h : headers) head += h.first + ": " + h.second + "\r\n";
    socket->write(head + "\r\n" + body);
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket] {
        // Both counts must be zero: the first covers plain bytes not yet encrypted, the second
        // encrypted bytes not yet handed to the network.
        if (socket->bytesToWrite() == 0 && socket->encryptedBytesToWrite() == 0)
            socket->disconnectFromHost();
    });
}

bool StartTrusted(CTestHttpsServer& server) {
    if (!Certificates().ok) return false;
    static bool trusted = false;
    if (!trusted) neet::HttpClient::TrustForTests({Certificates().authority});
    trusted = true;
    return server.start();
}

QString PngCheckReport(const QByteArray& png) {
    QTemporaryDir dir;
    QFile f(dir.path() + "/p.png");
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(png);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pngcheck"), {QStringLiteral("-v"), f.fileName()});
    p.waitForFinished(-1);
    // A refused picture gives an empty report, so a caller's search for any expected text in it
    // fails.
    return p.exitCode() == 0 ? QString::fromLatin1(p.readAllStandardOutput()) : QString();
}

// Each round sleeps until an event arrives, so done() must depend on something that an event
// handled in this thread changes.
void WaitUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace net_test
