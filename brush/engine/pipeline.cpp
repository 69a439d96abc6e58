// The stroke pipeline: which range of input points a drawing call walks, the per-stroke values
// set when a stroke begins, the walk that places spaced dabs per parameter set and symmetry copy,
// and the hand-off of every dab to the painter of the kind.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric/pixel_value.h"
#include "base/numeric/random.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"
#include "brush/raster/dab_batch.h"
#include "image/plain/image.h"

namespace neet {

namespace {

// Profiler slots of the pipeline.
constexpr int kSlotPlace = 16;
constexpr int kSlotPaint = 17;
constexpr int kSlotPainter = 23;

// A segment longer than this is a jump, not a line: no document is that large, and walking it
// in sub-pixel steps would never end. The walk resumes at its far end.
constexpr double kMaxSegmentLength = 131072.0;
// Dab centres further out than this cannot touch any image; their segments are jumped as well.
constexpr double kMaxCoordinate = 16777216.0;
// Bounds on the work one segment can cause, whatever the spacing rules ask for: the candidate
// step is at least this fraction of the segment, and a run of particles has at most this many.
constexpr double kMaxCandidatesPerSegment = 262144.0;
constexpr int kMaxParticlesPerDab = 256;
constexpr int kMaxDabsPerSegment = 262144;
// Larger than any canvas diagonal: a bigger dab covers every image the same way.
constexpr double kMaxRadius = 65536.0;

bool IsTipImageKind(int32_t kind) {
    return (kind >= kBrushBitmap && kind <= kBrushScatterMix) || kind == kBrushPattern ||
           kind == kBrushRoller || kind == kBrushUnified;
}

bool FirstTipSoft(const CBrushParam& p) {
    return !p.tips.empty() && p.tips[0].uSoftEdge != 0;
}

// Soft-edged dabs fade out before their nominal radius, so they are drawn larger.
bool UsesSoftRadius(int32_t kind, const CBrushInfo& brush, int set) {
    switch (kind) {
        case kBrushAir:
        case kBrushBlur:
        case kBrushFinger:
        case kBrushLiquify:
            return true;
        case kBrushWc:
        case kBrushErase:
        case kBrushPattern:
            return FirstTipSoft(brush.GetParam(0));
        case kBrushUnified: {
            const CBrushParam& p = brush.GetParam(set);
            return FirstTipSoft(p) && p.tips[0].softEdgeMode == 0;
        }
        default:
            return false;
    }
}

bool IsScatterWalk(int32_t kind, const CBrushParam& p) {
    return (kind >= kBrushScatter && kind <= kBrushScatterMix) ||
           (kind == kBrushUnified && p.IsScatterActive());
}

// Flip value of a symmetry copy, for painters that mirror their tips.
int32_t CopyFlip(const TSymmetry& symmetry, int copy) {
    if (copy == 0) return 0;
    if (symmetry.mode == TSymmetry::kMirror) {
        if (symmetry.mirrorAxis == TSymmetry::kVertical) return 1;
        if (symmetry.mirrorAxis == TSymmetry::kHorizontal) return 2;
        return 0;
    }
    if (symmetry.mode == TSymmetry::kRotation && symmetry.mirrored) {
        const int32_t count = std::clamp(symmetry.count, 1, TSymmetry::kMaxRotationCopies);
        return copy >= count ? 1 : 0;
    }
    return 0;
}

double Clamp01(double v) {
    return v > 1.0 ? 1.0 : v > 0.0 ? v : 0.0;  // NaN becomes 0
}

bool IsUsablePosition(double x, double y) {
    return std::fabs(x) <= kMaxCoordinate && std::fabs(y) <= kMaxCoordinate;
}

// Index part of a walk position; walk positions stay far inside the int range.
int WalkIndex(double t) {
    const double i = std::floor(t);
    if (i < -2147483647.0) return -2147483647;
    if (i > 2147483646.0) return 2147483646;
    return static_cast<int>(i);
}

}  // namespace

bool CBrushEngine::DrawSegment(CStrokeInput& input, const TStrokeSettings& settings,
                               int previousCount, TRect& outRect, CDirtyTileGrid& grid) {
    outRect = TRect();
    const int m = input.GetCount();
    const int n = std::max(previousCount, 0);
    // Without a new point there is nothing new to draw; drawing anyway would restart the stroke.
    if (m <= 0 || n >= m) return false;
    const int held = HeldBackPoints(input);
    return DrawRange(input, settings, n - held, m - held, outRect, grid);
}

bool CBrushEngine::DrawRange(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                             TRect& outRect, CDirtyTileGrid& grid) {
    outRect = TRect();
    if (!PrepareSegment(input, settings, a, b, grid)) return false;
    CBrushInfo& brush = *input.GetBrush();
    bool painted = false;
    std::vector<TDabContext>& dabs = placedDabs;
    for (int s = 0; s < CBrushProperty::kParamCount; ++s) {
        if (brush.GetParam(s).uEnabled == 0) continue;
        dabs.clear();
        GetProfiler().Start(kSlotPlace);
        const bool placed = PlaceDabs(input, settings, a, b, dabs, s);
        GetProfiler().Stop(kSlotPlace);
        if (!placed) continue;
        GetProfiler().Start(kSlotPaint);
        if (PaintDabs(dabs, grid, true)) painted = true;
        GetProfiler().Stop(kSlotPaint);
    }
    if (!painted) {
        if (dabBatch) dabBatch->Finish();
        return false;
    }
    return Composite(brush, settings, outRect, grid);
}

bool CBrushEngine::DrawWholeStroke(CStrokeInput& input, const TStrokeSettings& settings,
                                   TRect& outRect, CDirtyTileGrid& grid) {
    lastEnd = kNewStroke;
    cachedSegment = kNewStroke;
    return DrawRange(input, settings, 0, input.GetCount(), outRect, grid);
}

bool CBrushEngine::DrawRangeOnce(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                                 TRect& outRect, CDirtyTileGrid& grid) {
    lastEnd = kNewStroke;
    cachedSegment = kNewStroke;
    drawOnce = 1;
    const bool result = DrawRange(input, settings, a, b, outRect, grid);
    drawOnce = 0;
    return result;
}

// The whole stroke is placed afresh, so the records hold exactly this stroke's dabs even when
// the engine drew something else before.
bool CBrushEngine::DrawStrokeRecords(std::vector<TDabContext>& out, CStrokeInput& input,
                                     const TStrokeSettings& settings, CDirtyTileGrid& grid,
                                     int set) {
    if (set < 0 || set >= CBrushProperty::kParamCount) return false;
    lastEnd = kNewStroke;
    cachedSegment = kNewStroke;
    const int count = input.GetCount();
    if (!PrepareSegment(input, settings, 0, count, grid)) return false;
    std::vector<TDabContext> dabs;
    if (!PlaceDabs(input, settings, 0, count, dabs, set)) return false;
    out = strokeRecords[set];
    return true;
}

bool CBrushEngine::DrawPointRecords(std::vector<TDabContext>& out, CStrokeInput& input,
                                    const TStrokeSettings& settings, CDirtyTileGrid& grid,
                                    int set) {
    if (set < 0 || set >= CBrushProperty::kParamCount || !input.GetBrush()) return false;
    lastEnd = kNewStroke;
    cachedSegment = kNewStroke;
    const CBrushInfo& brush = *input.GetBrush();
    const int count = input.GetCount();
    const int held = HeldBackPoints(input);
    std::vector<TDabContext> dabs;
    // The records grow in out's own buffer: a stroke placed again finds the room its dabs took
    // the last time, and no record is moved to fresh memory while the stroke is walked.
    out.clear();
    strokeRecords[set].swap(out);
    // Past the last point the held-back points are placed too, as the tool's release drains
    // them: a stroke recorded without the drained points still reaches its end.
    for (int n = 1; n <= count + held; ++n) {
        const int a = n - 1 - held, b = n - held;
        if (!PrepareSegment(input, settings, a, b, grid)) continue;
        // Every enabled set in turn, as the tool's ranges place them.
        for (int s = 0; s < CBrushProperty::kParamCount; ++s)
            if (brush.GetParam(s).uEnabled != 0) PlaceDabs(input, settings, a, b, dabs, s);
    }
    // Handed back rather than copied: a page of strokes holds hundreds of thousands of records.
    out.swap(strokeRecords[set]);
    strokeRecords[set].clear();
    return true;
}

bool CBrushEngine::PrepareSegment(CStrokeInput& input, const TStrokeSettings& settings, int a,
                                  int b, CDirtyTileGrid& grid) {
    if (input.GetCount() == 0 || !input.GetBrush()) return false;
    CBrushInfo& brush = *input.GetBrush();
    const bool starts = a < lastEnd;
    if (starts) {
        const TStrokePoint& first = *input.GetPoint(0);
        const int copies = GetCopyCount();
        // Segment lengths of another stroke must not be reused.
        cachedSegment = kNewStroke;
        for (int s = 0; s < CBrushProperty::kParamCount; ++s) {
            const CBrushParam& p = brush.GetParam(s);
            firstDabPending[s] = 1;
            movedAway[s] = 0;
            firstPointX[s] = first.x;
            firstPointY[s] = first.y;
            dabCounters[s].assign(static_cast<size_t>(copies), 0);

            uint64_t colour = Pixel32To64(settings.foreground);
            if (p.IsColorBack()) colour = Pixel32To64(settings.background);
            if (p.IsColorSpec()) colour = Pixel32To64(p.uStrokeColorSpec);
            p.uColorOfs.Apply(colour);
            const double r1 = Random01();
            const double r2 = Random01();
            const double r3 = Random01();
            p.uColorJitter.Apply(colour, r1, r2, r3);
            dabColour[s] = colour;

            setRandom[s] = Random01();

            textureOffsetX[s] = 0;
            textureOffsetY[s] = 0;
            const CImage8* texture = p.textureScaled ? p.textureScaled : p.textureSource;
            if (p.uRandomOfs != 0 && texture && texture->Width() > 0 && texture->Height() > 0) {
                textureOffsetX[s] = Rand() % texture->Width();
                textureOffsetY[s] = Rand() % texture->Height();
            }
        }
    }
    lastEnd = b;
    if (starts) StartStroke(input, settings, grid, *input.GetPoint(0));
    return true;
}

bool CBrushEngine::PlaceDabs(CStrokeInput& input, const TStrokeSettings& settings, int a, int b,
                             std::vector<TDabContext>& out, int set) {
    out.clear();
    if (set < 0 || set >= CBrushProperty::kParamCount || !input.GetBrush()) return false;
    if (input.GetCount() == 0) return false;
    CBrushInfo& brush = *input.GetBrush();
    CBrushParam& param = brush.GetParam(set);
    const int copies = GetCopyCount();
    std::vector<int32_t>& counters = dabCounters[set];
    if (counters.size() != static_cast<size_t>(copies)) counters.resize(copies, 0);

    TDabContext dab(&input, &settings);
    const double interval = brush.GetBaseInterval(kind, set);
    const bool scatter = IsScatterWalk(kind, param);
    const bool followsStroke = brush.UsesStrokeDirection(*this, set);
    const double scriptInterval = kind == kBrushScript ? scriptState.interval : 0.0;
    const bool drawCountLimited = param.uDrawCount > 0 && param.IsDrawNormal();
    const int64_t drawLimit = static_cast<int64_t>(param.uDrawCount) * param.GetTipCount();
    const double moveGap = scatter ? 0.1 : std::max(brush.GetFullPressureSize(set) / 10.0, 2.0);

    double t = a;
    int previousIndex = WalkIndex(t) - 1;
    int segmentDabs = 0;
    while (t < b) {
        const int i = WalkIndex(t);
        const double f = t - i;
        if (i != previousIndex) segmentDabs = 0;
        bool follow = followsStroke;
        if (movedAway[set] != 0) {
            follow = false;
        } else if (follow && i < 0) {
            t += 1.0;
            previousIndex = i;
            continue;
        }
        if (drawOnce != 0 && i != previousIndex) t = i;
        previousIndex = i;

        double length = 0.0;
        double relative = 0.0;
        if (!InterpolateDab(dab, i, f, length, relative, set)) return false;
        // Points beyond any canvas, or a segment too long to walk, are a jump of the pen.
        if (!(length <= kMaxSegmentLength) || !IsUsablePosition(dab.x, dab.y)) {
            t = i + 1.0;
            continue;
        }
        // A zero-length segment carries no distance, so the next one starts at its beginning.
        if (length == 0.0 && firstDabPending[set] == 0) {
            t = i + 1.0;
            continue;
        }
        length = std::max(length, 0.01);
        const bool wanted =
            relative >= interval || scriptInterval != 0.0 || firstDabPending[set] != 0;
        if (wanted) {
            int count = 1;
            if (scatter) {
                count = 0;
                double& carry = param.scatterCarry[0];
                double& total = param.scatterCarry[1];
                if (dab.radius > 0.0 && a >= 0) {
                    const double k =
                        kind == kBrushUnified ? param.uTimes : GetScatterDensity(brush.options, 0);
                    const double d = GetScatterCount(dab, k);
                    const double sum = d + carry;
                    if (sum >= 1.0 && std::isfinite(sum)) {
                        if (sum >= kMaxParticlesPerDab) {
                            count = kMaxParticlesPerDab;
                            carry = 0.0;
                        } else {
                            count = static_cast<int>(sum);
                            carry = sum - count;
                        }
                        total += d;
                    }
                }
            }
            bool emit = count > 0;
            if (emit && follow) {
                if (dab.x == lastDabX[set] && dab.y == lastDabY[set]) {
                    emit = false;
                } else if (firstDabPending[set] != 0) {
                    const double moved = std::hypot(dab.x - lastDabX[set], dab.y - lastDabY[set]);
                    if (moved > moveGap) {
                        movedAway[set] = 1;
                    } else {
                        emit = false;
                    }
                }
            }
            if (emit && drawCountLimited && counters[0] >= drawLimit) emit = false;
            if (emit && segmentDabs >= kMaxDabsPerSegment) emit = false;
            if (emit) {
                for (int c = 0; c < count; ++c) {
                    TDabContext placed = dab;
                    placed.dabIndex = counters[0]++;
                    brush.RandomizeDab(*this, placed);
                    out.push_back(placed);
                }
                segmentDabs += count;
                lastDabX[set] = dab.x;
                lastDabY[set] = dab.y;
                lastRadius[set] = dab.radius;
                firstDabPending[set] = 0;
            }
        }

        double step = GetDabStep(brush, dab.radius, length, interval, scatter);
        if (!(step >= 1.0 / kMaxCandidatesPerSegment)) step = 1.0 / kMaxCandidatesPerSegment;
        double next = t + step;
        // A step that leaves the segment carries its remaining pixels, not its fraction, into the
        // next one: segments of very different lengths would otherwise leave gaps.
        if (next >= i + 1.0 && i + 1 < b && drawOnce == 0) {
            const double pixels = (next - (i + 1.0)) * length;
            TStrokePoint ignored;
            double nextLength = 0.0;
            if (i + 1 >= 0 && i + 1 == cachedSegment) {
                nextLength = cachedSegmentLength;
            } else if (i + 1 >= 0 && input.Interpolate(i + 1, 0.0, ignored, &nextLength)) {
                cachedSegment = i + 1;
                cachedSegmentLength = nextLength;
            }
            const double fraction = nextLength > 0.0 ? std::min(pixels / nextLength, 1.0) : 0.0;
            next = i + 1.0 + (std::isfinite(fraction) ? fraction : 0.0);
        }
        t = next;
    }

    // Symmetry copies: the walk's dabs, then every dab of copy 1, of copy 2 and so on.
    const size_t walked = out.size();
    if (copies > 1) out.reserve(walked * static_cast<size_t>(copies));
    for (int j = 1; j < copies; ++j) {
        for (size_t n = 0; n < walked; ++n) {
            TDabContext copy = out[n];
            copy.copyIndex = j;
            copy.flip = CopyFlip(symmetry, j);
            ApplySymmetry(j, copy.x, copy.y);
            ApplySymmetry(j, copy.previousX, copy.previousY);
            copy.dabIndex = counters[j]++;
            out.push_back(copy);
        }
    }
    for (size_t n = 0; n < walked; ++n) {
        ApplySymmetry(0, out[n].x, out[n].y);
        ApplySymmetry(0, out[n].previousX, out[n].previousY);
    }
    strokeRecords[set].insert(strokeRecords[set].end(), out.begin(), out.end());
    return true;
}

bool CBrushEngine::InterpolateDab(TDabContext& dab, int index, double fraction,
                                  double& segmentLength, double& relativeDistance, int set) {
    if (!dab.input || !dab.settings || !dab.input->GetBrush()) return false;
    if (set < 0 || set >= CBrushProperty::kParamCount) return false;
    const CStrokeInput& input = *dab.input;
    const TStrokeSettings& settings = *dab.settings;
    const CBrushInfo& brush = *input.GetBrush();
    const CBrushParam& param = brush.GetParam(set);
    const int count = input.GetCount();
    if (count == 0) return false;

    // Before the first point and past the last the stroke stands still at its end points.
    TStrokePoint point;
    double length = 0.0;
    if (index < 0 || index >= count - 1) {
        if (!input.Interpolate(index < 0 ? 0 : count - 1, 0.0, point)) return false;
    } else if (index == cachedSegment) {
        if (!input.Interpolate(index, fraction, point)) return false;
        length = cachedSegmentLength;
    } else {
        if (!input.Interpolate(index, fraction, point, &length)) return false;
        cachedSegment = index;
        cachedSegmentLength = length;
    }
    segmentLength = length;

    double p = Clamp01(point.pen.pressure * param.pressureMul);
    if (settings.pressureExponent != 1.0) p = p > 0.0 ? std::pow(p, settings.pressureExponent) : 0;
    p = Clamp01(ApplyCurvePower(brush, p));
    const double sizeInput = ApplyCurvePower3(brush, p);

    const double base = settings.baseSize;
    const double size = brush.ApplySizeControl(set, base, sizeInput, point.speed);
    double radius = size * 0.5 * param.uSizeMul;
    if (!(radius >= 0.1)) radius = 0.1;
    if (radius > kMaxRadius) radius = kMaxRadius;
    if (settings.antiAlias == 0 && radius < 0.5) radius = 0.5;
    if (UsesSoftRadius(kind, brush, set)) radius *= softRadiusFactor;
    if (kind == kBrushDot) radius = 0.5;

    const double g = ApplyCurvePower2(brush, p);
    if (kind == kBrushUnified) {
        dab.opacity = dab.flow = param.uOpacityControl.Evaluate(g, point.speed);
    } else if (param.uOpacityControl.HasInput(kControlPressure)) {
        dab.opacity = settings.opacity * g;
        dab.flow = g;
    } else {
        dab.opacity = settings.opacity;
        dab.flow = 1.0;
    }

    const double dx = std::fabs(point.x - lastDabX[set]);
    const double dy = std::fabs(point.y - lastDabY[set]);
    const bool large = radius * 2.0 >= 250.0;
    dab.xSteps = 1;
    dab.ySteps = 1;
    if (large) {
        dab.quality = dx == dy ? 11 : 16;
    } else {
        dab.quality = dx == dy ? 11 : 25;
    }
    if (dx > dy) dab.xSteps = large ? 4 : 5;
    if (dy > dx) dab.ySteps = large ? 4 : 5;

    const double distance = std::hypot(point.x - lastDabX[set], point.y - lastDabY[set]);
    relativeDistance =
        firstDabPending[set] != 0 ? 1.0 : distance / ((radius + lastRadius[set]) * 0.5);

    dab.radius = radius;
    dab.x = point.x;
    dab.y = point.y;
    dab.previousX = lastDabX[set];
    dab.previousY = lastDabY[set];
    dab.speed = point.speed;
    dab.pen = point.pen;
    dab.pen.pressure = p;
    dab.distance = distance;
    dab.first = firstDabPending[set];
    dab.pointIndex = index;
    dab.fraction = fraction;
    dab.copyCount = GetCopyCount();
    dab.set = set;
    return true;
}

double CBrushEngine::GetDabStep(const CBrushInfo& brush, double radius, double segmentLength,
                                double baseInterval, bool scatter) const {
    const double r = radius >= 0.1 ? radius : 0.1;
    const double length = segmentLength;
    double step;
    if (kind == kBrushUnified && brush.property.uTriLinear != 0) {
        step = 0.01 * r / length;
        const double minPixels =
            brush.property.uUpdateDeltaMinPx > 0.0 ? brush.property.uUpdateDeltaMinPx : 0.01;
        if (0.01 * r < minPixels) step = minPixels / length;
        return std::min(step, 0.2);
    }
    if (kind == kBrushDot) return 0.005 / length;

    double d = r < 15.0 && !brush.HasSoftEdgeTip() ? 20.0 : 2.0;
    if (kind != kBrushScript) d = std::min(d, baseInterval * 100.0);
    step = d / 100.0 * r / length;
    if (IsTipImageKind(kind)) step /= 5.0;
    if (kind == kBrushScript && scriptState.interval != 0.0 && length != 0.0)
        step = scriptState.interval / length;
    const double minPixels = !scatter && r < 1.5 ? 0.1 : 0.01;
    if (step * length < minPixels) step = minPixels / length;
    return std::min(step, 0.2);
}

bool CBrushEngine::GathersDabs(const std::vector<TDabContext>& dabs) const {
    if (!dabBatch || dabs.empty() || !IsMultiThreaded() || GetThreadLimit() < 2) return false;
    const TPainter painter = GetPainterForKind(kind);
    const CBrushInfo* brush = dabs.front().input ? dabs.front().input->GetBrush() : nullptr;
    if (!brush) return false;
    const bool wideTarget = targetDepth == kTarget16 || targetDepth == kTarget64;
    // The 1-bit airbrush dithers its coverage into the layer after every dab, and the dithered
    // eraser of narrow layers paints through the plain dab renderer: both stay one by one.
    const bool kindGathers =
        painter == PaintDabPen || painter == PaintDabEdge || painter == PaintDabEdge2 ||
        painter == PaintDabBlur || (painter == PaintDabAir && targetDepth != kTarget1) ||
        (painter == PaintDabErase && (brush->options.dabFlag == 0 || wideTarget));
    if (!kindGathers) return false;
    if (gatherPixels <= 0) return true;
    double pixels = 0.0;
    for (const TDabContext& dab : dabs) {
        if (dab.draw == 0 || !(dab.radius < kMaxRadius)) continue;
        const double side = 2.0 * dab.radius + 4.0;
        pixels += side * side;
    }
    return pixels >= static_cast<double>(gatherPixels);
}

bool CBrushEngine::PaintDabs(std::vector<TDabContext>& dabs, CDirtyTileGrid& grid,
                             bool keepGathered) {
    const TPainter painter = GetPainterForKind(kind);
    // Parts an earlier call kept go first, as their dabs came first.
    if (dabBatch) dabBatch->Finish();
    const bool gather = GathersDabs(dabs);
    if (gather) dabBatch->Begin();
    bool changed = false;
    for (TDabContext& dab : dabs) {
        if (dab.draw == 0) continue;
        if (PaintDab(painter, dab, grid)) changed = true;
    }
    if (gather) {
        if (keepGathered)
            dabBatch->StopGathering();
        else
            dabBatch->Finish();
    }
    return changed;
}

bool CBrushEngine::PaintDab(TPainter painter, TDabContext& dab, CDirtyTileGrid& grid) {
    currentCopy = dab.copyIndex;
    bool drew = false;
    GetProfiler().Start(kSlotPainter);
    painter(*this, dab, drew);
    GetProfiler().Stop(kSlotPainter);
    // Scripts mark their own rectangles.
    if (drew && kind != kBrushScript) MarkDabDirty(dab.rect, grid);
    return drew;
}

void CBrushEngine::ApplySymmetry(int copy, double& x, double& y) const {
    x += originX;
    y += originY;
    const TPoint2 anchor(firstPointX[0] + originX, firstPointY[0] + originY);
    symmetry.GetCopies(x, y, copy, canvasWidth, canvasHeight, anchor);
    x -= originX;
    y -= originY;
}

void CBrushEngine::InitCopyStates(CStrokeInput& input, const TStrokeSettings& settings) {
    const int copies = GetCopyCount();
    scripts.resize(static_cast<size_t>(copies));
    const CBrushInfo* brush = input.GetBrush();
    if (brush && brush->UsesWaterColor() && input.GetCount() > 0) {
        waterColorStates.assign(static_cast<size_t>(copies), TWaterColorState());
        const TStrokePoint& first = *input.GetPoint(0);
        for (int i = 0; i < copies; ++i) {
            double x = first.x;
            double y = first.y;
            ApplySymmetry(i, x, y);
            InitWaterColorState(i, input, settings, x, y);
        }
    }
    if (kind == kBrushRoller || kind == kBrushUnified) {
        for (std::vector<TCopyStrokeState>& states : copyStates) {
            states.resize(static_cast<size_t>(copies));
            for (TCopyStrokeState& state : states) {
                state.points.clear();
                state.position = 0.0;
            }
        }
    }
}

}  // namespace neet
