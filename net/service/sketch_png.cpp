/*
 * Turns a rendered picture into PNG bytes in memory, shrinking it first when it exceeds the box.
 * The result is emptied at the start and filled only after the writer succeeds, so a failed call
 * leaves it empty.
 */
#include "net/service/sketch_png.h"

#include <algorithm>
#include <vector>

#include "base/geometry/rect.h"
#include "formats/png/png_codec.h"
#include "image/plain/image.h"
#include "image/plain/resample.h"

namespace neet {

ESketchPng MakeSketchPng(const CImage32& rendered, bool transparent, int boxWidth, int boxHeight,
                         int dpi, QByteArray& out) {
    out.clear();
    const int w = rendered.Width();
    const int h = rendered.Height();
    if (w <= 0 || h <= 0) return ESketchPng::kWriteFailed;
    // A picture that has a size but no pixels is reported as out of memory.
    if (!rendered.PixelPtr(0, 0)) return ESketchPng::kOutOfMemory;
    const CImage32* source = &rendered;
    CImage32 shrunk;
    if (boxWidth > 0 && boxHeight > 0) {
        const TRect fit = TRect::FitAspect(boxWidth, boxHeight, w, h);
        // Held to at least one pixel and at most the original size: a fit of 400 x 200 for a 100 x
        // 50 picture becomes 100 x 50, and the resampling is skipped.
        const int fw = std::max(1, std::min(fit.w, w));
        const int fh = std::max(1, std::min(fit.h, h));
        if (fw < w || fh < h) {
            if (!shrunk.Resize(fw, fh)) return ESketchPng::kOutOfMemory;
            if (!ResampleImage32(shrunk, rendered, 0, 0, fw, fh, 3))
                return ESketchPng::kOutOfMemory;
            source = &shrunk;
        }
    }
    TEncodeOptions options;
    options.dpi = dpi;
    options.keepAlpha = transparent;
    std::vector<uint8_t> bytes;
    static const TCodec png = MakePngCodec();
    if (png.write(*source, options, &bytes) != ECodecStatus::kOk || bytes.empty())
        return ESketchPng::kWriteFailed;
    out = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return ESketchPng::kOk;
}

}  // namespace neet
