// The brush list's thumbnail thread: a worker object whose thread of its own runs posted tasks
// (a work function and an optional callback, both run on that thread), the mailbox through which
// results come back to the thread that owns it, and the process-wide lock held while brush tip
// images and textures are read from the brush folders.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;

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

// The thread is a plain std::thread fed under a std::mutex, not a QThread fed through Qt's
// events: Qt hands its events and starts and stops its threads under locks the thread sanitizer
// cannot see, so a QThread's every task would look raced and the checker could not vouch for
// the worker.
class BrushThumbWorker : public QObject {
    Q_OBJECT

public:
    explicit BrushThumbWorker(QObject* parent = nullptr);
    ~BrushThumbWorker() override;

    // Queues the task to the worker's thread; tasks run one at a time in arrival order. Nothing
    // after shutdown.
    void post(BrushThumbTask task);
    // Stops the thread once the task it runs is done (tasks still queued are dropped) and waits
    // for it. Safe to call twice.
    void shutdown();

    bool isRunning() const;
    // Tasks run so far, counted on the worker's thread after each callback.
    int processedCount() const { return processed.load(std::memory_order_acquire); }

signals:
    void finished();
    void allTasksProcessed();

public slots:
    // Runs one task on the calling thread; post() is the way onto the worker's thread.
    void processTask(neet::BrushThumbTask task);

private:
    // The thread's loop: the oldest task at a time, asleep while there is none.
    void run();

    std::atomic<int> processed{0};
    std::mutex queueLock;
    // Under queueLock: the tasks waiting, and whether the thread is to end.
    std::condition_variable queued;
    std::deque<BrushThumbTask> queue;
    bool stopping = false;
    std::atomic<bool> running{false};
    std::thread thread;
};

// Where a worker leaves results for the thread that owns the mailbox: the worker puts them in
// under the mailbox's lock and calls wake, and the owner's deliver function takes them out on the
// owner's thread. The wake-up is a byte count on an event descriptor the owner's event loop
// watches, so no Qt event crosses threads and the thread sanitizer sees the whole hand-off.
class BrushThumbMailbox : public QObject {
    Q_OBJECT

public:
    explicit BrushThumbMailbox(std::function<void()> deliver);
    ~BrushThumbMailbox() override;

    std::mutex& lock() { return mutex; }
    // From any thread: a later call of the deliver function on the owner's thread. Wakes that
    // come before the delivery share it.
    void wake();

public slots:
    void deliverNow();

private:
    std::mutex mutex;
    std::function<void()> deliverFn;
    // -1 when the descriptor could not be made: then the wake travels as a queued call.
    int wakeFd = -1;
    QSocketNotifier* notifier = nullptr;
};

}  // namespace neet

Q_DECLARE_METATYPE(neet::BrushThumbTask)
Q_DECLARE_METATYPE(neet::BrushThumbTask*)
