// A program that must be reported by ThreadSanitizer: two threads share one unlocked QString,
// QByteArray or QList, one writing it and the other reading it; in the pool case the writer is a
// task on the project's thread pool, whose threads are left unchecked between its tasks; in the
// qthread case the writer is a QThread of the program's own while Qt's own helper threads are
// left unchecked, which must not leave other QThreads unchecked too. The qtown case is the one
// that must go unreported: its writer carries the name of Qt's HTTP thread.
// scripts/tsan runs it with the same suppressions as the tests and fails when a race goes
// unreported, so a suppression that hides the writes Qt's own code makes to the project's strings
// and lists cannot come back unnoticed.
//   tsan_canary qstring | qbytearray | qlist | pool | qthread | qtown
#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/system/pool_task.h"
#include "base/system/thread_checker.h"

namespace tsan_canary {

// The writer grows the object only through Qt's own (uninstrumented) code, and never touches it
// in this program's code: what TSan sees of the writes are the allocations and copies Qt makes,
// and for a list the element the inline append stores. The reader's inline reads race with them.
// The reader starts once the writer has begun; a relaxed count orders nothing for TSan.
template <typename Shared, typename Make, typename Read>
void Share(Shared& shared, Make make, Read read) {
    std::atomic<int> appended{0};
    volatile int seen = 0;
    std::thread writer([&shared, &appended, make] {
        for (int i = 0; i < 2000; ++i) {
            shared.append(make(i));
            appended.store(i + 1, std::memory_order_relaxed);
        }
    });
    std::thread reader([&shared, &appended, &seen, read] {
        while (appended.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) seen = seen + read(shared);
    });
    writer.join();
    reader.join();
}

// Every pool thread first runs tasks to their end and goes through Qt's pool code between them;
// then a task writes the text while this thread reads it.
void ShareWithAPoolTask() {
    std::atomic<int> warmed{0};
    for (int i = 0; i < 16; ++i)
        neet::StartPoolTask([&warmed] { warmed.fetch_add(1, std::memory_order_release); });
    while (warmed.load(std::memory_order_acquire) < 16) std::this_thread::yield();
    QString text(QStringLiteral("start"));
    std::atomic<int> appended{0};
    std::atomic<bool> written{false};
    neet::StartPoolTask([&text, &appended, &written] {
        for (int i = 0; i < 2000; ++i) {
            text.append(QString::number(i));
            appended.store(i + 1, std::memory_order_relaxed);
        }
        written.store(true, std::memory_order_release);
    });
    while (appended.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
    volatile int seen = 0;
    for (int i = 0; i < 2000; ++i) seen = seen + text.size();
    while (!written.load(std::memory_order_acquire)) std::this_thread::yield();
}

// A QThread's started signal is where Qt's own helper threads are told apart, by the names Qt
// gives them: one of the program's own passes there too and stays checked, while a thread under
// the name of Qt's HTTP thread goes unchecked.
void ShareWithAQThread(const char* name) {
    neet::LeaveQtOwnThreadsUnchecked();
    QString text(QStringLiteral("start"));
    std::atomic<int> appended{0};
    QThread* writer = QThread::create([&text, &appended] {
        for (int i = 0; i < 2000; ++i) {
            text.append(QString::number(i));
            appended.store(i + 1, std::memory_order_relaxed);
        }
    });
    writer->setObjectName(QString::fromLatin1(name));
    writer->start();
    while (appended.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
    volatile int seen = 0;
    for (int i = 0; i < 2000; ++i) seen = seen + text.size();
    writer->wait();
    // Left to the process's end: what Qt's thread made before its started signal (its event
    // dispatcher), freed here, would be reported as a hand-off of Qt's own.
}

}  // namespace tsan_canary

int main(int argc, char** argv) {
    const char* shared = argc == 2 ? argv[1] : "";
    if (std::strcmp(shared, "qstring") == 0) {
        QString text(QStringLiteral("start"));
        tsan_canary::Share(
            text, [](int i) { return QString::number(i); },
            [](const QString& s) { return s.size(); });
        return 0;
    }
    if (std::strcmp(shared, "qbytearray") == 0) {
        QByteArray bytes("start");
        tsan_canary::Share(
            bytes, [](int i) { return QByteArray::number(i); },
            [](const QByteArray& b) { return b.size(); });
        return 0;
    }
    if (std::strcmp(shared, "qlist") == 0) {
        QList<int> list{1};
        tsan_canary::Share(
            list, [](int i) { return i; },
            [](const QList<int>& l) { return l.size() + l.constLast(); });
        return 0;
    }
    if (std::strcmp(shared, "pool") == 0) {
        tsan_canary::ShareWithAPoolTask();
        return 0;
    }
    if (std::strcmp(shared, "qthread") == 0) {
        tsan_canary::ShareWithAQThread("canary writer");
        return 0;
    }
    // The one case that must not be reported.
    if (std::strcmp(shared, "qtown") == 0) {
        tsan_canary::ShareWithAQThread("QNetworkAccessManager thread");
        // Without the exit-time destructors: Qt's global tables, which its thread filled before
        // its started signal, would be freed here. A race is reported as it is found, not at exit.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    std::fprintf(stderr, "usage: tsan_canary qstring|qbytearray|qlist|pool|qthread|qtown\n");
    return 2;
}
