// The program's one network manager, shared by the client and the service pages: a page's
// request loads from the service and stays the page's (the dispatcher never sees or reads it);
// a page may reach no other address, the sketch site included, while the client's own upload
// still goes there.
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <memory>

#include "net/service/query_fields.h"
#include "net/service/service_access.h"
#include "tests/net/service/service_fixture.h"

namespace shared_access_test {

using net_test::CTestHttpsServer;
using net_test::ServiceTest;

// A request as a page makes it: no client mark.
QNetworkReply* PageGet(neet::KeshelNet& net, const QString& url) {
    return net.client().manager()->get(QNetworkRequest(QUrl(url)));
}

void WaitFinished(QNetworkReply* reply) {
    net_test::WaitUntil([reply] { return reply->isFinished(); });
}

TEST_F(ServiceTest, APagesRequestLoadsThroughTheClientsManagerAndStaysThePages) {
    server->setHandler([](const net_test::TRequest&, QSslSocket* s) {
        CTestHttpsServer::Respond(s, 200, "<html>store</html>", {{"Content-Type", "text/html"}});
    });
    auto* access = qobject_cast<neet::ServiceAccess*>(net->client().manager());
    ASSERT_NE(access, nullptr);
    std::unique_ptr<QNetworkReply> reply(
        PageGet(*net, neet::webBaseUrl() + QStringLiteral("bv_material/?mode=brush")));
    WaitFinished(reply.get());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    // Its bytes are all still there for the view; the dispatcher neither ran nor logged.
    EXPECT_EQ(reply->readAll(), "<html>store</html>");
    EXPECT_EQ(dispatched, 0);
    EXPECT_TRUE(log.filter("Reply not found").isEmpty());
    EXPECT_TRUE(net->pendingRequests().empty());
    EXPECT_EQ(net->client().replyCount(), 0);
    EXPECT_EQ(access->refusedCount(), 0);
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(ServiceTest, APageReachesNoOtherAddressWhileTheClientsUploadDoes) {
    // The sketch site on a server of its own, which the client may reach and a page may not.
    CTestHttpsServer sketch;
    ASSERT_TRUE(sketch.start());
    qputenv("BRELVANE_SKETCH_HOST", sketch.hostPort().toUtf8());
    sketch.setHandler([](const net_test::TRequest&, QSslSocket* s) {
        CTestHttpsServer::Respond(s, 200, "{\"data\":{}}");
    });
    server->setHandler([](const net_test::TRequest&, QSslSocket* s) {
        CTestHttpsServer::Respond(s, 200, "{\"token\":\"t\"}");
    });
    auto* access = qobject_cast<neet::ServiceAccess*>(net->client().manager());
    ASSERT_NE(access, nullptr);
    QStringList refused;
    QObject context;  // the connection goes with the test's locals
    QObject::connect(access, &neet::ServiceAccess::requestRefused, &context,
                     [&refused](const QUrl& url) { refused << url.toString(); });

    const QString others[] = {
        "https://" + sketch.hostPort() + "/api/temporary_media/?",        // the sketch site
        "https://127.0.0.2:" + server->hostPort().section(':', 1) + "/",  // another host
        "http://" + server->hostPort() + "/",                             // plain http
        "file:///etc/hostname",
    };
    for (const QString& url : others) {
        SCOPED_TRACE(url.toStdString());
        std::unique_ptr<QNetworkReply> reply(PageGet(*net, url));
        WaitFinished(reply.get());
        EXPECT_NE(reply->error(), QNetworkReply::NoError);
        EXPECT_TRUE(reply->readAll().isEmpty());
    }
    EXPECT_EQ(refused.size(), 4) << refused.join(' ').toStdString();
    EXPECT_EQ(access->refusedCount(), 4);
    EXPECT_TRUE(sketch.requests().empty());
    EXPECT_TRUE(server->requests().empty());

    // The client's own token request and upload take the same manager to both hosts.
    ASSERT_NE(net->requestPostToken(), nullptr);
    WaitDispatched(1);
    ASSERT_TRUE(net->hasSketchToken());
    ASSERT_NE(net->uploadImage(QByteArray("\x89PNG not checked here", 21)), nullptr);
    WaitDispatched(1);
    EXPECT_EQ(sketch.count("/api/temporary_media/"), 1);
    EXPECT_EQ(access->refusedCount(), 4);
    EXPECT_TRUE(net->pendingRequests().empty());
}

}  // namespace shared_access_test
