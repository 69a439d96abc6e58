#include "formats/lapse/time_lapse.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/geometry/rect.h"
#include "base/io/file.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/reduced_draw.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/render/tile_cache.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

namespace neet {

namespace {

// Far enough back that the first tick of a recording is always due, yet safe to subtract from.
constexpr int64_t kNeverRecorded = std::numeric_limits<int64_t>::min() / 4;

// Bounds of the pixels that differ inside area (which lies in both images, of one size).
TRect DiffBoundsIn(const CImage32& a, const CImage32& b, const TRect& area) {
    const TRect r = TRect::Intersect(area, TRect(0, 0, a.width, a.height));
    if (r.w <= 0 || r.h <= 0 || a.width != b.width || a.height != b.height) return r;
    int x0 = r.x + r.w, y0 = r.y + r.h, x1 = -1, y1 = -1;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint32_t* p = a.RowPtr(y) + r.x;
        const uint32_t* q = b.RowPtr(y) + r.x;
        int first = 0;
        while (first < r.w && p[first] == q[first]) ++first;
        if (first == r.w) continue;
        int last = r.w - 1;
        while (p[last] == q[last]) --last;
        x0 = std::min(x0, r.x + first);
        x1 = std::max(x1, r.x + last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0) return TRect();
    return TRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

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
    writer.Open(file, fps);
    path = file;
    recording = true;
    width = HoldSide(w);
    height = HoldSide(h);
    mirror = mirrorOn;
    showSelection = selectionOn;
    includeDraft = draftOn;
    lastOutput.Resize(1, 1);
    reduced.Resize(0, 0);
    reducedState = TReducedState();
    changes.reset();
    frame.Resize(width, height);
    lastFrameTime = kNeverRecorded;
    anyFrame = false;
    renderMs = resampleMs = diffMs = writeMs = 0;
    skipCount = partCount = 0;
    cacheCount = stretchCount = diffCount = addCount = 0;
}

bool CMangaTimeLapse::RecordFrame(KeshelCanvas& canvas, bool force, int delay) {
    if (!recording || !canvas.IsValid()) return false;
    const int64_t now = GetTimeMs();
    if (canvas.IsTransforming()) return false;
    if (canvas.GetController() && canvas.GetController()->HasPendingEdit()) return false;
    if (!force && now - lastFrameTime < 1000 / fps) return false;
    if (!writer.IsOpen() || writer.Failed()) return false;
    // A skipped tick leaves its changes gathered for the next one.
    if (!force && writer.Backlog() >= kBacklog) {
        ++skipCount;
        return false;
    }
    CMangaEngine* doc = canvas.GetEngine();
    CMangaView* view = canvas.GetView();
    if (!doc || !view) return false;

    CMangaReducedDrawOptions options;
    options.background = GetDisplayBackground(*doc);
    options.showSelection = showSelection ? 1 : 0;
    options.includeDraft = includeDraft ? 1 : 0;
    options.applyFlipX = mirror ? 1 : 0;
    TReducedState state;
    state.document = doc;
    state.width = doc->GetWidth();
    state.height = doc->GetHeight();
    state.background = options.background;
    state.flipped = view->GetParam() && view->GetParam()->IsFlippedX();
    state.checker = doc->checkerBG;
    const CMangaUndo* undo = canvas.GetUndo();
    state.history = undo ? (uint64_t(uint32_t(undo->GetPosition())) << 40) ^
                               (uint64_t(uint32_t(undo->GetCount())) << 20) ^
                               uint64_t(uint32_t(undo->GetUndoneOffset()))
                         : 0;

    // Only what changed since the last frame is drawn again. Anything the change list cannot
    // vouch for is drawn whole: a new document, size, background or mirror, and a history that
    // moved with no change told.
    if (!changes || state.document != reducedState.document) {
        changes = std::make_shared<TRect>();
        if (doc->tileCache) doc->tileCache->Watch(changes);
        reduced.Resize(0, 0);
    }
    const TRect told = *changes;
    changes->Clear();
    const bool whole =
        !reduced.HasPixels() || state.width != reducedState.width ||
        state.height != reducedState.height || state.background != reducedState.background ||
        state.flipped != reducedState.flipped || state.checker != reducedState.checker ||
        (told.IsEmpty() && state.history != reducedState.history);
    if (!whole && told.IsEmpty() && !force) {
        ++cacheCount;
        return false;
    }
    reducedState = state;

    int64_t t = GetTimeMs();
    TRect area;  // the part of the frame drawn again
    if (whole) {
        double scale = 1.0;
        if (!RenderFitPow2(*view, reduced, 2 * width, 2 * height, options, scale)) {
            reduced.Resize(0, 0);
            return false;
        }
        reducedScale = scale;
        renderMs += GetTimeMs() - t;
        t = GetTimeMs();
        const TRect fit = TRect::FitAspect(width, height, reduced.Width(), reduced.Height());
        // A sliver of a document still shows as one pixel.
        const int w = std::min(std::max(fit.w, 1), width);
        const int h = std::min(std::max(fit.h, 1), height);
        if (!picture.Resize(w, h)) return false;
        ResampleImage32(picture, reduced, 0, 0, w, h, kResampleArea);
        pictureX = width / 2 - w / 2;
        pictureY = height / 2 - h / 2;
        FillRect(frame, 0, 0, width, height, kFrameFill);
        Paste(frame, pictureX, pictureY, picture);
        area = TRect(0, 0, width, height);
    } else {
        // The told rectangle in reduced pixels, grown to whole pixels (mirrored with the view).
        const double s = reducedScale;
        const int x0 = int(std::floor(told.x * s)), y0 = int(std::floor(told.y * s));
        const int x1 = int(std::ceil((double(told.x) + told.w) * s));
        const int y1 = int(std::ceil((double(told.y) + told.h) * s));
        TRect r(x0, y0, x1 - x0, y1 - y0);
        if (state.flipped && mirror) r.x = reduced.Width() - r.x - r.w;
        r = TRect::Intersect(r, TRect(0, 0, reduced.Width(), reduced.Height()));
        if (r.w > 0 && r.h > 0 && !RedrawFitPow2Rect(*view, reduced, s, r, options)) {
            reduced.Resize(0, 0);
            return false;
        }
        renderMs += GetTimeMs() - t;
        ++partCount;
        t = GetTimeMs();
        // The frame pixels whose source areas reach it, with a pixel to spare each side for the
        // sampler's rounding.
        const int pw = picture.Width(), ph = picture.Height();
        const int64_t rw = reduced.Width(), rh = reduced.Height();
        const int ox0 = int(int64_t(r.x) * pw / rw) - 2, oy0 = int(int64_t(r.y) * ph / rh) - 2;
        const int ox1 = int((int64_t(r.x + r.w) * pw + rw - 1) / rw) + 2;
        const int oy1 = int((int64_t(r.y + r.h) * ph + rh - 1) / rh) + 2;
        const TRect out =
            TRect::Intersect(TRect(ox0, oy0, ox1 - ox0, oy1 - oy0), TRect(0, 0, pw, ph));
        if (out.w > 0 && out.h > 0) {
            ResampleImage32(picture, reduced, out.x, out.y, out.w, out.h, kResampleArea);
            PasteRectAt(frame, pictureX + out.x, pictureY + out.y, picture, out.x, out.y, out.w,
                        out.h);
            area = TRect(pictureX + out.x, pictureY + out.y, out.w, out.h);
        }
    }
    resampleMs += GetTimeMs() - t;
    ++stretchCount;

    bool written = false;
    if (anyFrame) {
        t = GetTimeMs();
        const TRect changed = area.IsEmpty() ? area : DiffBoundsIn(frame, lastOutput, area);
        diffMs += GetTimeMs() - t;
        ++diffCount;
        if (changed.w <= 0 || changed.h <= 0) {
            // The change vanished in the reduction: nothing to add, but the picture is seen.
            ++cacheCount;
            return false;
        }
        t = GetTimeMs();
        written = writer.Add(frame, changed, delay);
        if (written)
            PasteRectAt(lastOutput, changed.x, changed.y, frame, changed.x, changed.y, changed.w,
                        changed.h);
    } else {
        t = GetTimeMs();
        written = writer.Add(frame, TRect(0, 0, width, height), delay);
        if (written) CopyFrom(lastOutput, frame);
    }
    writeMs += GetTimeMs() - t;
    anyFrame = anyFrame || written;
    if (written) ++addCount;
    lastFrameTime = now;
    return written;
}

void CMangaTimeLapse::Stop() {
    if (!recording) return;
    recording = false;
    if (!writer.IsOpen()) return;
    // A recording stopped before its first frame still gets one: the empty frame.
    if (writer.Add(frame, TRect(0, 0, width, height), fps)) ++addCount;
    writer.Finish();
}

int64_t CMangaTimeLapse::GetFileSize() const {
    return neet::GetFileSize(path);
}

}  // namespace neet
