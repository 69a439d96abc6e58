// Sizing, clearing and measuring the work images; each pass walks the images of every depth with
// one generic visitor.
#include "engine/document/work_buffer.h"

#include <string>

#include "base/system/startup_log.h"

namespace neet {

namespace {

// A step of the start-up log that marks a point rather than a span of work.
void LogStep(const std::string& text) {
    // Ending the step at once keeps begin and end paired, so a marker can sit inside an open step
    // without disturbing the nesting.
    DebugLogBegin(text);
    DebugLogEnd();
}

// Zero passes: an empty image is a valid size.
bool SideAccepted(int side, int maxSide) {
    return side >= 0 && side <= maxSide;
}

template <class Fn, class... Images>
void ForEach(Fn fn, Images&... images) {
    (fn(images), ...);
}

// Resizing clears an image; false leaves it empty.
template <class... Images>
bool ResizeAll(int w, int h, Images&... images) {
    // Resize stands left of && so that it runs even after an earlier failure; the other way round,
    // one failed image would leave the rest at their old size.
    bool ok = true;
    ForEach([&](auto& image) { ok = image.Resize(w, h) && ok; }, images...);
    return ok;
}

// Frees the tiles (the fill of every cell back to the default), keeping the size.
template <class... Images>
void ClearAll(Images&... images) {
    ForEach([](auto& image) { image.ClearToDefault(); }, images...);
}

}  // namespace

bool CBrushWorkBuffer::Prepare(int w, int h) {
    // Checked before any member changes, so a refused size leaves the buffer as it was.
    if (!SideAccepted(w, kMaxSide) || !SideAccepted(h, kMaxSide)) return false;
    // Stored before the images are made, so these hold the accepted request even if a Resize below
    // fails.
    width = w;
    height = h;
    bool ok = true;

    DebugLogBegin("Dens");
    ok = ResizeAll(w, h, density, colour) && ok;
    DebugLogEnd();

    DebugLogBegin("Edge");
    ok = ResizeAll(w, h, edge1, edge2) && ok;
    DebugLogEnd();

    DebugLogBegin("DensU");
    for (int set = 0; set < 3; ++set) {
        const std::string number = std::to_string(set);
        DebugLogBegin("DensU " + number);
        // A failure here does not skip the colour image of the same set or the remaining sets; it
        // just makes the final result false.
        if (setDensity[set].Resize(w, h)) {
            LogStep("Dens16 Success: " + number);
        } else {
            LogStep("Dens16 Failed: " + number);
            ok = false;
        }
        if (!setColour[set].Resize(w, h)) {
            LogStep("Dens64 Failed: " + number);
            ok = false;
        }
        DebugLogEnd();
    }
    DebugLogEnd();

    DebugLogBegin("DensUG");
    ok = ResizeAll(w, h, blur) && ok;
    DebugLogEnd();

    DebugLogBegin("Uni");
    ok = ResizeAll(w, h, merge1, merge8, merge16, merge32, merge64) && ok;
    DebugLogEnd();

    // Displacements survive a call with the same size: the document prepares again on every
    // update of its size-dependent state.
    DebugLogBegin("Liq");
    // Each image of the pair is compared by its own size. One left at 0 x 0 by a failure or by
    // Free therefore differs from a non-empty request and is tried again on the next call.
    for (CImageTile64& image : liquify)
        if (image.width != w || image.height != h) ok = image.Resize(w, h) && ok;
    DebugLogEnd();
    return ok;
}

bool CBrushWorkBuffer::ResizeStrokeImages(int w, int h) {
    // The limit is that of the tile image, not this class's kMaxSide, because these images follow
    // the layer. The canvas width and height stay untouched.
    if (!SideAccepted(w, CImageTile64::kMaxSide) || !SideAccepted(h, CImageTile64::kMaxSide))
        return false;
    return ResizeAll(w, h, stroke64, stroke32, stroke8);
}

void CBrushWorkBuffer::Clear(bool clearEdges, bool clearLiquify) {
    // The stroke images are not included; ClearStrokeImages handles them, so a layer's blurred
    // copy outlives this call.
    ClearAll(density, colour, setDensity[0], setDensity[1], setDensity[2], setColour[0],
             setColour[1], setColour[2], blur, merge1, merge8, merge16, merge32, merge64);
    if (clearEdges) ResetAux8();
    if (clearLiquify) ClearAll(liquify[0], liquify[1]);
}

void CBrushWorkBuffer::ResetAux8() {
    ClearAll(edge1, edge2);
}

void CBrushWorkBuffer::ClearStrokeImages() {
    ClearAll(stroke64, stroke32, stroke8);
}

void CBrushWorkBuffer::Free() {
    // The images are listed by hand here and in GetMemorySize, so a new member has to be added to
    // both, as well as to Prepare and Clear where it applies.
    ForEach(
        [](auto& image) {
            image.Resize(0, 0);
            image.FreeRowBuffers();
        },
        density, colour, edge1, edge2, liquify[0], liquify[1], setDensity[0], setDensity[1],
        setDensity[2], setColour[0], setColour[1], setColour[2], blur, merge1, merge8, merge16,
        merge32, merge64, stroke64, stroke32, stroke8);
    // After this the buffer needs Prepare, and ResizeStrokeImages for the stroke images, before it
    // can hold a stroke again.
    width = 0;
    height = 0;
}

size_t CBrushWorkBuffer::GetMemorySize() const {
    size_t bytes = 0;
    // One allocated density tile and one allocated colour tile give 16384 + 65536 = 81920 bytes.
    ForEach([&](const auto& image) { bytes += image.GetMemorySize(); }, density, colour, edge1,
            edge2, liquify[0], liquify[1], setDensity[0], setDensity[1], setDensity[2],
            setColour[0], setColour[1], setColour[2], blur, merge1, merge8, merge16, merge32,
            merge64, stroke64, stroke32, stroke8);
    return bytes;
}

TBrushWorkImages CBrushWorkBuffer::GetWorkImages() {
    // The pointers are borrowed and refer to members, so they survive Prepare, Clear and Free but
    // not the buffer itself.
    TBrushWorkImages images;
    images.density = &density;
    images.colour = &colour;
    images.edge1 = &edge1;
    images.edge2 = &edge2;
    images.stroke64 = &stroke64;
    images.stroke32 = &stroke32;
    images.stroke8 = &stroke8;
    // One pointer covers the pair; the second image is reached as liquify[1].
    images.liquify = &liquify[0];
    for (int set = 0; set < 3; ++set) {
        images.setDensity[set] = &setDensity[set];
        images.setColour[set] = &setColour[set];
    }
    images.blur = &blur;
    images.merge1 = &merge1;
    images.merge8 = &merge8;
    images.merge16 = &merge16;
    images.merge32 = &merge32;
    images.merge64 = &merge64;
    return images;
}

}  // namespace neet
