#include "base/system/startup_log.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/io/file.h"
#include "base/system/clock.h"

namespace neet {

namespace {

// Written only by the thread that opened it: steps of other threads (a worker rendering brush
// thumbnails resets scratch documents) would interleave with its nesting.
struct TDebugLog {
    std::atomic<bool> open{false};
    std::atomic<std::thread::id> owner{};
    CBinaryFile file;
    std::vector<std::string> names;
    std::vector<int64_t> startMs;
};

TDebugLog& Log() {
    static TDebugLog log;
    return log;
}

bool Writes(const TDebugLog& log) {
    return log.open.load(std::memory_order_acquire) &&
           log.owner.load() == std::this_thread::get_id();
}

}  // namespace

bool OpenDebugLog(const std::wstring& path) {
    TDebugLog& log = Log();
    CloseDebugLog();
    log.names.clear();
    log.startMs.clear();
    if (!log.file.OpenWrite(path)) return false;
    log.owner = std::this_thread::get_id();
    log.open.store(true, std::memory_order_release);
    return true;
}

void CloseDebugLog() {
    TDebugLog& log = Log();
    if (!Writes(log)) return;
    DebugLogWrite("* Log Closed *");
    log.file.Close();
    log.open = false;
    log.names.clear();
    log.startMs.clear();
}

bool IsDebugLogOpen() {
    return Log().open;
}

void DebugLogWrite(const std::string& text) {
    TDebugLog& log = Log();
    if (!Writes(log)) return;
    std::string line(log.names.size() * 2, ' ');
    line += text;
    line += '\n';
    log.file.Write(line.data(), static_cast<int64_t>(line.size()));
    if (FILE* stream = log.file.GetStream()) std::fflush(stream);
}

void DebugLogBegin(const std::string& name) {
    TDebugLog& log = Log();
    if (!Writes(log)) return;
    DebugLogWrite("Begin: " + name);
    log.names.push_back(name);
    log.startMs.push_back(GetTimeMs());
}

void DebugLogEnd() {
    TDebugLog& log = Log();
    if (!Writes(log) || log.names.empty()) return;
    // Popped first, so the End line sits at the depth of its Begin line.
    const std::string name = log.names.back();
    const int64_t elapsed = GetTimeMs() - log.startMs.back();
    log.names.pop_back();
    log.startMs.pop_back();
    DebugLogWrite("End: " + name + " [" + std::to_string(elapsed) + " ms]");
}

}  // namespace neet
