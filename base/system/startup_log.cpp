#include "base/system/startup_log.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/io/file.h"
#include "base/system/clock.h"

namespace neet {

namespace {

struct TDebugLog {
    bool open = false;
    CBinaryFile file;
    std::vector<std::string> names;
    std::vector<int64_t> startMs;
};

TDebugLog& Log() {
    static TDebugLog log;
    return log;
}

}  // namespace

bool OpenDebugLog(const std::wstring& path) {
    TDebugLog& log = Log();
    CloseDebugLog();
    log.names.clear();
    log.startMs.clear();
    if (!log.file.OpenWrite(path)) return false;
    log.open = true;
    return true;
}

void CloseDebugLog() {
    TDebugLog& log = Log();
    if (!log.open) return;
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
    if (!log.open) return;
    std::string line(log.names.size() * 2, ' ');
    line += text;
    line += '\n';
    log.file.Write(line.data(), static_cast<int64_t>(line.size()));
    if (FILE* stream = log.file.GetStream()) std::fflush(stream);
}

void DebugLogBegin(const std::string& name) {
    TDebugLog& log = Log();
    if (!log.open) return;
    DebugLogWrite("Begin: " + name);
    log.names.push_back(name);
    log.startMs.push_back(GetTimeMs());
}

void DebugLogEnd() {
    TDebugLog& log = Log();
    if (!log.open || log.names.empty()) return;
    // Popped first, so the End line sits at the depth of its Begin line.
    const std::string name = log.names.back();
    const int64_t elapsed = GetTimeMs() - log.startMs.back();
    log.names.pop_back();
    log.startMs.pop_back();
    DebugLogWrite("End: " + name + " [" + std::to_string(elapsed) + " ms]");
}

}  // namespace neet
