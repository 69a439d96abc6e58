// Replacing a 64 MB file in one step (temporary beside it, synced, renamed over the target) beside
// plain writes of the same bytes to the same path: one made durable with fsync the same way, and
// one left in the page cache. The goal is within 1.05 times the durable plain write.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "bench/bench_results.h"

namespace {

// Times three ways of putting the same 64 MB into one target file and compares their means. The
// payload and the path are built on first use and shared, so the runs differ only in how the bytes
// reach the file. Each run stores its mean under a name, and main divides two of those means once
// the runs are over.
constexpr size_t kBytes = size_t(64) << 20;

const std::vector<uint8_t>& Payload() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kBytes);
        uint32_t v = 12345;
        // The 32-bit state wraps on overflow and only its top byte is kept: from 12345 the state
        // becomes 3554416254, which gives 211 as the first byte.
        for (uint8_t& x : b) x = uint8_t((v = v * 1103515245u + 12345u) >> 24);
        return b;
    }();
    return bytes;
}

const std::string& TargetPath() {
    static QTemporaryDir dir;
    static const std::string path = (dir.path() + "/target.bin").toStdString();
    return path;
}

bool PlainWrite(bool sync) {
    FILE* f = std::fopen(TargetPath().c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(Payload().data(), 1, kBytes, f) == kBytes && std::fflush(f) == 0;
    // fsync covers only what the kernel already has, so the stdio buffer is flushed before it.
    if (sync) ok = ok && fsync(fileno(f)) == 0;
    // fclose stands first in the condition so that the file is closed even when an earlier step
    // failed.
    return std::fclose(f) == 0 && ok;
}

void BM_AtomicWrite(benchmark::State& state) {
    const std::wstring path(TargetPath().begin(), TargetPath().end());
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!neet::WriteFileAtomically(path, Payload().data(), kBytes))
            state.SkipWithError("write");
    }
    BenchRecord(state, timer, "atomic");
}

void BM_PlainWriteSynced(benchmark::State& state) {
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!PlainWrite(true)) state.SkipWithError("write");
    }
    BenchRecord(state, timer, "plain synced");
}

void BM_PlainWriteCached(benchmark::State& state) {
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (!PlainWrite(false)) state.SkipWithError("write");
    }
    BenchRecord(state, timer, "plain cached");
}

BENCHMARK(BM_AtomicWrite)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_PlainWriteSynced)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_PlainWriteCached)->Unit(benchmark::kMillisecond)->Iterations(12);
// Means are stored by name, so this second pass replaces the first, whose atomic run also built
// the payload inside its timed loop.
BENCHMARK(BM_AtomicWrite)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_PlainWriteSynced)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

int main(int argc, char** argv) {
    if (!RunBenchmarksWithQt(argc, argv)) return 1;
    const auto& r = BenchResults();
    // A filtered run may lack either time; then no ratio is printed.
    if (r.count("atomic") && r.count("plain synced") && r.at("plain synced") > 0)
        std::printf("atomic / plain synced write: %.3f (goal <= 1.05); plain cached %.1f ms\n",
                    r.at("atomic") / r.at("plain synced"), r.at("plain cached"));
    return 0;
}
