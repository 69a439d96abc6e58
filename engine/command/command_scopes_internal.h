// Small helpers the command files share: the re-entry flag held for a scope, a document
// rectangle cut to a layer image, the rectangle step of a layer and taking back a step whose
// picture could not be drawn (the wait cursor for a scope is base/system/wait_cursor.h's).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/geometry/rect.h"
#include "base/system/wait_cursor.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"

namespace neet {

// Holds the controller's re-entry flag for a scope, so a command arriving meanwhile refuses.
class CBusyScope {
public:
    explicit CBusyScope(bool& flag) : flag(flag) { flag = true; }
    ~CBusyScope() { flag = false; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    bool& flag;
};

// r moved by minus (ox, oy), in 64 bits and cut to a w x h image at the origin: the part of a
// document rectangle that lies on a layer image.
inline TRect OnImage(const TRect& r, int ox, int oy, int w, int h) {
    if (r.w <= 0 || r.h <= 0) return TRect();
    const int64_t x0 = std::max<int64_t>(int64_t(r.x) - ox, 0);
    const int64_t y0 = std::max<int64_t>(int64_t(r.y) - oy, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(r.x) - ox + r.w, w);
    const int64_t y1 = std::min<int64_t>(int64_t(r.y) - oy + r.h, h);
    if (x1 <= x0 || y1 <= y0) return TRect();
    return TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

// The layer image a rectangle step can record: the kinds of 1, 8, 32 and 64 bits.
inline bool HasRectStepImage(const CMangaLayer& layer) {
    return layer.Is1bpp() || layer.Is8bpp() || layer.Is32bpp() || layer.Is64bpp();
}

// The step of rectangle r of the layer's image; false, nothing recorded, for a kind without a
// rectangle store (see HasRectStepImage).
inline bool PushLayerRect(CMangaUndo& undo, CMangaLayer& layer, const TRect& r, int index,
                          const std::string& label) {
    switch (layer.GetKind()) {
        case kLayer64bpp:
            return undo.PushRect64(layer.GetImage64(), r, index, label);
        case kLayer32bpp:
            return undo.PushRect32(layer.GetImage32(), r, index, label);
        case kLayer8bpp:
            return undo.PushRect8(layer.GetImage8(), r, index, label);
        case kLayer1bpp:
            return undo.PushRect1(layer.GetImage1(), r, index, label);
        default:
            return false;
    }
}

// A command recorded its step and changed shapes, but the layer's picture could not be drawn:
// the step puts the shapes back and is forgotten, so nothing is left to redo. Always 0, the
// refused command's flags.
inline int TakeBackUndrawnStep(CMangaEngine& document, CMangaUndo& undo, CMangaDocumentView& view) {
    int code = 0;
    undo.Undo(&document, &view, &code);
    undo.DropUndone();
    return 0;
}

}  // namespace neet
