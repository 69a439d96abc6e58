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
    // The memory of the first frame is made now, not at the tick that writes it.
    if (lastOutput.Resize(width, height)) Fill(lastOutput, 0u);
    writer.Prepare(width, height);
    // The reduced picture keeps its memory for the next recording of the same size.
    drawing = false;
    complete = false;
    bandRows = 0;
    redrawLater.Clear();
    reducedState = TReducedState();
    changes.reset();
    frame.Resize(width, height);
    // Stop before the first frame writes this: nothing of an earlier recording or of freed memory.
    Fill(frame, 0u);
    lastFrameTime = kNeverRecorded;
    anyFrame = false;
    renderMs = resampleMs = diffMs = writeMs = 0;
    skipCount = partCount = bandCount = 0;
    cacheCount = stretchCount = diffCount = addCount = 0;
}

bool CMangaTimeLapse::RecordFrame(KeshelCanvas& canvas, bool force, int delay) {
    if (!recording || !canvas.IsValid()) return false;
    const int64_t now = GetTimeMs();
    if (canvas.IsTransforming()) return false;
    if (canvas.GetController() && canvas.GetController()->HasPendingEdit()) return false;
    // A whole picture under way goes on at every tick; it was begun at a tick that was due.
    if (!force && !drawing && now - lastFrameTime < 1000 / fps) return false;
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
    options.background = GetDisplayBackground(*view);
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
        complete = false;
        drawing = false;
    }
    const TRect told = *changes;
    changes->Clear();
    const bool whole =
        (!complete && !drawing) || state.width != reducedState.width ||
        state.height != reducedState.height || state.background != reducedState.background ||
        state.flipped != reducedState.flipped || state.checker != reducedState.checker ||
        (told.IsEmpty() && state.history != reducedState.history);
    if (!whole && !drawing && told.IsEmpty() && !force) {
        ++cacheCount;
        return false;
    }
    reducedState = state;

    int64_t t = 0;
    TRect area;  // the part of the frame drawn again
    if (whole && !BeginWhole(*doc)) return false;
    if (drawing) {
        // Rows still to come are drawn as they are now; rows already drawn wait for the end.
        if (!told.IsEmpty()) {
            const TRect r = TRect::Intersect(ToReduced(told, state.flipped),
                                             TRect(0, 0, reduced.Width(), drawnRows));
            if (r.w > 0 && r.h > 0) redrawLater.Union(r);
        }
        if (!DrawBands(*view, options, force)) return false;
        if (drawing) return false;
        TRect redrawn;
        if (!redrawLater.IsEmpty() && !RedrawReduced(*view, options, redrawLater, redrawn))
            return false;
        redrawLater.Clear();
        t = GetTimeMs();
        FillRect(frame, 0, 0, width, height, kFrameFill);
        Paste(frame, pictureX, pictureY, picture);
        area = TRect(0, 0, width, height);
    } else {
        const TRect r = ToReduced(told, state.flipped);
        TRect out;
        if (r.w > 0 && r.h > 0 && !RedrawReduced(*view, options, r, out)) return false;
        ++partCount;
        t = GetTimeMs();
        if (out.w > 0 && out.h > 0) {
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

int CMangaTimeLapse::NextBandRows(int rows, int64_t tookMs) {
    const int64_t r = std::max(rows, 1);
    const int64_t next = tookMs > 0 ? r * kBandBudgetMs / tookMs : r * 4;
    return int(
        std::min<int64_t>(std::max<int64_t>(next, 1), std::min<int64_t>(r * 4, kMaxBandRows)));
}

bool CMangaTimeLapse::BeginWhole(const CMangaEngine& document) {
    drawing = false;
    complete = false;
    redrawLater.Clear();
    int rw = 0, rh = 0;
    if (!FitPow2Size(document, 2 * width, 2 * height, rw, rh, reducedScale) ||
        !reduced.Resize(rw, rh))
        return false;
    const TRect fit = TRect::FitAspect(width, height, rw, rh);
    // A sliver of a document still shows as one pixel.
    const int w = std::min(std::max(fit.w, 1), width);
    const int h = std::min(std::max(fit.h, 1), height);
    if (!picture.Resize(w, h)) return false;
    pictureX = width / 2 - w / 2;
    pictureY = height / 2 - h / 2;
    drawnRows = 0;
    pictureRows = 0;
    if (bandRows <= 0) {
        // The first band of a recording: about a budget's worth of layer pixels; later bands
        // follow the time the last one took.
        constexpr int64_t kFirstBandWork = int64_t(1) << 21;
        const int64_t layers = std::max(document.GetLayers()->GetCount(), 1);
        bandRows = int(std::min<int64_t>(rh, std::max<int64_t>(kFirstBandWork / (rw * layers), 8)));
    }
    drawing = true;
    return true;
}

bool CMangaTimeLapse::DrawBands(CMangaView& view, const CMangaReducedDrawOptions& options,
                                bool all) {
    const int rw = reduced.Width(), rh = reduced.Height();
    const int pw = picture.Width(), ph = picture.Height();
    do {
        const int rows = all ? rh - drawnRows : std::min(bandRows, rh - drawnRows);
        const int64_t t0 = GetTimeMs();
        if (!RedrawFitPow2Rect(view, reduced, reducedScale, TRect(0, drawnRows, rw, rows),
                               options)) {
            drawing = false;
            return false;
        }
        drawnRows += rows;
        ++bandCount;
        const int64_t took = GetTimeMs() - t0;
        renderMs += took;
        if (!all) bandRows = NextBandRows(rows, took);
        // The frame picture's rows whose source rows are all drawn, with two rows to spare for
        // the sampler's rounding.
        const int64_t t1 = GetTimeMs();
        const int ready =
            drawnRows >= rh ? ph
                            : int(std::min<int64_t>(
                                  ph, std::max<int64_t>(0, int64_t(drawnRows - 2) * ph / rh - 2)));
        if (ready > pictureRows) {
            ResampleImage32(picture, reduced, 0, pictureRows, pw, ready - pictureRows,
                            kResampleArea);
            pictureRows = ready;
        }
        resampleMs += GetTimeMs() - t1;
    } while (all && drawnRows < rh);
    if (drawnRows >= rh) {
        drawing = false;
        complete = true;
    }
    return true;
}

TRect CMangaTimeLapse::ToReduced(const TRect& told, bool flipped) const {
    const double s = reducedScale;
    const int x0 = int(std::floor(told.x * s)), y0 = int(std::floor(told.y * s));
    const int x1 = int(std::ceil((double(told.x) + told.w) * s));
    const int y1 = int(std::ceil((double(told.y) + told.h) * s));
    TRect r(x0, y0, x1 - x0, y1 - y0);
    if (flipped && mirror) r.x = reduced.Width() - r.x - r.w;
    return TRect::Intersect(r, TRect(0, 0, reduced.Width(), reduced.Height()));
}

bool CMangaTimeLapse::RedrawReduced(CMangaView& view, const CMangaReducedDrawOptions& options,
                                    const TRect& r, TRect& written) {
    written = TRect();
    int64_t t = GetTimeMs();
    if (!RedrawFitPow2Rect(view, reduced, reducedScale, r, options)) {
        complete = false;
        return false;
    }
    renderMs += GetTimeMs() - t;
    t = GetTimeMs();
    // The frame picture's pixels whose source areas reach it, with a pixel to spare each side for
    // the sampler's rounding.
    const int pw = picture.Width(), ph = picture.Height();
    const int64_t rw = reduced.Width(), rh = reduced.Height();
    const int ox0 = int(int64_t(r.x) * pw / rw) - 2, oy0 = int(int64_t(r.y) * ph / rh) - 2;
    const int ox1 = int((int64_t(r.x + r.w) * pw + rw - 1) / rw) + 2;
    const int oy1 = int((int64_t(r.y + r.h) * ph + rh - 1) / rh) + 2;
    const TRect out = TRect::Intersect(TRect(ox0, oy0, ox1 - ox0, oy1 - oy0), TRect(0, 0, pw, ph));
    if (out.w > 0 && out.h > 0) {
        ResampleImage32(picture, reduced, out.x, out.y, out.w, out.h, kResampleArea);
        written = out;
    }
    resampleMs += GetTimeMs() - t;
    return true;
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
