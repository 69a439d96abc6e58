/*
 * Runs posted tasks one after another on a thread of their own and wakes the owner of the results.
 * post queues under queueLock, run takes the oldest task and processTask calls its work, then its
 * callback. A callback can leave its result under the mailbox's lock and call wake, which makes
 * the owner's event loop run deliverNow. shutdown ends the loop and joins the thread.
 */
#include "ui/panels/brush/brush_thumb_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

namespace neet {

std::mutex& BrushFileMutex() {
    static std::mutex mutex;
    return mutex;
}

BrushThumbWorker::BrushThumbWorker(QObject* parent) : QObject(parent) {
    // Both spellings travel through queued connections; registering again is harmless.
    qRegisterMetaType<BrushThumbTask>("neet::BrushThumbTask");
    qRegisterMetaType<BrushThumbTask>("BrushThumbTask");
    qRegisterMetaType<BrushThumbTask*>("neet::BrushThumbTask*");
    qRegisterMetaType<BrushThumbTask*>("BrushThumbTask*");
    running.store(true, std::memory_order_release);
    thread = std::thread([this] { run(); });
}

BrushThumbWorker::~BrushThumbWorker() {
    shutdown();
}

void BrushThumbWorker::post(BrushThumbTask task) {
    {
        std::lock_guard<std::mutex> hold(queueLock);
        if (stopping) return;
        queue.push_back(std::move(task));
    }
    queued.notify_one();
}

void BrushThumbWorker::run() {
    for (;;) {
        BrushThumbTask task;
        {
            std::unique_lock<std::mutex> hold(queueLock);
            queued.wait(hold, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            // Moved out so the lock is released before the work runs; post never waits for a
            // running task.
            task = std::move(queue.front());
            queue.pop_front();
        }
        processTask(std::move(task));
    }
}

void BrushThumbWorker::processTask(BrushThumbTask task) {
    task.result = task.work();
    if (task.callback) task.callback(task.result);
    // Pairs with the acquire in processedCount: whoever sees the new count also sees what the task
    // wrote.
    processed.fetch_add(1, std::memory_order_release);
}

void BrushThumbWorker::shutdown() {
    {
        std::lock_guard<std::mutex> hold(queueLock);
        stopping = true;
        queue.clear();
    }
    queued.notify_all();
    // A second call finds nothing to join. A task must not call shutdown, since a thread cannot
    // join itself.
    if (thread.joinable()) thread.join();
    running.store(false, std::memory_order_release);
}

bool BrushThumbWorker::isRunning() const {
    return running.load(std::memory_order_acquire);
}

BrushThumbMailbox::BrushThumbMailbox(std::function<void()> deliver)
    : deliverFn(std::move(deliver)) {
    // Non-blocking, so deliverNow returns from its read even when no wake is pending.
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return;
    notifier = new QSocketNotifier(wakeFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &BrushThumbMailbox::deliverNow);
}

BrushThumbMailbox::~BrushThumbMailbox() {
    // The notifier goes first, so it never watches a closed descriptor.
    delete notifier;
    if (wakeFd >= 0) close(wakeFd);
}

void BrushThumbMailbox::wake() {
    if (wakeFd < 0) {
        QMetaObject::invokeMethod(this, "deliverNow", Qt::QueuedConnection);
        return;
    }
    const uint64_t one = 1;
    // A full counter already holds a wake-up; nothing else can fail here.
    while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void BrushThumbMailbox::deliverNow() {
    if (wakeFd >= 0) {
        uint64_t count = 0;
        // Emptied before the delivery, so a wake during it brings another.
        while (read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    if (deliverFn) deliverFn();
}

}  // namespace neet
