// Brush and template downloads end to end against the local server: names from the header, each
// reply its own handler, files complete before use and gone after, server names never paths.
#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>

#include "net/service/download_name.h"
#include "tests/net/service/service_fixture.h"

namespace downloads_test {

using net_test::CTestHttpsServer;
using net_test::ServiceTest;

// The name starts after a double quote and runs to the next one, or to the end when the closing
// quote is missing; without a quote it is NONAME. An empty pair of quotes stays empty. With true
// the last extension is cut: a.b.mdb gives a.b.
TEST(DownloadName, FromTheHeader) {
    const struct {
        const char* header;
        const char* brush;
        const char* file;
    } rows[] = {
        {"attachment; filename=\"a.b.mdb\"", "a.b", "a.b.mdb"},
        {"attachment; filename=\"Pen 2.mdb\"", "Pen 2", "Pen 2.mdb"},
        {"attachment; filename=\"x.mdb", "x", "x.mdb"},
        {"attachment; filename=x.mdb", "NONAME", "NONAME"},
        {"attachment; filename=\"\"", "", ""},
        {"", "NONAME", "NONAME"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(neet::NameFromContentDisposition(row.header, true), row.brush) << row.header;
        EXPECT_EQ(neet::NameFromContentDisposition(row.header, false), row.file) << row.header;
    }
}

// What follows the last slash or backslash is kept, null characters and leading dots go, and a
// name with nothing left becomes NONAME, as .. does. A name over the limit is shortened before its
// extension, so .mdp survives.
TEST(DownloadName, SafeNamesCannotLeaveTheFolder) {
    const QString longName = QString(300, QLatin1Char('a')) + ".mdp";
    const struct {
        QString name;
        QString safe;
    } rows[] = {
        {"../x", "x"},
        {"/etc/x", "x"},
        {"..", "NONAME"},
        {".", "NONAME"},
        {"..\\..\\win.ini", "win.ini"},
        {QString::fromUtf8("a\0b.mdb", 7), "ab.mdb"},
        {".hidden", "hidden"},
        {"", "NONAME"},
        {longName, QString(neet::kMaxSafeNameLength - 4, QLatin1Char('a')) + ".mdp"},
        {QString::fromUtf8("ペン.mdb"), QString::fromUtf8("ペン.mdb")},
    };
    for (const auto& row : rows) {
        const QString safe = neet::SafeFileName(row.name);
        EXPECT_EQ(safe, row.safe) << row.name.toStdString();
        EXPECT_FALSE(safe.contains('/') || safe.contains('\\') || safe.contains(QChar(0)));
        EXPECT_LE(safe.size(), neet::kMaxSafeNameLength);
    }
}

// The server answers each download with the body and the header given.
void Serve(CTestHttpsServer& server, const QByteArray& body, const QByteArray& disposition) {
    // The body and header are captured by value because the handler runs from the event loop after
    // Serve has returned.
    server.setHandler([body, disposition](const net_test::TRequest&, QSslSocket* s) {
        QList<QPair<QByteArray, QByteArray>> headers;
        // Null means no header; an empty but non-null array would still send one.
        if (!disposition.isNull()) headers.append({"Content-Disposition", disposition});
        CTestHttpsServer::Respond(s, 200, body, headers);
    });
}

// The parser gives an empty string for an empty pair of quotes, yet the download is named NONAME
// here: the cleaning after it supplies the fallback. Templates keep their extension, brushes lose
// it.
TEST_F(ServiceTest, BrushAndTemplateNamesComeFromTheHeader) {
    const struct {
        bool isTemplate;
        const char* header;  // null: no header
        const char* name;
    } rows[] = {
        {false, "attachment; filename=\"a.b.mdb\"", "a.b"},
        {false, "attachment; filename=\"x.mdb", "x"},
        {true, "attachment; filename=\"x.mdb", "x.mdb"},
        {false, "attachment; filename=plain.mdb", "NONAME"},
        {false, "attachment; filename=\"\"", "NONAME"},
        {true, nullptr, "NONAME"},
    };
    for (const auto& row : rows) {
        Serve(*server, "BODY", row.header ? QByteArray(row.header) : QByteArray());
        ASSERT_NE(row.isTemplate ? net->templateDownload(3) : net->brushDownload(3), nullptr);
        WaitDispatched(1);
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.last(), row.name) << (row.header ? row.header : "(none)");
        // The bytes were noted while the file existed; by the DataFiles check the folder is empty
        // again.
        EXPECT_EQ(fileBytes.last(), "BODY");
        EXPECT_EQ(QFileInfo(filePaths.last()).absolutePath(),
                  QFileInfo(data.path()).absoluteFilePath());
        EXPECT_TRUE(DataFiles().isEmpty()) << DataFiles().join(",").toStdString();
    }
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(net->pendingRequests().empty());
}

// The extension is cut before the cleaning. ../../.bashrc loses .bashrc as its extension, so no
// name is left and it becomes NONAME; ../../.bashrc.mdb becomes ../../.bashrc and then bashrc.
// Escape bytes go, but the printable rest of their sequence stays, as in [31mRed[0m.
TEST_F(ServiceTest, ABrushNameFromTheServerIsCleanedLikeAFileName) {
    const struct {
        // Some literals below are split after a hex escape, which would otherwise take in the next
        // letter as a digit, as the E of End after \x07.
        QByteArray fileName;  // between the header's double quotes
        QString brush;
    } rows[] = {
        {"Pen 2.mdb", "Pen 2"},
        {"../../.bashrc", "NONAME"},
        {"../../.bashrc.mdb", "bashrc"},
        {"..\\..\\Brushes\\Pen.mdb", "Pen"},
        {"\x1b[31mRed\x1b[0m.mdb", "[31mRed[0m"},
        {"Tab\tLine\x0b\x07"
         "End.mdb",
         "TabLineEnd"},
        {"evil\xe2\x80\xaegpj.mdb", "evilgpj"},  // right-to-left override
        {"a\xe2\x81\xa6"
         "b\xe2\x81\xa9"
         "c.mdb",
         "abc"},                                 // isolates
        {"x\xc2\x85y\xe2\x80\xa8z.mdb", "xyz"},  // C1 next line, line separator
        {QByteArray(300, 'n') + ".mdb", QString(neet::kMaxSafeNameLength, QLatin1Char('n'))},
        {QByteArray::fromRawData("\0\x01\x7f.mdb", 7), "NONAME"},
    };
    for (const auto& row : rows) {
        Serve(*server, "BODY", "attachment; filename=\"" + row.fileName + "\"");
        ASSERT_NE(net->brushDownload(3), nullptr);
        WaitDispatched(1);
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.last(), row.brush) << row.fileName.toPercentEncoding().constData();
        EXPECT_TRUE(LogHas("fileName: " + row.brush));
    }
}

// The brush is asked for first but its socket is parked, so the template finishes while the brush
// is pending. Matching replies to handlers by order instead of by reply would give the template's
// bytes to the brush handler.
TEST_F(ServiceTest, RepliesInReverseOrderEachRunTheirOwnHandler) {
    QList<QSslSocket*> held;
    server->setHandler([&](const net_test::TRequest& r, QSslSocket* s) {
        if (r.target.contains("kind=brush")) {
            held << s;  // answered after the template
            return;
        }
        CTestHttpsServer::Respond(s, 200, "TEMPLATE",
                                  {{"Content-Disposition", "f; filename=\"t.mdp\""}});
    });
    // A QPointer turns null when its object is deleted, which lets the end of the test see that
    // both replies were freed.
    QPointer<QNetworkReply> first = net->brushDownload(1);
    QPointer<QNetworkReply> second = net->templateDownload(2);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(net->pendingRequests().size(), 2u);
    WaitDispatched(1);
    EXPECT_TRUE(log.join("\n").contains("Finished (1) : 8 bytes -> https://127.0.0.1:"));
    ASSERT_EQ(held.size(), 1);
    CTestHttpsServer::Respond(held[0], 200, "BRUSH",
                              {{"Content-Disposition", "f; filename=\"b.mdb\""}});
    WaitDispatched(1);
    // In each pair the file is handed over before the lowered count is told, and the names show
    // which handler ran: t.mdp keeps its extension, b does not.
    EXPECT_EQ(events, QStringList({"ready t.mdp", "1 items remained [store]", "ready b",
                                   "0 items remained [store]"}));
    EXPECT_EQ(fileBytes, QList<QByteArray>({"TEMPLATE", "BRUSH"}));
    EXPECT_TRUE(LogHas("New Template: 8 bytes received"));
    EXPECT_TRUE(LogHas("Brush Store: 5 bytes received"));
    // Freed once the event loop comes round.
    net_test::WaitUntil([&] { return first.isNull() && second.isNull(); });
    EXPECT_TRUE(DataFiles().isEmpty());
}

// __keep.mdb is what the __ prefix would make of a download called keep.mdb, so a user's file
// already stands there. The download has to take another file name, and removing it afterwards
// must not take the user's file along.
TEST_F(ServiceTest, ServerNamesNeverBecomePaths) {
    QFile keep(data.path() + "/keep.mdb");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("USER FILE");
    keep.close();
    QFile keep2(data.path() + "/__keep.mdb");
    ASSERT_TRUE(keep2.open(QIODevice::WriteOnly));
    keep2.write("USER FILE");
    keep2.close();
    const QByteArray hostile[] = {
        "../x.mdb", "/etc/x",          "..", QByteArray("a\0b", 3), QByteArray(300, 'n'),
        "keep.mdb", "../../escape.mdb"};
    for (const QByteArray& name : hostile) {
        Serve(*server, "EVIL", "attachment; filename=\"" + name + "\"");
        ASSERT_NE(net->templateDownload(1), nullptr);
        WaitDispatched(1);
        ASSERT_FALSE(filePaths.isEmpty());
        const QFileInfo used(filePaths.last());
        EXPECT_EQ(used.absolutePath(), QFileInfo(data.path()).absoluteFilePath())
            << name.constData();
        EXPECT_TRUE(used.fileName().startsWith("__"));
        EXPECT_LE(used.fileName().size(), neet::kMaxSafeNameLength + 9);
        EXPECT_EQ(fileBytes.last(), "EVIL");
        EXPECT_EQ(DataFiles(), QStringList({"__keep.mdb", "keep.mdb"})) << name.constData();
    }
    for (const QString& path : {data.path() + "/keep.mdb", data.path() + "/__keep.mdb"}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "USER FILE");
    }
    EXPECT_FALSE(QFile::exists(QFileInfo(data.path()).absolutePath() + "/x.mdb"));
    EXPECT_FALSE(QFile::exists(QFileInfo(data.path()).absolutePath() + "/escape.mdb"));
}

// acceptDownloads stands for a receiver that cannot use the file. The transfer itself is complete,
// so ready and the lowered count come first and the failure after them; the file is removed all
// the same.
TEST_F(ServiceTest, AnUnusableDownloadIsToldAndLeavesNothing) {
    acceptDownloads = false;
    Serve(*server, "NOT A BRUSH", "attachment; filename=\"b.mdb\"");
    ASSERT_NE(net->brushDownload(1), nullptr);
    WaitDispatched(1);
    EXPECT_EQ(events, QStringList({"ready b", "0 items remained [store]", "failed"}));
    EXPECT_TRUE(DataFiles().isEmpty());
}

// The request goes straight through the client, so no pending entry exists for its reply. The end
// is still logged, with 2 bytes for {}, but no name or failure is reported, and the reply object
// is freed.
TEST_F(ServiceTest, AReplyWithoutAnEntryIsLoggedAndDropped) {
    Serve(*server, "{}", QByteArray());
    QPointer<QNetworkReply> reply = net->client().get(QUrl("https://" + server->hostPort() + "/x"));
    ASSERT_TRUE(reply);
    WaitDispatched(1);
    EXPECT_TRUE(LogHas("Finished (0) : 2 bytes -> " + reply->url().toString()));
    EXPECT_TRUE(names.isEmpty() && failures.isEmpty());
    net_test::WaitUntil([&] { return reply.isNull(); });
}

}  // namespace downloads_test
