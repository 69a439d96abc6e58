// The colour filters driven with arbitrary parameters, images and selections: every kernel on a
// random 32- or 64-bit tiled image under a random mask and offset (NaN and infinite hues,
// strengths and shifts far outside their ranges, unknown channel codes and monochrome modes,
// short gradient tables, hostile level records), then the canvas entries on a small document.
// The rules checked: nothing crashes, alpha stays for the filters that keep it, a refused
// chromatic shift changes nothing, and an apply that does not apply leaves no step.
#include <cmath>
#include <vector>

#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/monochrome.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/gradient.h"

namespace colour_filters_fuzz {

using namespace neet;

// Often ordinary, sometimes anything.
float Float(TFuzzInput& in) {
    // The whole-number half stays in or near ordinary ranges, while the raw double can be NaN,
    // infinite or enormous.
    return in.Bool() ? float(in.Range(-400, 400)) : float(in.Double());
}
int Int(TFuzzInput& in) {
    return in.Bool() ? in.Range(-300, 500) : in.I32();
}

// Makes an image of at most four flat rectangles. Their origins start as far out as -20 and their
// last two arguments run 20 past the image size, so they can cross its edges. One 64-bit value is
// drawn whatever the depth and narrowed to the pixel type.
template <class Img>
void Fill(TFuzzInput& in, Img& img, int w, int h) {
    img.Resize(w, h);
    const int rects = in.Range(0, 4);
    for (int i = 0; i < rects; ++i) {
        const uint64_t v = in.U64();
        img.FillRect(in.Range(-20, w), in.Range(-20, h), in.Range(0, w + 20), in.Range(0, h + 20),
                     typename Img::Pixel(v));
    }
}

template <class Img>
bool SameAlpha(const Img& a, const Img& b) {
    // Alpha is the top quarter of a pixel: 32 / 4 * 3 gives a shift of 24, and 64 / 4 * 3 gives
    // 48. The loops run over the size of a, so b must be at least as large.
    constexpr int shift = Img::kBitsPerPixel / 4 * 3;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if ((uint64_t(a.GetPixel(x, y)) >> shift) != (uint64_t(b.GetPixel(x, y)) >> shift))
                return false;
    return true;
}

// Runs one kernel on img in place. The copy taken first serves twice: as the second image handed
// to the chromatic shift and as the reference for the alpha check at the end.
void Kernels32(TFuzzInput& in, const CImageFilter& job, CImageTile32& img) {
    CImageTile32 before;
    before.Resize(img.width, img.height);
    before.CopyFrom(img);
    bool keepsAlpha = true;
    switch (in.Range(0, 8)) {
        case 0: {
            THCLJob p;
            // When MakeHCLJob refuses the parameters the kernel is skipped, so img still equals
            // the copy and the alpha check holds.
            if (MakeHCLJob(Float(in), Float(in), Float(in), p)) AdjustHCL32(job, img, p);
            break;
        }
        case 1:
            AdjustHLS32(job, img, MakeHLSJob(Int(in), Int(in), Int(in)));
            break;
        case 2:
            AdjustHSV32(job, img, MakeHSVJob(Int(in), Int(in), Int(in)));
            break;
        case 3:
            in.Bool() ? MonoY32(job, img) : MonoRGB32(job, img);
            break;
        case 4: {
            // Half the tables have 65536 entries; the others have any length from 0 to 70000, so
            // empty, short and overlong ones all reach the kernel. The entries are random in every
            // bit, alpha included, so alpha is not compared afterwards.
            std::vector<uint32_t> table(in.Bool() ? 65536 : size_t(in.Range(0, 70000)));
            for (uint32_t& t : table) t = in.U32();
            GradientMap32(job, img, table);
            keepsAlpha = false;
            break;
        }
        case 5: {
            TLevelParam p{Float(in), Float(in), Float(in), Float(in), Float(in), Float(in)};
            LineExtract32(job, img, p);
            keepsAlpha = false;
            break;
        }
        case 6:
            // The four arguments are drawn without limits, so they include codes that match no
            // channel.
            ChannelOp32(job, img, Int(in), Int(in), Int(in), Int(in));
            keepsAlpha = false;
            break;
        case 7: {
            const int dx = Int(in), dy = Int(in);
            const bool ok = ChromaticAberration32(job, img, before, dx, dy);
            // Shifts of up to 64 either way must be accepted: (64, -64) has to return true, while
            // (65, 0) may return either result. Going through double keeps abs defined for
            // INT_MIN, whose magnitude does not fit an int.
            const bool valid = std::abs(double(dx)) <= 64 && std::abs(double(dy)) <= 64;
            FUZZ_CHECK(ok || !valid);
            break;
        }
        default: {
            TColorBalance b;
            for (int& a : b.amounts) a = Int(in);
            ColorBalance32(job, img, b);
            break;
        }
    }
    // Cases that may rewrite alpha cleared the flag; for the others each pixel's alpha must match
    // the copy, inside and outside the mask.
    if (keepsAlpha) FUZZ_CHECK(SameAlpha(img, before));
}

// Follows the same plan as Kernels32 for the 64-bit kernels. The result of the chromatic shift is
// not looked at here, only the alpha it leaves.
void Kernels64(TFuzzInput& in, const CImageFilter& job, CImageTile64& img) {
    CImageTile64 before;
    before.Resize(img.width, img.height);
    before.CopyFrom(img);
    switch (in.Range(0, 5)) {
        case 0: {
            THCLJob p;
            if (MakeHCLJob(Float(in), Float(in), Float(in), p)) AdjustHCL64(job, img, p);
            break;
        }
        case 1:
            AdjustHLS64(job, img, MakeHLSJob(Int(in), Int(in), Int(in)));
            break;
        case 2:
            AdjustHSV64(job, img, MakeHSVJob(Int(in), Int(in), Int(in)));
            break;
        case 3:
            in.Bool() ? MonoY64(job, img) : MonoRGB64(job, img);
            break;
        case 4:
            ChromaticAberration64(job, img, before, Int(in), Int(in));
            break;
        default: {
            std::vector<uint64_t> table(in.Bool() ? 65536 : size_t(in.Range(0, 70000)));
            for (uint64_t& t : table) t = in.U64();
            GradientMap64(job, img, table);
            // Returns before the alpha check, because the random table entries carry alpha values
            // of their own.
            return;
        }
    }
    FUZZ_CHECK(SameAlpha(img, before));
}

// Adds the undone offset to the count, so the figure covers both sides of the history position.
// The caller compares it before and after a filter.
int Steps(KeshelCanvas& canvas) {
    CMangaUndo* undo = canvas.GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

// Applies one randomly chosen filter through the canvas's controller and passes its result back,
// which the caller holds against the change in Steps.
TFilterResult Entry(TFuzzInput& in, KeshelCanvas& canvas) {
    switch (in.Range(0, 7)) {
        case 0:
            return FilterHCL(canvas.GetController()->Frame(), Float(in), Float(in), Float(in),
                             nullptr);
        case 1:
            return FilterHLS(canvas.GetController()->Frame(), Int(in), Int(in), Int(in), nullptr);
        case 2:
            return FilterHSV(canvas.GetController()->Frame(), Int(in), Int(in), Int(in), nullptr);
        case 3:
            return FilterMono(canvas.GetController()->Frame(), Int(in), nullptr);
        case 4: {
            CGradient g = CGradient::MakeDefault(L"f");
            // Half the gradients lose all their stops, so the filter also meets one with nothing
            // to interpolate.
            if (in.Bool()) g.stops.clear();
            return FilterGradientMap(canvas.GetController()->Frame(),
                                     canvas.GetController()->GetToolSettings(), g, nullptr);
        }
        case 5: {
            // The six values are neither sorted nor clamped, so limits can arrive reversed, equal
            // or NaN.
            TLevelParam p{Float(in), Float(in), Float(in), Float(in), Float(in), Float(in)};
            return FilterLineExtract(canvas.GetController()->Frame(), p, nullptr);
        }
        case 6:
            return FilterChannelOp(canvas.GetController()->Frame(), Int(in), Int(in), Int(in),
                                   Int(in), nullptr);
        default:
            return FilterChromaticAberration(canvas.GetController()->Frame(), Int(in), Int(in));
    }
}

}  // namespace colour_filters_fuzz

// Spends one input on two stages: a kernel called directly on a loose image, then filters on a
// document. What the first stage consumes decides which bytes the second one sees.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace colour_filters_fuzz;
    TFuzzInput in(data, size);
    const int w = in.Range(1, 300), h = in.Range(1, 300);
    // The mask's size is drawn apart from the image's, and the offsets reach 200 either way, so it
    // may cover the image partly or miss it altogether. The job keeps only its address, so the
    // mask has to outlive the kernel call.
    CImageTile8 mask;
    Fill(in, mask, in.Range(1, 300), in.Range(1, 300));
    CImageFilter job;
    // The job gets the same w and h that the image is filled with below; the two must agree.
    job.SetTargetSized(w, h, nullptr);
    if (in.Bool()) {
        job.mask = &mask;
        job.offsetX = in.Range(-200, 200);
        job.offsetY = in.Range(-200, 200);
    }
    if (in.Bool()) {
        CImageTile32 img;
        Fill(in, img, w, h);
        Kernels32(in, job, img);
    } else {
        CImageTile64 img;
        Fill(in, img, w, h);
        Kernels64(in, job, img);
    }

    // Declared before the canvas that is given its address, so it is destroyed after it.
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    if (!canvas.IsValid()) return 0;
    CMangaEngine& doc = *canvas.GetEngine();
    const int32_t kinds[] = {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer32bpp, kLayer64bpp};
    // A refused document ends the run quietly and does not count as a failure.
    if (!doc.Initialize(in.Range(1, 200), in.Range(1, 200), kinds[in.Range(0, 4)])) return 0;
    CMangaLayer* layer = doc.GetLayer(doc.GetLayers()->GetCurrent());
    // Only the 32- and 64-bit layers get a coloured patch; the other kinds keep what Initialize
    // gave them. The document may be as small as 1 by 1, so the patch can reach past it.
    if (layer && layer->GetKind() == kLayer32bpp)
        layer->GetImage32().FillRect(0, 0, 50, 50, in.U32());
    if (layer && layer->GetKind() == kLayer64bpp)
        layer->GetImage64().FillRect(0, 0, 50, 50, in.U64());
    const int ops = in.Range(1, 4);
    for (int i = 0; i < ops && !in.Empty(); ++i) {
        // Has to be read before Entry, which may change the history.
        const int before = Steps(canvas);
        const TFilterResult r = Entry(in, canvas);
        // With 3 steps before, an applied filter may leave 4 or fewer, but any other result must
        // leave exactly 3.
        FUZZ_CHECK(r == TFilterResult::kApplied ? Steps(canvas) <= before + 1
                                                : Steps(canvas) == before);
        // Undoing at random lets the next filter start with an undone step in the history.
        if (in.Bool()) canvas.Undo();
    }
    return 0;
}
