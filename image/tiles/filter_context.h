// The job record an image filter runs with: the part of a layer image to process, the selection
// that weights the effect and where that selection lies relative to the layer, and the progress
// callback. The kernels that read it live with the filters.
#pragma once

#include "base/geometry/rect.h"
#include "base/system/progress.h"

namespace neet {

class CImage8;
template <class T, int N>
class CImageTile;

// How much of its image a selection covers, judged by tile fills as well as allocated pixels.
enum class TSelectionExtent {
    kNothing,     // every pixel 0 (or the image is 0 x 0)
    kEverything,  // every pixel 255
    kPart,        // anything else
};
TSelectionExtent GetSelectionExtent(const CImageTile<CImage8, 128>& selection);

class CImageFilter {
public:
    CImageFilter() = default;

    // Prepares a run over a layer image of any depth; only its size is read. The selection (in
    // document coordinates, may be null) becomes the mask unless it selects nothing or
    // everything, in which case the whole image is processed at full strength. With a mask the
    // rectangle is the selection's tile bounds moved into layer coordinates, clipped to the
    // image (null when they miss it: nothing to process).
    template <class Image>
    void Begin(const Image& target, int dx, int dy, const CImageTile<CImage8, 128>* selection,
               TProgressFunc callback) {
        BeginSized(target.width, target.height, dx, dy, selection, callback);
    }
    void BeginSized(int width, int height, int dx, int dy,
                    const CImageTile<CImage8, 128>* selection, TProgressFunc callback);

    // The whole image, with this callback; mask and offsets stay as they are.
    template <class Image>
    void SetTarget(const Image& image, TProgressFunc callback) {
        SetTargetSized(image.width, image.height, callback);
    }
    void SetTargetSized(int width, int height, TProgressFunc callback);

    // Narrows the rectangle to its overlap with r (the null rectangle when they miss).
    TRect ClipRect(const TRect& r);

    // Kernels read these directly. Layer pixel (x, y) is governed by mask pixel
    // (x + offsetX, y + offsetY); a null mask means full strength everywhere. Not owned.
    TProgressFunc progress = nullptr;
    const CImageTile<CImage8, 128>* mask = nullptr;
    int offsetX = 0;
    int offsetY = 0;
    TRect rect;
};

}  // namespace neet
