// The packed-snapshot benchmark: the active document packed and unpacked into private documents,
// multi- and single-threaded, with the sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "canvas/report/bench_suite.h"

namespace neet {

class CMangaEngine;
class KeshelCanvas;

// label + whole mebibytes (rounded down) + " MB", in 64 bits whatever the size.
std::wstring FormatMegabytes(const std::wstring& label, uint64_t bytes);

// Packs the canvas's document twice (switch on, then off) and unpacks each into a private
// document, which decoded sees (when set) before it is freed. The switch is put back.
void BenchEnginePacked(KeshelCanvas& canvas, CBenchLog& log,
                       const std::function<void(const CMangaEngine&)>& decoded = nullptr);

}  // namespace neet
