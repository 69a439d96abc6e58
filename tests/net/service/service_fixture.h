// The client tests' fixture: a local HTTPS server, the service pointed at it, a client with a data
// folder of its own, and everything the hooks saw.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "net/service/keshel_net.h"
#include "tests/net/service/https_test_server.h"

namespace net_test {

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits, without a time limit, until n more replies have been dispatched.
    void WaitDispatched(int n);
    QStringList DataFiles() const {
        return QDir(data.path()).entryList(QDir::Files | QDir::Hidden);
    }
    bool LogHas(const QString& line) const { return log.contains(line); }

    std::unique_ptr<CTestHttpsServer> server;
    QTemporaryDir data;
    std::unique_ptr<QObject> owner;  // the network manager's parent
    std::unique_ptr<neet::KeshelNet> net;
    int dispatched = 0;

    QStringList log;
    QStringList events;  // hook calls and remained lines in order
    QStringList names;
    QList<QByteArray> fileBytes;
    QStringList filePaths;
    QStringList failures;
    QList<QUrl> opened;
    int postFailures = 0;
    bool acceptDownloads = true;
};

}  // namespace net_test
