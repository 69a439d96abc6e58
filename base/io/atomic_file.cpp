/*
 * Writes through QSaveFile, whose commit puts the temporary file in the target's place; two
 * process-wide atomics let tests force a failure or step in just before that.
 */
#include "base/io/atomic_file.h"

#include <QSaveFile>
#include <QString>
#include <atomic>

#include "base/io/folder.h"

namespace neet {

namespace {

std::atomic<bool> g_failWrites{false};
std::atomic<void (*)()> g_writeHook{nullptr};

}  // namespace

bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size) {
    if (path.empty()) return false;
    QSaveFile file(ToQtPath(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const qint64 written = size ? file.write(static_cast<const char*>(data), qint64(size)) : 0;
    if (written != qint64(size) || g_failWrites.load(std::memory_order_relaxed)) {
        // After cancelWriting, commit discards the temporary file and leaves the target alone.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (void (*hook)() = g_writeHook.load(std::memory_order_relaxed)) {
        // Pushes out what QSaveFile still buffers, so the hook finds the bytes in the temporary
        // file.
        file.flush();
        hook();
    }
    return file.commit();
}

void ArmAtomicWriteFailure(bool armed) {
    g_failWrites.store(armed, std::memory_order_relaxed);
}

void SetAtomicWriteHook(void (*hook)()) {
    g_writeHook.store(hook, std::memory_order_relaxed);
}

}  // namespace neet
