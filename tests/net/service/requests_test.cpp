// The request side of the service client, checked where the server receives it: the common
// fields, the host choice, the exact download request, the store query and the start-up body.
#include <gtest/gtest.h>

#include <QSysInfo>
#include <QUrlQuery>

#include "net/service/query_fields.h"
#include "net/service/service_endpoints.h"
#include "tests/net/service/service_fixture.h"

namespace requests_test {

using net_test::CTestHttpsServer;
using net_test::ServiceTest;

TEST(QueryFields, JoinPutsOneAmpersandBetweenNeighbours) {
    EXPECT_EQ(neet::joinQueryFields({}), "");
    EXPECT_EQ(neet::joinQueryFields({"a=1"}), "a=1");
    EXPECT_EQ(neet::joinQueryFields({"a=1", "b=2", "c=3"}), "a=1&b=2&c=3");
}

TEST(QueryFields, FixedFieldsNameThisSystem) {
    EXPECT_EQ(neet::queryOs(), "os=linux");
    EXPECT_EQ(neet::queryOsVersion(), "osver=" + QSysInfo::kernelVersion());
    EXPECT_EQ(neet::queryUiColor(false), "ui_color=light");
    EXPECT_EQ(neet::queryUiColor(true), "ui_color=dark");
    EXPECT_EQ(neet::queryCountry(QLocale(QLocale::English, QLocale::UnitedStates)),
              "country=United States");
}

TEST(QueryFields, HostChoiceByIndexAndBySettingsText) {
    qputenv("BRELVANE_SERVICE_PRIMARY", "127.0.0.1:7001");
    qputenv("BRELVANE_SERVICE_SECONDARY", "127.0.0.1:7002");
    // Only index 1 selects the secondary host. Values out of range, here -1 and 2, fall back to
    // the primary.
    const struct {
        int index;
        const char* host;
    } hosts[] = {{-1, "127.0.0.1:7001"},
                 {0, "127.0.0.1:7001"},
                 {1, "127.0.0.1:7002"},
                 {2, "127.0.0.1:7001"}};
    for (const auto& row : hosts) EXPECT_EQ(neet::webHostName(row.index), row.host) << row.index;

    // A setting that matches neither host gives index 0, the same as an explicit choice of the
    // primary.
    const struct {
        const char* setting;
        int index;
    } settings[] = {
        {"127.0.0.1:7002", 1}, {"127.0.0.1:7001", 0}, {"elsewhere.example", 0}, {"", 0}};
    for (const auto& row : settings) {
        neet::setServiceHost(row.setting);
        EXPECT_EQ(neet::webHostIndex(), row.index) << row.setting;
        EXPECT_EQ(neet::webBaseUrl(), "https://" + neet::webHostName(row.index) + "/");
        // The primary address must stay put whichever host the setting selects, even in the row
        // that switches webBaseUrl to port 7002.
        EXPECT_EQ(neet::primaryBaseUrl(), "https://127.0.0.1:7001/");
    }
    // The chosen host outlives this test, so it is cleared for those that run after it in the same
    // process.
    neet::setServiceHost(QString());
}

TEST(QueryFields, StartupCheckIsTheDigestOfRandomAndTheCheckText) {
    neet::TClientIdentity who;
    who.uuid = "{u}";
    const QString random = "{00000000-0000-0000-0000-000000000000}";
    const QUrlQuery body(
        QString::fromLatin1(neet::StartupBody(who, "Japanese", random, "abcdefghijkl")));
    // The digest is pinned as a literal instead of being computed again here, so a change to the
    // hashed text or to the way it is hashed shows up.
    EXPECT_EQ(body.queryItemValue("h"), "bd284789283bb4cee117e438cb571da0");
    // Full decoding turns percent sequences back into characters, so the braces can be compared as
    // plain text.
    EXPECT_EQ(body.queryItemValue("random", QUrl::FullyDecoded), random);
    EXPECT_EQ(body.queryItemValue("language"), "Japanese");
    EXPECT_EQ(body.queryItemValue("country", QUrl::FullyDecoded), "United States");
    // queryItems keeps the order of the body, so this list pins the sequence of the fields and not
    // just their presence.
    const QStringList keys = [&] {
        QStringList k;
        for (const auto& item : body.queryItems()) k << item.first;
        return k;
    }();
    EXPECT_EQ(keys, QStringList({"language", "country", "revision", "version", "os", "osver",
                                 "uuid", "random", "h"}));
}

TEST_F(ServiceTest, TheDownloadRequestArrivesFieldByField) {
    server->setHandler([](const net_test::TRequest&, QSslSocket* s) {
        CTestHttpsServer::Respond(s, 200, "x",
                                  {{"Content-Disposition", "attachment; filename=\"p.mdb\""}});
    });
    neet::TClientIdentity who;
    who.languageCode = "ja";
    who.uuid = "{abc}";
    net->setIdentity(who);
    // The negative id checks that the sign reaches the server unchanged, as id=-7.
    ASSERT_NE(net->brushDownload(-7), nullptr);
    WaitDispatched(1);
    ASSERT_EQ(server->requests().size(), 1u);
    const net_test::TRequest& r = server->requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
    // The whole target is compared, so order and encoding count: the space becomes %20 and the
    // braces %7B and %7D. The characters listed for the kernel version stay as they are, so a "+"
    // in it is expected unescaped.
    EXPECT_EQ(r.target,
              "/bv_request?lang=ja&kind=brush&id=-7&country=United%20States&os=linux&osver=" +
                  QUrl::toPercentEncoding(QSysInfo::kernelVersion(), "-._~!$&'()*+,;=:@/") +
                  "&revision=2603&version=2.16.3&uuid=%7Babc%7D");
    EXPECT_TRUE(LogHas("KeshelNet::brushDownload"));

    ASSERT_NE(net->templateDownload(12), nullptr);
    // The count starts again at each call, so this waits for one further reply, after which the
    // second request sits at index 1.
    WaitDispatched(1);
    EXPECT_TRUE(
        server->requests()[1].target.startsWith("/bv_request?lang=ja&kind=template&id=12&"));
}

TEST_F(ServiceTest, StoreSearchReachesTheServerAsTyped) {
    server->setHandler(
        [](const net_test::TRequest&, QSslSocket* s) { CTestHttpsServer::Respond(s, 200, "{}"); });
    neet::TClientIdentity who;
    who.uuid = "{abc}";
    // The search text is full of characters that would break an unescaped query: "&" would end the
    // field and "#" would start a fragment. The last row types a search for templates and expects
    // no search field at all.
    const struct {
        bool isTemplate;
        const char* search;
        const char* expected;  // the search field the server decodes, or null for none
    } rows[] = {{false, "", nullptr},
                {false, "R&D #1+2 =x", "R&D #1+2 =x"},
                {false, "ペン", "ペン"},
                {true, "R&D", nullptr}};
    // The server keeps its requests across the rows, and each row sends exactly one, so n walks
    // along with the loop.
    int n = 0;
    for (const auto& row : rows) {
        const QString text = neet::StoreUrlText(who, row.isTemplate, QString::fromUtf8(row.search));
        ASSERT_NE(net->client().get(QUrl(text, QUrl::TolerantMode)), nullptr);
        WaitDispatched(1);
        const QByteArray target = server->requests()[n++].target;
        // The target holds just path and query, so a made-up scheme and host are put in front to
        // make it a full address for QUrl.
        const QUrlQuery query(QUrl::fromEncoded("https://h" + target));
        EXPECT_EQ(query.queryItemValue("mode"), row.isTemplate ? "template" : "brush");
        EXPECT_EQ(query.queryItemValue("uuid", QUrl::FullyDecoded), "{abc}");
        EXPECT_EQ(query.queryItemValue("product_kind"), "bv");
        // Presence is tested on its own because queryItemValue gives an empty string both for an
        // absent field and for an empty one.
        EXPECT_EQ(query.hasQueryItem("search"), row.expected != nullptr) << row.search;
        if (row.expected) {
            EXPECT_EQ(query.queryItemValue("search", QUrl::FullyDecoded),
                      QString::fromUtf8(row.expected));
            // The decoded comparison alone would accept several spellings, so the raw bytes are
            // checked too. "R&D #1+2 =x" has to arrive as R%26D%20%231%2B2%20%3Dx, at the very end
            // of the target.
            EXPECT_TRUE(target.endsWith("&uuid=%7Babc%7D&search=" +
                                        QUrl::toPercentEncoding(QString::fromUtf8(row.search))));
        } else {
            EXPECT_TRUE(target.endsWith("&ui_color=light&uuid=%7Babc%7D")) << target.constData();
        }
    }
}

TEST_F(ServiceTest, NoServiceSetSendsNothing) {
    // SetUp has already started the server and the client, so the empty request list below shows
    // that the calls themselves held back. The next SetUp sets the variable again.
    qputenv("BRELVANE_SERVICE_PRIMARY", "");
    EXPECT_FALSE(neet::ServiceConfigured());
    EXPECT_EQ(net->brushDownload(1), nullptr);
    EXPECT_EQ(net->templateDownload(1), nullptr);
    EXPECT_EQ(net->requestPostToken(), nullptr);
    EXPECT_TRUE(net->pendingRequests().empty());
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(ServiceTest, OnlyHttpsAddressesAreSent) {
    // The last address has the right scheme but no host, so a check of the scheme alone would let
    // it through.
    for (const char* url :
         {"http://127.0.0.1:1/x", "file:///etc/passwd", "ftp://127.0.0.1/x", "https:///x"})
        EXPECT_EQ(net->client().get(QUrl(url)), nullptr) << url;
    EXPECT_EQ(net->client().replyCount(), 0);
}

}  // namespace requests_test
