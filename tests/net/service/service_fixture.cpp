/*
 * Gives each test its own server and client, joined through environment variables, and records
 * what the client's hooks report in lists the tests read. SetUp needs the server listening before
 * it can publish the address, and installs the hooks before the network starts. The variables stay
 * set after a test, until the next SetUp overwrites them.
 */
#include "tests/net/service/service_fixture.h"

#include <QFile>

namespace net_test {

void ServiceTest::SetUp() {
    ASSERT_TRUE(Certificates().ok) << "openssl could not make the test certificates";
    static bool trusted = false;
    if (!trusted) neet::HttpClient::TrustForTests({Certificates().authority});
    trusted = true;
    server = std::make_unique<CTestHttpsServer>();
    ASSERT_TRUE(server->start());
    qputenv("BRELVANE_SERVICE_PRIMARY", server->hostPort().toUtf8());
    qputenv("BRELVANE_SERVICE_SECONDARY", "127.0.0.1:1");
    qputenv("BRELVANE_SKETCH_HOST", server->hostPort().toUtf8());
    qputenv("BRELVANE_SERVICE_CHECK", "abcdefghijkl");
    neet::setServiceHost(QString());
    ASSERT_TRUE(data.isValid());
    owner = std::make_unique<QObject>();
    net = std::make_unique<neet::KeshelNet>();
    net->setDataFolder(data.path());
    neet::TClientIdentity who;
    who.uuid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    net->setIdentity(who);
    neet::KeshelNet::THooks hooks;
    hooks.log = [this](const QString& line) {
        log << line;
        // Only these log lines join the events, so a test can compare their order with the hook
        // calls exactly.
        if (line.contains(QLatin1String("items remained"))) events << line;
    };
    auto ready = [this](const QString& path, const QString& name) {
        events << QStringLiteral("ready ") + name;
        names << name;
        filePaths << path;
        QFile f(path);
        fileBytes << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        // A test can clear acceptDownloads to make the hook turn a finished download down.
        return acceptDownloads;
    };
    hooks.brushReady = ready;
    hooks.templateReady = ready;
    hooks.downloadFailed = [this](const QString& m) {
        events << QStringLiteral("failed");
        failures << m;
    };
    hooks.postFailed = [this] {
        events << QStringLiteral("post failed");
        ++postFailures;
    };
    hooks.openUrl = [this](const QUrl& url) { opened << url; };
    net->setHooks(hooks);
    QObject::connect(net.get(), &neet::KeshelNet::replyDispatched, [this] { ++dispatched; });
    ASSERT_TRUE(net->initNetwork(owner.get()));
}

void ServiceTest::TearDown() {
    // The network manager's parent goes first and the server last, so the client side is gone
    // before the server it talks to.
    owner.reset();
    net.reset();
    server.reset();
}

void ServiceTest::WaitDispatched(int n) {
    // Counted from the moment of the call: with 2 already dispatched, n = 1 waits for the third.
    const int target = dispatched + n;
    WaitUntil([&] { return dispatched >= target; });
}

}  // namespace net_test
