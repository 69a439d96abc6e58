// The brush list's thumbnail thread: a worker object living in a thread of its own that runs
// queued tasks (a work function and an optional callback, both run on that thread), and the
// process-wide lock held while brush tip images and textures are read from the brush folders.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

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
std::mutex& BrushFileMutex();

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

private slots:
    // Runs the oldest task of the queue.
    void processQueued();

private:
    QThread* thread = nullptr;
    std::atomic<int> processed{0};
    // Tasks wait here rather than in Qt's event: Qt hands events over under locks the thread
    // sanitizer cannot see, so the task travels under a lock it can, and Qt carries only the
    // wake-up.
    std::mutex queueLock;
    std::deque<BrushThumbTask> queue;
};

// Where a worker leaves results for the thread that owns the mailbox: the worker puts them in
// under the mailbox's lock and calls wake, and the owner's deliver function takes them out on the
// owner's thread. The results travel under a lock the thread sanitizer sees; Qt carries only the
// wake-up.
class BrushThumbMailbox : public QObject {
    Q_OBJECT

public:
    explicit BrushThumbMailbox(std::function<void()> deliver) : deliverFn(std::move(deliver)) {}

    std::mutex& lock() { return mutex; }
    // From any thread: one later call of the deliver function on the owner's thread.
    void wake();

public slots:
    void deliverNow();

private:
    std::mutex mutex;
    std::function<void()> deliverFn;
};

}  // namespace neet

Q_DECLARE_METATYPE(neet::BrushThumbTask)
Q_DECLARE_METATYPE(neet::BrushThumbTask*)
