#include "base/system/thread_checker.h"

#ifdef BRELVANE_THREAD_SANITIZER
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <mutex>

// ThreadSanitizer's own annotations (its runtime defines them).
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);

// Qt's hook for watching every signal as it is emitted, on whichever thread emits it (the one
// QTestLib's signal dump uses); declared as Qt's private header does.
struct QSignalSpyCallbackSet {
    void (*signal_begin_callback)(QObject* caller, int signalIndex, void** argv);
    void (*slot_begin_callback)(QObject* caller, int methodIndex, void** argv);
    void (*signal_end_callback)(QObject* caller, int signalIndex);
    void (*slot_end_callback)(QObject* caller, int methodIndex);
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);
#endif

namespace neet {

#ifdef BRELVANE_THREAD_SANITIZER

void TUncheckedStretch::Begin() {
    if (on) return;
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    on = true;
}

void TUncheckedStretch::End() {
    if (!on) return;
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    on = false;
}

namespace {

// Named by Qt itself: plain QThreads by their object name, the rest by their class.
bool IsQtOwnThread(const QThread& thread) {
    const QString name = thread.objectName();
    if (name == QLatin1String("QNetworkAccessManager thread") ||
        name == QLatin1String("Qt bearer thread"))
        return true;
    const QByteArray type = thread.metaObject()->className();
    return type == "QFileInfoGatherer" || type == "QDBusConnectionManager";
}

thread_local bool t_threadLooked = false;
thread_local TUncheckedStretch t_qtOwnThread;

// A QThread's first signal on its own thread is its started, emitted before its run: the thread
// is told apart there, once. Any other signal on any thread costs a thread-local test.
void OnSignal(QObject* caller, int, void**) {
    if (t_threadLooked) return;
    QThread* self = QThread::currentThread();
    if (caller != self) return;
    t_threadLooked = true;
    // The name is read unchecked too: Qt's own thread reads it while the GUI thread may already
    // be waiting to delete the QThread, handed over under Qt's lock.
    t_qtOwnThread.Begin();
    if (!IsQtOwnThread(*self)) t_qtOwnThread.End();
}

QSignalSpyCallbackSet g_signalWatch = {&OnSignal, nullptr, nullptr, nullptr};

}  // namespace

void LeaveQtOwnThreadsUnchecked() {
    static std::once_flag once;
    std::call_once(once, [] { qt_register_signal_spy_callbacks(&g_signalWatch); });
}

#else

void TUncheckedStretch::Begin() {}
void TUncheckedStretch::End() {}
void LeaveQtOwnThreadsUnchecked() {}

#endif

}  // namespace neet
