#include "formats/lapse/time_lapse.h"

#include <algorithm>
#include <limits>

#include "base/geometry/rect.h"
#include "base/io/file.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/reduced_draw.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

namespace neet {

namespace {

// Far enough back that the first tick of a recording is always due, yet safe to subtract from.
constexpr int64_t kNeverRecorded = std::numeric_limits<int64_t>::min() / 4;

int HoldSide(int side) {
    return std::min(std::max(side, 1), CMangaTimeLapse::kMaxSide);
}

}  // namespace

CMangaTimeLapse::CMangaTimeLapse() = default;

CMangaTimeLapse::~CMangaTimeLapse() {
    Stop();
}

void CMangaTimeLapse::Start(const std::wstring& file, int w, int h, int rate, bool mirrorOn,
                            bool selectionOn, bool draftOn) {
    // A second file must not leave the first without its end.
    Stop();
    fps = std::min(std::max(rate, 1), 1000);
    writer.OpenFile(file, fps, 0);
    path = file;
    recording = true;
    width = HoldSide(w);
    height = HoldSide(h);
    mirror = mirrorOn;
    showSelection = selectionOn;
    includeDraft = draftOn;
    lastSource.Resize(1, 1);
    lastOutput.Resize(1, 1);
    frame.Resize(width, height);
    lastFrameTime = kNeverRecorded;
    anyFrame = false;
    renderMs = resampleMs = diffMs = writeMs = 0;
    cacheCount = stretchCount = diffCount = addCount = 0;
}

bool CMangaTimeLapse::RecordFrame(KeshelCanvas& canvas, bool force, int delay) {
    if (!recording || !canvas.IsValid()) return false;
    const int64_t now = GetTimeMs();
    if (canvas.IsTransforming()) return false;
    if (canvas.GetController() && canvas.GetController()->HasPendingEdit()) return false;
    if (!force && now - lastFrameTime < 1000 / fps) return false;

    CMangaReducedDrawOptions options;
    options.background = GetDisplayBackground(*canvas.GetEngine());
    options.showSelection = showSelection ? 1 : 0;
    options.includeDraft = includeDraft ? 1 : 0;
    options.applyFlipX = mirror ? 1 : 0;
    int64_t t = GetTimeMs();
    const CImage32& rendering = canvas.RenderReduced(2 * width, 2 * height, options, true);
    renderMs += GetTimeMs() - t;
    if (!rendering.HasPixels()) return false;
    if (!force && Equals(rendering, lastSource)) {
        ++cacheCount;
        return false;
    }

    t = GetTimeMs();
    const TRect fit = TRect::FitAspect(width, height, rendering.Width(), rendering.Height());
    // A sliver of a document still shows as one pixel.
    const int w = std::min(std::max(fit.w, 1), width);
    const int h = std::min(std::max(fit.h, 1), height);
    CImage32 picture(w, h);
    if (!picture.HasPixels()) return false;
    ResampleImage32(picture, rendering, 0, 0, w, h, kResampleArea);
    resampleMs += GetTimeMs() - t;
    ++stretchCount;

    FillRect(frame, 0, 0, width, height, kFrameFill);
    Paste(frame, width / 2 - w / 2, height / 2 - h / 2, picture);

    bool written = false;
    if (anyFrame) {
        t = GetTimeMs();
        const TRect changed = DiffBounds(frame, lastOutput);
        diffMs += GetTimeMs() - t;
        ++diffCount;
        if (changed.w <= 0 || changed.h <= 0) {
            // The change vanished in the reduction: nothing to add, but the picture is seen.
            CopyFrom(lastSource, rendering);
            ++cacheCount;
            return false;
        }
        t = GetTimeMs();
        written = writer.WriteFrame(frame, changed, delay);
    } else {
        t = GetTimeMs();
        written = writer.WriteImage(frame, delay);
    }
    writeMs += GetTimeMs() - t;
    anyFrame = anyFrame || written;
    if (written) ++addCount;
    lastFrameTime = now;
    CopyFrom(lastSource, rendering);
    CopyFrom(lastOutput, frame);
    return written;
}

void CMangaTimeLapse::Stop() {
    if (!recording) return;
    recording = false;
    if (!writer.IsOpen()) return;
    // A recording stopped before its first frame still gets one: the empty frame.
    if (writer.WriteImage(frame, fps)) ++addCount;
    writer.Finish();
}

int64_t CMangaTimeLapse::GetFileSize() const {
    return neet::GetFileSize(path);
}

}  // namespace neet
