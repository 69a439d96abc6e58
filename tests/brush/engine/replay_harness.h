// Replays recorded strokes through the engine the way the brush tool feeds it, one sample per
// call, on a target of any depth that needs no document, and hashes the resulting layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "engine/document/work_buffer.h"

namespace neet {
namespace test {

// One recorded pen sample: position in target pixels, pressure and the clock in milliseconds.
struct TReplaySample {
    double x = 0.0;
    double y = 0.0;
    double pressure = 1.0;
    uint64_t time = 0;
};

// Path of a file in tests/brush/engine/data.
std::string EngineDataPath(const std::string& name);
// Reads "x y pressure time" lines; false when the file is missing or a line is malformed.
bool LoadStrokeFile(const std::string& name, std::vector<TReplaySample>& out);

// A layer of one target depth (kTarget1 .. kTarget64) filled with a fixed pattern, its stroke
// backup and a work buffer of the canvas size.
class CReplayTarget {
public:
    CReplayTarget(int32_t depth, int width, int height);

    // The layer, its backup, the selection (when set) and the work buffer become the engine's.
    void Bind(CBrushEngine& engine);
    uint64_t Hash() const;
    // The layer still equals its backup, pixel for pixel.
    bool Unchanged() const;

    int32_t depth;
    int width;
    int height;
    CBrushWorkBuffer work;
    CImageTile64 layer64, backup64;
    CImageTile32 layer32, backup32;
    CImageTile16 layer16, backup16;
    CImageTile8 layer8, backup8;
    CImageTile1 layer1, backup1;
    CImageTile8* selection = nullptr;  // not owned
};

struct TReplayOptions {
    int32_t kind = kBrushPen;
    int32_t depth = kTarget32;
    uint32_t seed = 1234;
    TStrokeSettings settings;
    TSymmetry symmetry;
    int64_t gatherPixels = CBrushEngine::kGatherPixels;
    // Called after every DrawSegment with its result and area, and once after the last.
    std::function<void(const CBrushEngine&, bool, const TRect&)> afterCall;
    std::function<void(const CBrushEngine&)> afterStroke;
};

// A brush of the kind with its option list, size and opacity from the settings.
CBrushInfo MakeReplayBrush(int32_t kind);

// Replays the samples on a fresh engine and target with the random seed and clock fixed, calling
// DrawSegment after every added sample; returns the hash of the layer afterwards. With `target`
// the caller keeps the painted target.
uint64_t ReplayStroke(const std::vector<TReplaySample>& samples, CBrushInfo& brush,
                      const TReplayOptions& options, CReplayTarget* target = nullptr);

}  // namespace test
}  // namespace neet
