// The packed-snapshot benchmark.
#include "canvas/report/bench_packed.h"

#include <memory>
#include <new>

#include "base/system/parallel.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/history/engine_packed.h"

namespace neet {
namespace {

// One run: a snapshot, a private manager and a private canvas that the snapshot decodes into.
struct TPackedRun {
    std::unique_ptr<CMangaEnginePacked> packed;
    std::unique_ptr<CMangaManager> manager;
    // Declared after the manager: destroyed first.
    std::unique_ptr<KeshelCanvas> canvas;

    // Resets in reverse order of declaration: the canvas was built on the manager's raw pointer,
    // so it must go before the manager.
    ~TPackedRun() {
        canvas.reset();
        manager.reset();
        packed.reset();
    }
};

void RunPacked(TPackedRun& run, CMangaEngine& source, CBenchLog& log, bool multi,
               const std::function<void(const CMangaEngine&)>& decoded) {
    // A failed nothrow allocation leaves a null pointer; the steps that need it are skipped, yet
    // both timing lines are still logged.
    run.packed.reset(new (std::nothrow) CMangaEnginePacked());
    run.manager.reset(new (std::nothrow) CMangaManager());
    if (run.manager) run.canvas.reset(new (std::nothrow) KeshelCanvas(run.manager.get()));
    const wchar_t* const kind = multi ? L" MT: " : L" ST: ";
    // Switched before the first Mark, so the change itself is not timed, and left in force for
    // both Encode and Decode.
    SetMultiThreaded(multi);
    log.Mark();
    if (run.packed) run.packed->Pack(&source, nullptr);
    log.Timed(std::wstring(L"Encode") + kind);
    CMangaEngine* target = run.canvas && run.canvas->IsValid() ? run.canvas->GetEngine() : nullptr;
    log.Mark();
    const bool unpacked = target && run.packed && run.packed->Unpack(target, nullptr);
    log.Timed(std::wstring(L"Decode") + kind);
    log.Line(L"");
    // The callback runs after the Decode time is logged, and only if Unpack succeeded; the engine
    // it receives belongs to this run's canvas.
    if (unpacked && decoded) decoded(*target);
}

}  // namespace

std::wstring FormatMegabytes(const std::wstring& label, uint64_t bytes) {
    // Integer division drops the fraction: 3670016 bytes (3.5 MB) prints as 3 MB, and anything
    // under 1048576 as 0 MB.
    return label + std::to_wstring(bytes / 1048576u) + L" MB";
}

void BenchEnginePacked(KeshelCanvas& canvas, CBenchLog& log,
                       const std::function<void(const CMangaEngine&)>& decoded) {
    CMangaEngine* engine = canvas.GetEngine();
    if (!engine) return;
    CMultiThreadScope keep;
    log.Section(L"[EnginePacked]");
    // Both runs live until the function returns, because their snapshot sizes are read after the
    // second run.
    TPackedRun a, b;
    RunPacked(a, *engine, log, true, decoded);
    RunPacked(b, *engine, log, false, decoded);
    const auto size = [](const TPackedRun& run) {
        return run.packed ? uint64_t(run.packed->GetSize()) : 0u;
    };
    log.Line(FormatMegabytes(L"Core Size: ", engine->GetMemorySize()));
    log.Line(FormatMegabytes(L"EnginePacked MT Size: ", size(a)));
    log.Line(FormatMegabytes(L"EnginePacked ST Size: ", size(b)));
}

}  // namespace neet
