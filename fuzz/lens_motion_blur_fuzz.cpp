// The lens and motion blurs driven with arbitrary parameters, images, selections and rectangles:
// the motion blur's tile jobs serial against parallel, a lens-blur run whose calls switch between
// rows and batches against one made of rows alone, and their apply and preview entries on a small
// canvas. The rules checked: nothing crashes, a refused call changes nothing, the ways agree byte
// for byte, and an apply that does not apply leaves no step.
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/system/parallel.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "filters/kernels/lens_blur.h"
#include "filters/kernels/motion_blur.h"
#include "fuzz/fuzz_input.h"

namespace lens_motion_blur_fuzz {

using namespace neet;

// Often ordinary, sometimes anything (NaN, infinities, huge, negative).
double Value(TFuzzInput& in, int lo, int hi) {
    // The bounded draw is made in hundredths: Value(in, -5, 40) asks for -500 to 4000 and divides
    // by 100, giving -5.00 to 40.00. The other branch ignores lo and hi, so no caller may count on
    // the bounds.
    return in.Bool() ? in.Range(lo * 100, hi * 100) / 100.0 : in.Double();
}

// Sizes the image, then paints a few rectangles and single pixels at coordinates that may lie
// outside it, up to 20 pixels before its edges, so the drawing calls must do the clipping. A width
// or height of zero is an ordinary case here.
template <class Img>
void FillImage(TFuzzInput& in, Img& img, int w, int h) {
    img.Resize(w, h);
    const int rects = in.Range(0, 4);
    for (int i = 0; i < rects; ++i)
        img.FillRect(in.Range(-20, w), in.Range(-20, h), in.Range(0, w + 20), in.Range(0, h + 20),
                     typename Img::Pixel(in.U64()));
    const int dots = in.Range(0, 30);
    for (int i = 0; i < dots; ++i)
        img.SetPixel(in.Range(0, w), in.Range(0, h), typename Img::Pixel(in.U64()));
}

// Walks the size of a alone, so b has to be of the same size; callers compare images resized alike
// or outputs of equal setups. Two images with no pixels count as the same.
template <class Img>
bool Same(const Img& a, const Img& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Builds the job both ways of a comparison share. The rectangle is the whole image or one that may
// start 40 pixels before it and run past it. The job keeps the mask's pointer, so the mask must
// outlive it.
CImageFilter Job(TFuzzInput& in, int w, int h, const CImageTile8* mask) {
    CImageFilter job;
    job.rect = in.Bool() ? TRect(0, 0, w, h)
                         : TRect(in.Range(-40, w), in.Range(-40, h), in.Range(0, w + 40),
                                 in.Range(0, h + 40));
    // The offsets shift the mask against the image, and the mask's size is drawn apart from the
    // image's, so parts of the image can fall outside it.
    if (in.Bool()) {
        job.mask = mask;
        job.offsetX = in.Range(-64, 64);
        job.offsetY = in.Range(-64, 64);
    }
    return job;
}

// Picks the entry by pixel depth at compile time, since each entry takes only its own tile type.
// It is instantiated for 8, 32 and 64 bits only.
template <class Img>
bool Motion(const CImageFilter& job, const Img& src, Img& dst, double d, double a) {
    if constexpr (Img::kBitsPerPixel == 8) return MotionBlurTiles8(job, src, dst, d, a);
    if constexpr (Img::kBitsPerPixel == 32) return MotionBlurTiles32(job, src, dst, d, a);
    if constexpr (Img::kBitsPerPixel == 64) return MotionBlurTiles64(job, src, dst, d, a);
}

template <class Img>
void MotionKernel(TFuzzInput& in, const CImageTile8& mask) {
    const int w = in.Range(0, 300), h = in.Range(0, 300);
    Img src, serial, parallel;
    FillImage(in, src, w, h);
    // Both targets start as copies of the source: pixels the job leaves alone then compare equal,
    // and a refused call shows as a target still equal to src.
    serial.Resize(w, h);
    parallel.Resize(w, h);
    serial.CopyFrom(src);
    parallel.CopyFrom(src);
    const CImageFilter job = Job(in, w, h, &mask);
    // Mostly 0.00 to 40.00, to keep runs short; the wild values come through Value.
    const double d = in.Range(0, 3) == 0 ? Value(in, -10, 600) : in.Range(0, 4000) / 100.0;
    const double a = Value(in, -10, 10);
    TMotionBlurSteps steps;
    // Only the verdict is used: the blur must accept exactly the settings for which steps can be
    // worked out.
    const bool valid = GetMotionBlurSteps(d, a, steps);
    // The threading switch is state outside this function. It goes off for the serial run and is
    // left on afterwards, so the next input starts with it on.
    SetMultiThreaded(false);
    const bool ok = Motion(job, src, serial, d, a);
    SetMultiThreaded(true);
    FUZZ_CHECK(Motion(job, src, parallel, d, a) == ok);
    FUZZ_CHECK(ok == valid);
    // Together with the next check this covers both runs: serial equals the source and parallel
    // equals serial.
    if (!ok) FUZZ_CHECK(Same(serial, src));
    FUZZ_CHECK(Same(serial, parallel));
}

template <class Img>
bool LensSetup(CLensBlur& blur, const CImageFilter& job, const Img& img, int r, double b) {
    if constexpr (Img::kBitsPerPixel == 32)
        return blur.Setup32(job, img, r, b);
    else
        return blur.Setup64(job, img, r, b);
}

// The tile type appears only in the result, so it cannot be deduced and callers must name it, as
// in LensOutput<Img>(mixed).
template <class Img>
const Img& LensOutput(const CLensBlur& blur) {
    if constexpr (Img::kBitsPerPixel == 32)
        return blur.GetOutput32();
    else
        return blur.GetOutput64();
}

template <class Img>
void LensKernel(TFuzzInput& in, const CImageTile8& mask) {
    const int w = in.Range(0, 160), h = in.Range(0, 120);
    Img src;
    FillImage(in, src, w, h);
    const CImageFilter job = Job(in, w, h, &mask);
    const int r = in.Range(0, 5) == 0 ? in.I32() : in.Range(-2, 12);
    // Ordinary values run from 2.00 to 4.00.
    const double b = in.Range(0, 3) == 0 ? Value(in, -2, 10) : 2.0 + in.Range(0, 200) / 100.0;
    CLensBlur mixed, rows;
    const bool ok = LensSetup(mixed, job, src, r, b);
    FUZZ_CHECK(LensSetup(rows, job, src, r, b) == ok);
    // A refused setup counts as done at once, so neither loop below runs for it.
    FUZZ_CHECK(mixed.IsDone() == !ok);
    // The input picks rows or batches for each call and may ask for a count of 0, so the guard
    // bounds the loop at 100000 calls.
    for (int guard = 0; !mixed.IsDone() && guard < 100000; ++guard) {
        if (in.Bool())
            mixed.RenderTiles(in.Range(0, 3));
        else
            mixed.Render(in.Range(0, 3));
    }
    while (!rows.IsDone()) rows.Render(std::numeric_limits<int32_t>::max());
    // Fails when the guard ended the loop before the run was complete.
    FUZZ_CHECK(mixed.IsDone());
    if (ok) FUZZ_CHECK(Same(LensOutput<Img>(mixed), LensOutput<Img>(rows)));
    Img back;
    back.Resize(w, h);
    back.CopyFrom(src);
    // Copying out must give the same verdict as the setup, and after a refusal must leave the
    // target as it was.
    FUZZ_CHECK(mixed.CopyResultTo(back) == ok);
    if (!ok) FUZZ_CHECK(Same(back, src));
    if (in.Bool()) mixed.Reset();
}

// Adds the undone offset to the count because an earlier round may have undone a step; the checks
// compare the sum before and after a single operation.
int Steps(KeshelCanvas& canvas) {
    CMangaUndo* undo = canvas.GetUndo();
    return undo->GetCount() + undo->GetUndoneOffset();
}

// Indexed with a draw from 0 to 3, so a kind added here needs that bound raised too.
constexpr int32_t kKinds[] = {kLayer1bpp, kLayer8bpp, kLayer32bpp, kLayer64bpp};

// The manager is declared before the canvas built on it, so it is destroyed after it. A canvas or
// document that cannot be made ends the round without counting as a failure.
void OnCanvas(TFuzzInput& in) {
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    if (!canvas.IsValid()) return;
    CMangaEngine& doc = *canvas.GetEngine();
    if (!doc.Initialize(in.Range(1, 200), in.Range(1, 150), kKinds[in.Range(0, 3)])) return;
    if (CMangaLayer* layer = doc.GetLayer(doc.layers.GetCurrent())) {
        if (in.Bool()) layer->SetOffset(in.Range(-100, 100), in.Range(-100, 100));
        const uint32_t colour = in.U32();
        if (layer->GetKind() == kLayer32bpp)
            layer->GetImage32().FillRect(in.Range(0, 100), in.Range(0, 100), 80, 60, colour);
        // Multiplying by 0x10001 adds the colour to itself shifted up 16 bits: 0x0102 becomes
        // 0x01020102.
        if (layer->GetKind() == kLayer64bpp)
            layer->GetImage64().FillRect(in.Range(0, 100), in.Range(0, 100), 80, 60,
                                         uint64_t(colour) * 0x10001ull);
        if (layer->GetKind() == kLayer8bpp)
            layer->GetImage8().FillRect(in.Range(0, 100), in.Range(0, 100), 80, 60,
                                        uint8_t(colour));
    }
    if (in.Bool())
        if (CMangaSelection* selection = doc.GetSelection(doc.currentSelection))
            selection->mask.FillRect(in.Range(-20, 150), in.Range(-20, 100), in.Range(0, 200),
                                     in.Range(0, 150), in.Byte());
    canvas.Resize(64, 48);
    canvas.GetView()->GetParam()->SetZoom(in.Range(1, 400) / 100.0);
    const int ops = in.Range(1, 4);
    for (int i = 0; i < ops && !in.Empty(); ++i) {
        // Taken afresh each round, as an earlier apply or undo has moved the history.
        const int before = Steps(canvas);
        switch (in.Range(0, 4)) {
            case 0: {
                const TFilterResult r =
                    ApplyMotionBlurFilter(canvas.GetController()->Frame(), Value(in, -5, 40),
                                          Value(in, -10, 10), nullptr);
                // One step more for an applied filter, none for every other result.
                FUZZ_CHECK(Steps(canvas) == before + (r == TFilterResult::kApplied ? 1 : 0));
                break;
            }
            case 1: {
                const TFilterResult r = ApplyLensBlurFilter(
                    canvas.GetController()->Frame(), in.Range(-2, 8), Value(in, 0, 9), nullptr);
                FUZZ_CHECK(Steps(canvas) == before + (r == TFilterResult::kApplied ? 1 : 0));
                break;
            }
            // Previews run between BeforeFilter and AfterFilter and must leave the history as it
            // was.
            case 2:
                BeforeFilter(canvas);
                PreviewMotionBlurFilter(canvas, Value(in, -5, 40), Value(in, -10, 10));
                AfterFilter(canvas);
                FUZZ_CHECK(Steps(canvas) == before);
                break;
            case 3: {
                BeforeFilter(canvas);
                CLensBlur blur;
                StartLensBlurPreview(canvas, blur, in.Range(-2, 8), Value(in, 0, 9));
                // At most 200 steps, so AfterFilter may also meet a preview that is not finished.
                // The blur lives until after that call.
                for (int k = 0; k < 200 && !StepLensBlurPreview(canvas, blur, in.Range(0, 2));
                     ++k) {
                }
                AfterFilter(canvas);
                FUZZ_CHECK(Steps(canvas) == before);
                break;
            }
            // Not checked for steps, since there may be nothing to undo; it gives later rounds an
            // undone history to work on.
            default:
                canvas.Undo();
                break;
        }
        // Holds after refused operations too: none may leave the canvas marked as filtering.
        FUZZ_CHECK(!IsFilterRunning(canvas.GetController()->Frame()));
    }
}

}  // namespace lens_motion_blur_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lens_motion_blur_fuzz;
    // All helpers draw from this one input in turn, so a draw added or moved changes what saved
    // inputs mean from there on. The mask is drawn before the choice of test, though the canvas
    // test does not use it.
    TFuzzInput in(data, size);
    CImageTile8 mask;
    mask.Resize(in.Range(0, 200), in.Range(0, 200));
    mask.FillRect(in.Range(-20, 200), in.Range(-20, 200), in.Range(0, 200), in.Range(0, 200),
                  in.Byte());
    switch (in.Range(0, 5)) {
        case 0:
            MotionKernel<CImageTile8>(in, mask);
            break;
        case 1:
            MotionKernel<CImageTile32>(in, mask);
            break;
        case 2:
            MotionKernel<CImageTile64>(in, mask);
            break;
        case 3:
            LensKernel<CImageTile32>(in, mask);
            break;
        case 4:
            LensKernel<CImageTile64>(in, mask);
            break;
        default:
            OnCanvas(in);
            break;
    }
    return 0;
}
