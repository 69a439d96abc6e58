// The brush list's thumbnail thread: a worker object living in a thread of its own that runs
// queued tasks (a work function and an optional callback, both run on that thread), and the
// process-wide lock held while brush tip images and textures are read from the brush folders.
#pragma once

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <functional>

class QThread;

namespace neet {

// One job for the worker. A task always carries a work function; the callback may be empty.
struct BrushThumbTask {
    std::function<QVariant()> work;
    std::function<void(QVariant)> callback;
    QVariant result;
};

// Held while brush images are loaded from disk, by activation on the GUI thread and by the
// thumbnail renders on the worker, so that the two never read the brush folders at once.
QMutex& BrushFileMutex();

class BrushThumbWorker : public QObject {
    Q_OBJECT

public:
    explicit BrushThumbWorker(QObject* parent = nullptr);
    ~BrushThumbWorker() override;

    // Queues the task to the worker's thread; tasks run one at a time in arrival order. Nothing
    // after shutdown.
    void post(BrushThumbTask task);
    // Quits the thread once the task it runs is done (tasks still queued are dropped), waits for
    // it and deletes it. Safe to call twice.
    void shutdown();

    bool isRunning() const;
    // Tasks run so far, counted on the worker's thread.
    int processedCount() const { return processed.load(); }

signals:
    void finished();
    void allTasksProcessed();

public slots:
    void processTask(neet::BrushThumbTask task);

private:
    QThread* thread = nullptr;
    std::atomic<int> processed{0};
};

}  // namespace neet

Q_DECLARE_METATYPE(neet::BrushThumbTask)
Q_DECLARE_METATYPE(neet::BrushThumbTask*)
