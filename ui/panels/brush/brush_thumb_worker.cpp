#include "ui/panels/brush/brush_thumb_worker.h"

#include <QThread>

namespace neet {

QMutex& BrushFileMutex() {
    static QMutex mutex;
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
    QMetaObject::invokeMethod(this, "processTask", Qt::QueuedConnection,
                              Q_ARG(neet::BrushThumbTask, std::move(task)));
}

void BrushThumbWorker::processTask(BrushThumbTask task) {
    task.result = task.work();
    if (task.callback) task.callback(task.result);
    processed.fetch_add(1);
}

void BrushThumbWorker::shutdown() {
    if (!thread) return;
    if (thread->isRunning()) {
        thread->quit();
        thread->wait();
    }
    delete thread;
    thread = nullptr;
}

bool BrushThumbWorker::isRunning() const {
    return thread && thread->isRunning();
}

}  // namespace neet
