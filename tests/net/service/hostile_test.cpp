// A hostile or slow server, one table: every row ends as a clear failure within the (shortened)
// timeouts, writes nothing, hands nothing to the window and leaves no pending entry.
#include <gtest/gtest.h>

#include <QSslSocket>
#include <QTimer>
#include <functional>

#include "net/service/http_answer.h"
#include "tests/net/service/service_fixture.h"

namespace hostile_test {

using net_test::CTestHttpsServer;
using net_test::ServiceTest;

// Sends the header block, then a chunk of the given size every few milliseconds until the peer
// goes, chunked or not.
void Stream(QSslSocket* s, const QByteArray& head, const QByteArray& chunk, bool chunked) {
    // The head is written at once; the chunks come from a timer owned by the socket, so the two
    // end together. No closing chunk is sent, so a chunked reply never finishes by itself.
    s->write(head);
    auto* timer = new QTimer(s);
    QObject::connect(timer, &QTimer::timeout, s, [s, chunk, chunked] {
        if (s->state() != QAbstractSocket::ConnectedState) return;
        if (chunked)
            s->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        else
            s->write(chunk);
    });
    // Large chunks go out each millisecond to pass a size cap quickly. A single byte each 50 ms
    // keeps the connection busy but slow: 1000000 bytes would take about fourteen hours.
    timer->start(chunk.size() > 1 ? 1 : 50);
}

// The rows share one client and one window, so what a row leaves behind shows in its own checks or
// in those of a later one. names is not cleared between rows and must stay empty through the whole
// table.
TEST_F(ServiceTest, HostileServersFailClearlyAndLeaveNothing) {
    net->setSizeCaps(1 << 20, 1 << 16);
    // This server would deliver a complete brush, so a followed redirect would show both as a
    // request here and as a name.
    CTestHttpsServer other;
    ASSERT_TRUE(other.start());
    other.setHandler([](const net_test::TRequest&, QSslSocket* s) {
        CTestHttpsServer::Respond(s, 200, "OTHER",
                                  {{"Content-Disposition", "a; filename=\"o.mdb\""}});
    });
    // Also ready with a complete answer: what has to fail that row is the certificate, not the
    // content.
    CTestHttpsServer rogue(true);
    ASSERT_TRUE(rogue.start());
    rogue.setHandler([](const net_test::TRequest&, QSslSocket* s) {
        CTestHttpsServer::Respond(s, 200, "ROGUE",
                                  {{"Content-Disposition", "a; filename=\"r.mdb\""}});
    });
    const QByteArray otherPort = QByteArray::number(other.serverPort());
    // 64 KiB a chunk: sixteen fill the 1 MiB cap exactly and the seventeenth passes it.
    const QByteArray mb(64 * 1024, 'z');

    using Serve = std::function<void(QSslSocket*)>;
    const struct {
        const char* what;
        Serve serve;
        bool useRogue;
        // Only the rows about time get short limits; the others get limits no slow run reaches,
        // so each row fails for its own reason however loaded the machine is.
        bool timed = false;
    } rows[] = {
        {"garbage",
         [](QSslSocket* s) {
             s->write("\x01\x02 not http at all\r\n\r\n");
             s->disconnectFromHost();
         },
         false},
        {"404", [](QSslSocket* s) { CTestHttpsServer::Respond(s, 404, "gone"); }, false},
        {"500", [](QSslSocket* s) { CTestHttpsServer::Respond(s, 500, "oops"); }, false},
        {"10 GB",
         [](QSslSocket* s) {
             // Announces 10 GB, sends five bytes and keeps the connection open. This row's limits
             // are long, so the failure has to come from the announced length.
             s->write(
                 "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n"
                 "Content-Disposition: a; filename=\"big.mdb\"\r\n\r\nstart");
         },
         false},
        {"chunked past the cap",
         [mb](QSslSocket* s) {
             Stream(s,
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                    "Content-Disposition: a; filename=\"c.mdb\"\r\n\r\n",
                    mb, true);
         },
         false},
        {"gzip bomb",
         [](QSslSocket* s) {
             // The head of a gzip stream of zeros; it is refused before any inflating.
             CTestHttpsServer::Respond(
                 s, 200,
                 QByteArray::fromHex(
                     "1f8b0800000000000003edc1010d000000c2a0f74f6d0e37a00000000000000000"),
                 {{"Content-Encoding", "gzip"}, {"Content-Disposition", "a; filename=\"g.mdb\""}});
         },
         false},
        {"never starts", [](QSslSocket*) {}, false, true},
        {"trickles",
         [](QSslSocket* s) {
             Stream(s, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", "t", false);
         },
         false, true},
        {"redirect to another port",
         [otherPort](QSslSocket* s) {
             // The host is the same and just the port differs, so a check on the host name alone
             // would let this through.
             CTestHttpsServer::Respond(
                 s, 302, "", {{"Location", "https://127.0.0.1:" + otherPort + "/bv_request"}});
         },
         false},
        {"redirect to http",
         [](QSslSocket* s) {
             CTestHttpsServer::Respond(s, 302, "", {{"Location", "http://127.0.0.1:1/bv_request"}});
         },
         false},
        {"redirect to a file",
         [](QSslSocket* s) {
             CTestHttpsServer::Respond(s, 302, "", {{"Location", "file:///etc/passwd"}});
         },
         false},
        {"untrusted certificate", nullptr, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.timed)
            net->client().setTimeouts(300, 1500);
        else
            net->client().setTimeouts(600000, 600000);
        // row is captured by reference, which holds because WaitDispatched returns before the loop
        // moves on. In the rogue row serve is null, but it is not called since the request goes to
        // rogue.
        server->setHandler([&row](const net_test::TRequest&, QSslSocket* s) { row.serve(s); });
        // Set before the download is asked for, since the address is taken from the environment
        // anew for each row.
        qputenv("BRELVANE_SERVICE_PRIMARY",
                (row.useRogue ? rogue.hostPort() : server->hostPort()).toUtf8());
        failures.clear();
        ASSERT_NE(net->brushDownload(9), nullptr);
        WaitDispatched(1);
        EXPECT_EQ(failures.size(), 1);
        EXPECT_TRUE(names.isEmpty());
        EXPECT_TRUE(net->pendingRequests().empty());
        EXPECT_EQ(net->client().replyCount(), 0);
        EXPECT_TRUE(DataFiles().isEmpty()) << DataFiles().join(",").toStdString();
    }
    EXPECT_EQ(other.requests().size(), 0u);
    // A size refusal has its own text, which shows that at least one row ended at a cap and not
    // for another reason.
    EXPECT_TRUE(log.join("\n").contains("Reply too large"));
}

// A header block of exactly size bytes (status line and blank line included), then the body.
QByteArray HeadOfSize(qint64 size, const QByteArray& body) {
    // The head is built first so that its length, with the digits of the body size, is known;
    // X-Pad fills the gap. size must be at least the length of start and end together, or the
    // padding would be negative.
    const QByteArray start =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nContent-Disposition: a; filename=\"p.mdb\"\r\nX-Pad: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(int(size - start.size() - end.size()), 'p') + end;
}

// A block of exactly the cap gives the brush p with its body; one byte more gives a single
// failure. The timeouts are long so that neither size can end that way.
TEST_F(ServiceTest, AHeaderBlockIsTakenUpToItsCapAndNotAByteMore) {
    net->client().setTimeouts(600000, 600000);
    for (const qint64 size : {neet::kMaxReplyHeaderBytes, neet::kMaxReplyHeaderBytes + 1}) {
        SCOPED_TRACE(size);
        server->setHandler([size](const net_test::TRequest&, QSslSocket* s) {
            s->write(HeadOfSize(size, "BODY") + "BODY");
            s->disconnectFromHost();
        });
        names.clear();
        failures.clear();
        ASSERT_NE(net->brushDownload(4), nullptr);
        WaitDispatched(1);
        if (size <= neet::kMaxReplyHeaderBytes) {
            EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
            EXPECT_EQ(names, QStringList({"p"}));
            EXPECT_EQ(fileBytes.last(), "BODY");
        } else {
            EXPECT_TRUE(names.isEmpty());
            ASSERT_EQ(failures.size(), 1);
            EXPECT_TRUE(failures[0].contains(neet::ReplyHeaderTooLargeText()))
                << failures[0].toStdString();
        }
        EXPECT_TRUE(DataFiles().isEmpty());
        EXPECT_EQ(net->client().replyCount(), 0);
    }
}

// The header has not reached its blank line when the cap is passed, so the cap has to be applied
// while lines are still arriving, not once the block is complete.
TEST_F(ServiceTest, EndlessHeaderLinesEndAtTheCapNotAtATimeout) {
    // No timeout can end this: only the cap on the header block does.
    net->client().setTimeouts(600000, 600000);
    const QByteArray line = "X-More: " + QByteArray(1000, 'm') + "\r\n";
    server->setHandler([line](const net_test::TRequest&, QSslSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Disposition: a; filename=\"e.mdb\"\r\n");
        // The count lives on the heap because the timer uses it after the handler has returned; it
        // is freed with the socket.
        auto* sent = new qint64(0);
        auto* timer = new QTimer(s);
        QObject::connect(s, &QObject::destroyed, [sent] { delete sent; });
        QObject::connect(timer, &QTimer::timeout, s, [s, line, sent, timer] {
            if (s->state() != QAbstractSocket::ConnectedState) return;
            // Each writing tick adds 64 lines of 1010 bytes, 64640 in all, so this is reached
            // after 17 of them. Ending the header properly makes a missing cap fail the checks
            // below instead of hanging the test.
            if (*sent > 1024 * 1024) {
                // A client without a cap takes all of it and then the file.
                timer->stop();
                s->write("Content-Length: 4\r\n\r\nBODY");
                s->disconnectFromHost();
                return;
            }
            // Only as fast as the client takes it in.
            if (s->encryptedBytesToWrite() > 256 * 1024) return;
            for (int i = 0; i < 64; ++i) s->write(line);
            *sent += 64 * line.size();
        });
        timer->start(1);
    });
    ASSERT_NE(net->brushDownload(5), nullptr);
    WaitDispatched(1);
    EXPECT_TRUE(names.isEmpty());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(neet::ReplyHeaderTooLargeText())) << failures[0].toStdString();
    EXPECT_TRUE(LogHas("0 items remained [store]"));
    EXPECT_EQ(net->client().replyCount(), 0);
    EXPECT_TRUE(DataFiles().isEmpty());
}

}  // namespace hostile_test
