// Posting to the sketch site, client side: one token request while none is held, the multipart
// upload as the server receives it, answers of every shape, and the picture judged by pngcheck.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslSocket>

#include "base/system/clock.h"
#include "image/plain/image.h"
#include "net/service/sketch_png.h"
#include "tests/net/service/service_fixture.h"

namespace sketch_test {

using net_test::CTestHttpsServer;
using net_test::ServiceTest;

// Tests search the whole log for this text, so it must not be something a log line could contain
// by itself.
const QByteArray kToken = "tok-3f9a2c7e51";

void ServeToken(CTestHttpsServer& server, const QByteArray& postAnswer, int postStatus = 200) {
    // The answer is captured by value because the handler runs later, from the event loop, when
    // the caller's temporaries are gone. The status applies to uploads alone; a token request gets
    // 200 even when uploads are set to fail.
    server.setHandler([postAnswer, postStatus](const net_test::TRequest& r, QSslSocket* s) {
        if (r.target.startsWith("/skrawl_sketch_token.php"))
            CTestHttpsServer::Respond(s, 200, "{\"token\":\"" + kToken + "\"}");
        else
            CTestHttpsServer::Respond(s, postStatus, postAnswer);
    });
}

TEST_F(ServiceTest, OneTokenRequestWhileNoneIsHeld) {
    ServeToken(*server, "{}");
    ASSERT_NE(net->requestPostToken(), nullptr);
    EXPECT_EQ(net->requestPostToken(), nullptr);  // the first is still under way
    EXPECT_TRUE(LogHas("1 items pushed [token]"));
    WaitDispatched(1);
    EXPECT_TRUE(net->hasSketchToken());
    // Refused for another reason than before: the request is finished and its token is now held.
    // The server's count of 1 confirms that neither refused call went out.
    EXPECT_EQ(net->requestPostToken(), nullptr);
    EXPECT_EQ(server->count("/skrawl_sketch_token.php"), 1);
    EXPECT_TRUE(LogHas("0 items remained [token]"));
    EXPECT_FALSE(log.join("\n").contains(kToken));
}

// Splits a multipart body at its boundary into (headers, body) pairs.
QList<QPair<QByteArray, QByteArray>> Parts(const QByteArray& body, const QByteArray& boundary) {
    QList<QPair<QByteArray, QByteArray>> parts;
    const QByteArray mark = "--" + boundary;
    int at = body.indexOf(mark);
    while (at >= 0) {
        const int start = at + mark.size();
        // Two dashes right after the boundary mark the end of the whole body.
        if (body.mid(start, 2) == "--") break;
        const int next = body.indexOf(mark, start);
        if (next < 0) break;
        // With start at 10 and next at 50, the chunk covers bytes 12 to 47, which leaves out the
        // line break on either side.
        const QByteArray chunk = body.mid(start + 2, next - start - 4);  // past CRLF, before CRLF
        const int split = chunk.indexOf("\r\n\r\n");
        parts.append({chunk.left(split), chunk.mid(split + 4)});
        // The boundary that ends this part also opens the next one, so the search goes on from it
        // and not from behind it.
        at = next;
    }
    return parts;
}

TEST_F(ServiceTest, TheUploadCarriesTwoMediumPartsAndTheToken) {
    const QByteArray finish = "https://" + server->hostPort().toUtf8() + "/p/1";
    // The finish page lies on the test server, which is a configured host, so the client is
    // expected to open it.
    ServeToken(*server, "{\"data\":{\"redirect_url\":\"" + finish + "\"}}");
    const QByteArray png = "\x89PNG\r\n\x1a\nPICTUREBYTES";
    EXPECT_EQ(net->uploadImage(png), nullptr);  // no token yet
    net->requestPostToken();
    WaitDispatched(1);
    neet::SetTimeSource([]() -> int64_t { return 424242; });
    QNetworkReply* sent = net->uploadImage(png);
    // The clock is released before the assertion, because a failed ASSERT leaves the test at once
    // and would keep the fixed time for later tests.
    neet::SetTimeSource(nullptr);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(net->uploadStartTime(), 424242);
    EXPECT_TRUE(LogHas("1 items pushed [post]"));
    WaitDispatched(1);
    // The token request came first, so the upload is the last one stored.
    const net_test::TRequest& r = server->requests().back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/temporary_media/?");
    EXPECT_EQ(r.headers.value("x-access-token"), kToken);
    const QByteArray boundary = neet::KeshelNet::uploadBoundary();
    EXPECT_EQ(boundary, "qqk450xly815owz796uwf4004048144");
    EXPECT_TRUE(r.headers.value("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(r.headers.value("content-type").contains(boundary));
    const auto parts = Parts(r.body, boundary);
    ASSERT_EQ(parts.size(), 2);
    for (const auto& part : parts) {
        EXPECT_TRUE(part.first.contains("name=\"medium\"")) << part.first.constData();
        EXPECT_TRUE(part.first.contains("filename=\"IMG_0892.PNG\""));
    }
    // Both parts carry the same field and file name, so only their order tells them apart: the
    // empty one first, then the picture byte for byte.
    EXPECT_TRUE(parts[0].second.isEmpty());
    EXPECT_EQ(parts[1].second, png);
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QString::fromUtf8(finish))}));
    // Neither the token nor the picture may reach the log, whether as raw text or in base64.
    const QString all = log.join("\n");
    EXPECT_FALSE(all.contains(kToken));
    EXPECT_FALSE(all.contains("PICTUREBYTES"));
    EXPECT_FALSE(all.contains(QString::fromLatin1(png.toBase64())));
}

TEST_F(ServiceTest, ARejectedTokenIsDroppedAndTheFailureWarnsAfterItsLine) {
    for (int status : {401, 403, 500}) {
        ServeToken(*server, "{}", status);
        // The first pass fetches a token, and 401 and 403 each drop theirs, so the second and
        // third passes fetch again. That makes the three token requests counted at the end.
        if (!net->hasSketchToken()) {
            net->requestPostToken();
            WaitDispatched(1);
        }
        ASSERT_TRUE(net->hasSketchToken());
        // Clearing here leaves just the upload's entries, so the comparison below proves that the
        // log line comes before the warning.
        events.clear();
        ASSERT_NE(net->uploadImage("png"), nullptr);
        WaitDispatched(1);
        EXPECT_EQ(events, QStringList({"0 items remained [post]", "post failed"})) << status;
        // Only 401 and 403 speak against the token itself; after a 500 it stays in use.
        EXPECT_EQ(net->hasSketchToken(), status == 500) << status;
    }
    EXPECT_EQ(server->count("/skrawl_sketch_token.php"), 3);
}

TEST_F(ServiceTest, AnswersOfOtherShapesChangeNothing) {
    const char* tokens[] = {"",
                            "garbage",
                            "[]",
                            "\"tok\"",
                            "{\"token\":5}",
                            "{\"token\":null}",
                            "{\"token\":\"\"}",
                            "{\"token\":{\"a\":1}}",
                            "{\"x\":\"y\"}"};
    for (const char* bytes : tokens) {
        // The reply handlers are called directly, so these answers are tested without any traffic.
        net->onTokenReply(bytes);
        EXPECT_FALSE(net->hasSketchToken()) << bytes;
    }
    const char* posts[] = {"",
                           "[1]",
                           "{\"data\":null}",
                           "{\"data\":\"https://a.example/\"}",
                           "{\"data\":{\"redirect_url\":5}}",
                           "{\"data\":{\"redirect_url\":\"\"}}",
                           "{\"data\":{\"redirect_url\":\"http://a.example/\"}}",
                           "{\"data\":{\"redirect_url\":\"file:///etc/passwd\"}}",
                           "{\"data\":{\"redirect_url\":\"javascript:alert(1)\"}}",
                           "{\"data\":{\"redirect_url\":\"https:///nohost\"}}"};
    // One check after the loop is enough, since a page opened by any of these answers would stay
    // in the list.
    for (const char* bytes : posts) net->onPostReply(bytes);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ServiceTest, TheAnswerOpensOnlyPagesOfTheConfiguredHosts) {
    const QString site = server->hostPort();  // the sketch host and the primary one
    const QString port = site.mid(site.indexOf(':') + 1);
    // The mixed case shows that host names are compared without regard to case. Without a port the
    // entry stands for the https default, so :443 matches and :8443 does not.
    qputenv("BRELVANE_SERVICE_SECONDARY", "Second.Example");
    // Several rows would get past a looser comparison: a port with a 0 appended shares the
    // beginning of the right address, and other rows carry the permitted name as a subdomain, a
    // path or a user name.
    const struct {
        QString url;
        bool opens;
    } rows[] = {
        {"https://" + site + "/finish?id=7", true},
        {"https://second.example/p/2", true},
        {"https://SECOND.example:443/p/2", true},
        {"https://sketch.example/p/1", false},
        {"https://127.0.0.1/p/1", false},  // the right host on another port
        {"https://127.0.0.1:" + port + "0/p", false},
        {"https://127.0.0.2:" + port + "/p", false},
        {"https://second.example.evil.example/p", false},
        {"https://evil.example/second.example", false},
        {"https://second.example@evil.example/p", false},
        {"https://user@second.example/p", false},
        {"https://second.example:8443/p", false},
        {"http://second.example/p", false},
    };
    for (const auto& row : rows) {
        opened.clear();
        ServeToken(*server, "{\"data\":{\"redirect_url\":\"" + row.url.toUtf8() + "\"}}");
        // A successful upload keeps the token, so only the first row has to ask for one.
        if (!net->hasSketchToken()) {
            net->requestPostToken();
            WaitDispatched(1);
        }
        ASSERT_NE(net->uploadImage("png"), nullptr);
        WaitDispatched(1);
        EXPECT_EQ(opened.size(), row.opens ? 1 : 0) << row.url.toStdString();
        // EXPECT lets the test carry on after a failure, so the list is checked again before its
        // first element is read.
        if (row.opens && !opened.isEmpty()) {
            EXPECT_EQ(opened[0], QUrl(row.url));
        }
    }
}

TEST(SketchPng, BoxShrinksNeverEnlargesAndAlphaFollowsTheSwitch) {
    // 600 x 400 in a 300 x 300 box scales by the smaller ratio, 0.5, to 300 x 200. A box side of 0
    // or less switches the limit off entirely: with 0 x 50 the height of 100 is not halved. At
    // 2000 x 10 in 1 x 1 the height would shrink to 0.005, so each side is held at 1 or more.
    const struct {
        int w, h, boxW, boxH;
        bool transparent;
        const char* size;
    } rows[] = {
        {600, 400, 300, 300, false, "300 x 200 image, 24-bit RGB"},
        {600, 400, 300, 300, true, "300 x 200 image, 32-bit RGB+alpha"},
        {200, 100, 300, 300, false, "200 x 100 image, 24-bit RGB"},
        {200, 100, 200, 100, false, "200 x 100 image, 24-bit RGB"},
        {200, 100, 0, 50, false, "200 x 100 image, 24-bit RGB"},
        {200, 100, -5, -5, true, "200 x 100 image, 32-bit RGB+alpha"},
        {2000, 10, 1, 1, false, "1 x 1 image, 24-bit RGB"},
    };
    for (const auto& row : rows) {
        neet::CImage32 image(row.w, row.h);
        for (int y = 0; y < row.h; ++y)
            for (int x = 0; x < row.w; ++x) *image.PixelPtr(x, y) = 0x80FF0000u;
        QByteArray png;
        ASSERT_EQ(neet::MakeSketchPng(image, row.transparent, row.boxW, row.boxH, 350, png),
                  neet::ESketchPng::kOk);
        const QString report = net_test::PngCheckReport(png);
        EXPECT_TRUE(report.contains(row.size))
            << row.w << "x" << row.h << " box " << row.boxW << "\n"
            << report.toStdString();
        // The resolution passed to MakeSketchPng as 350 has to be readable from the file itself.
        EXPECT_TRUE(report.contains("(350 dpi)")) << report.toStdString();
    }
}

TEST(SketchPng, AnEmptyPictureIsRefused) {
    neet::CImage32 empty(0, 0);
    // The old content shows that a failure empties the output and does not leave earlier bytes
    // behind.
    QByteArray png = "old";
    EXPECT_EQ(neet::MakeSketchPng(empty, false, 0, 0, 72, png), neet::ESketchPng::kWriteFailed);
    EXPECT_TRUE(png.isEmpty());
}

}  // namespace sketch_test
