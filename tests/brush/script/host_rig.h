// A script brush stroked through a real engine onto a small layer, for the host tests: script
// files from tests/brush/script/data or written on the fly, strokes along a line, the layer
// compared with its state before the stroke.
#pragma once

#include <cstdint>
#include <string>

#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "engine/document/work_buffer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace host_rig {

// Absolute path of a file in tests/brush/script/data.
std::string DataPath(const std::string& name);
// Writes the text to a new file in this process's scratch folder and returns its path.
std::string WriteScript(const std::string& text);
// The scratch folder, with a trailing "/".
std::string ScratchFolder();

// A script brush of size 14 whose script is the file at `path`.
CBrushInfo MakeScriptBrush(const std::string& path);

class CStrokeRig {
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 160;

    explicit CStrokeRig(int32_t depth = kTarget32);

    // Strokes `samples` points evenly from (x0, y0) to (x1, y1) with the brush, one drawing call
    // per sample, as the brush tool does; returns whether any call drew.
    bool Stroke(CBrushInfo& brush, int samples, double x0 = 20, double y0 = 80, double x1 = 180,
                double y1 = 80, double pressure = 1.0);
    // Strokes as Stroke does and then lifts the pen as the brush tool does: the points the engine
    // holds back are drained by repeating the last one, and the script's last() is called, which
    // loads the script afresh when no dab of the stroke did.
    bool StrokeAndRelease(CBrushInfo& brush, int samples, double x0 = 20, double y0 = 80,
                          double x1 = 180, double y1 = 80, double pressure = 1.0);
    // Strokes from now on are mirrored about the layer's vertical axis: two script copies.
    void MirrorStrokes();
    // The layer differs from its state before the rig's strokes.
    bool Changed() const;
    // Puts the layer back to its first state.
    void Restore();
    uint64_t Hash() const;
    const std::string& Error() const { return engine.scriptState.errorText; }

    int32_t depth;
    CBrushEngine engine;
    TStrokeSettings settings;
    CBrushWorkBuffer work;
    CImageTile<CImage32, 128> layer32, backup32;
    CImageTile<CImage8, 128> layer8, backup8;
    CImageTile<CImage1, 128> layer1, backup1;

private:
    void Bind();
    bool Draw(CBrushInfo& brush, int samples, double x0, double y0, double x1, double y1,
              double pressure, bool release);
};

}  // namespace host_rig
}  // namespace neet
