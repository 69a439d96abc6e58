#include "ui/panels/brush/brush_thumb_worker.h"

#include <QThread>
#include <mutex>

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
    // A parented object cannot change threads; the worker only moves when it has none.
    if (parent) return;
    thread = new QThread;
    moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

BrushThumbWorker::~BrushThumbWorker() {
    shutdown();
}

void BrushThumbWorker::post(BrushThumbTask task) {
    if (!thread) return;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        queue.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(this, "processQueued", Qt::QueuedConnection);
}

void BrushThumbWorker::processQueued() {
    BrushThumbTask task;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        if (queue.empty()) return;
        task = std::move(queue.front());
        queue.pop_front();
    }
    processTask(std::move(task));
}

void BrushThumbWorker::processTask(BrushThumbTask task) {
    task.result = task.work();
    if (task.callback) task.callback(task.result);
    processed.fetch_add(1, std::memory_order_release);
}

void BrushThumbWorker::shutdown() {
    if (!thread) return;
    if (thread->isRunning()) {
        thread->quit();
        thread->wait();
    }
    // The thread's end is seen through Qt's own wait; this makes the last task's writes visible
    // to the thread sanitizer before the worker is deleted here.
    processed.load(std::memory_order_acquire);
    {
        std::lock_guard<std::mutex> hold(queueLock);
        queue.clear();
    }
    delete thread;
    thread = nullptr;
}

bool BrushThumbWorker::isRunning() const {
    return thread && thread->isRunning();
}

}  // namespace neet

namespace neet {

void BrushThumbMailbox::wake() {
    QMetaObject::invokeMethod(this, "deliverNow", Qt::QueuedConnection);
}

void BrushThumbMailbox::deliverNow() {
    if (deliverFn) deliverFn();
}

}  // namespace neet
