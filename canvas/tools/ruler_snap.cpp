// Ruler snapping: the plain projections, the direction decision of directional rulers and the
// brush tool's snapping of its points, with the repaint of the part drawn before the decision.
#include "canvas/tools/ruler_snap.h"

#include <cmath>

#include "base/numeric/math_util.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/spans/paint_init.h"

namespace neet {

namespace {

// Start value of the nearest-object search in ChooseRulerObject; an object whose centre is this
// far or farther is not taken by distance.
constexpr double kNoChoiceDistance = 999999.99;
constexpr double kNoGuideDistance = 999999.0;
// Widens the painted stroke's rectangle on every side before it is restored and shown again.
constexpr int kRepaintMargin = 8;

}  // namespace

// --- Plain projections -------------------------------------------------------------------------

void TRulerSnapChoice::ClearObject() {
    // -1 stands for "none" in all five indices, so ChosenObject finds nothing until
    // ChooseRulerObject has succeeded.
    objectLayer = objectShape = objectMarker = vanishIndex = directionIndex = -1;
}

// The choice is kept as a pair of indices and looked up in the list on each call. The result
// points into the objects vector, so it must not be kept across a change of that list. Null means
// no choice, or that the chosen shape is no longer listed.
const TRulerObjectShape* TRulerSnapChoice::ChosenObject() const {
    if (objectMarker == -1) return nullptr;
    for (const TRulerObjectShape& o : objects)
        if (o.layerIndex == objectLayer && o.shapeIndex == objectShape) return &o;
    return nullptr;
}

// The kinds that need the stroke's first direction before they can project. SnapPoint leaves their
// points alone until FixRulerDirection has run.
bool IsDirectionalSnapKind(int32_t kind) {
    return kind == kSnapParallel || kind == kSnapCrisscross || kind == kSnap3D ||
           kind == kSnapGrid || kind == kSnapGuide;
}

// Turns the angle by half a turn when it points to the same side as (dx, dy), so that it ends up
// facing away or at a right angle. A zero vector leaves the angle as it was, which also avoids a
// division by zero. Returns the vector's length.
double FaceAngleAway(double dx, double dy, double& angle) {
    const double length = std::hypot(dx, dy);
    if (length > 0.0 && (dx / length) * std::cos(angle) + (dy / length) * std::sin(angle) > 0.0)
        angle += kPi;
    return length;
}

// Swings the point about the start onto the line, keeping its distance from the start; it is not a
// perpendicular drop. Passing start minus point makes the angle face the point's side. With start
// (0, 0), angle 0 and point (-3, 4), the vector is (3, -4), the angle becomes pi and the result is
// (-5, 0).
void ProjectAlongAngle(double startX, double startY, double angle, double& x, double& y) {
    const double r = FaceAngleAway(startX - x, startY - y, angle);
    x = startX + r * std::cos(angle);
    y = startY + r * std::sin(angle);
}

// Keeps the point's distance from the centre but places it on the ray from the centre through the
// start. With centre (0, 0) and start (10, 0), the point (3, 4) becomes (5, 0). A point beyond the
// centre comes back to the start's side, because the distance has no sign.
void ProjectThroughCentre(double cx, double cy, double startX, double startY, double& x,
                          double& y) {
    const double r = std::hypot(x - cx, y - cy);
    const double a = SafeAtan2(startY - cy, startX - cx);
    x = cx + r * std::cos(a);
    y = cy + r * std::sin(a);
}

// Orientation 0 is a horizontal line, so y is fixed and x stays free; any other value fixes x.
void ProjectOnAxis(int32_t orientation, double coordinate, double& x, double& y) {
    if (orientation == 0)
        y = coordinate;
    else
        x = coordinate;
}

// Works in two steps: first one object is picked by the given centre, then the vanishing point or
// edge direction of that object which best matches the stroke. Returns false with the choice
// cleared when there is no object or nothing in it matches.
bool ChooseRulerObject(TRulerSnapChoice& choice, double centreX, double centreY, double qx,
                       double qy, const double direction[2]) {
    choice.ClearObject();
    const TRulerObjectShape* chosen = nullptr;
    bool containing = false;
    double nearest = kNoChoiceDistance;
    for (const TRulerObjectShape& o : choice.objects) {
        // The right and bottom edges are exclusive. Among several objects that contain the centre,
        // the last in the list wins.
        if (centreX >= o.x && centreX < o.x + o.w && centreY >= o.y && centreY < o.y + o.h) {
            chosen = &o;
            containing = true;
            continue;
        }
        // Once an object contains the centre, distance no longer counts, even for an object whose
        // middle is nearer.
        if (containing) continue;
        const double d = std::hypot(o.x + o.w * 0.5 - centreX, o.y + o.h * 0.5 - centreY);
        if (d < nearest) {
            nearest = d;
            chosen = &o;
        }
    }
    if (!chosen) return false;
    choice.objectLayer = chosen->layerIndex;
    choice.objectShape = chosen->shapeIndex;
    // Starting at zero with a strict comparison means a candidate at right angles to the stroke is
    // never chosen, and on a tie the earlier one stays.
    double best = 0.0;
    for (size_t i = 0; i < chosen->vanishing.size(); ++i) {
        // Vanishing points are relative to the picture, so the offset brings them into document
        // coordinates, where qx and qy lie.
        double u[2] = {qx - (chosen->vanishing[i].x + chosen->offsetX),
                       qy - (chosen->vanishing[i].y + chosen->offsetY)};
        Normalize2(u);
        // The absolute value makes a stroke towards the vanishing point count the same as one away
        // from it.
        const double dot = std::fabs(u[0] * direction[0] + u[1] * direction[1]);
        if (dot > best) {
            choice.objectMarker = 0;
            choice.vanishIndex = static_cast<int32_t>(i);
            best = dot;
        }
    }
    for (size_t i = 0; i < chosen->angles.size(); ++i) {
        const double a = chosen->angles[i];
        const double dot = std::fabs(std::cos(a) * direction[0] + std::sin(a) * direction[1]);
        if (dot > best) {
            choice.objectMarker = 0;
            choice.directionIndex = static_cast<int32_t>(i);
            // Drops a vanishing point found before, since ProjectObject tests vanishIndex first
            // and would otherwise ignore the edge direction.
            choice.vanishIndex = -1;
            best = dot;
        }
    }
    if (choice.objectMarker == -1) choice.ClearObject();
    return choice.objectMarker != -1;
}

// --- The brush tool's snapping -----------------------------------------------------------------

bool CMangaBrushTool::IsRulerSnapActive() const {
    return links.brushManager && links.brushManager->shapeMode == 0 && links.snapState &&
           links.snapState->kind != kSnapOff;
}

void CMangaBrushTool::ProjectParallel(double x, double y, double& outX, double& outY) const {
    double a = links.snapState ? links.snapState->angle : 0.0;
    // The right-angled line is used only when the option allows it and FixRulerDirection has
    // chosen it.
    if (snapChoice.allowPerpendicular && snapChoice.perpendicularChosen) {
        a -= kPi / 2;
        if (a < 0.0) a += 2 * kPi;
    }
    outX = x;
    outY = y;
    ProjectAlongAngle(links.pointer->pressX, links.pointer->pressY, a, outX, outY);
}

void CMangaBrushTool::ProjectGrid(double x, double y, double& outX, double& outY) const {
    outX = x;
    outY = y;
    const CMangaEngine* doc = links.engine;
    // The press position is what gets snapped to the grid, not the current point, so the whole
    // stroke stays on one grid line.
    double gx = links.pointer->pressX, gy = links.pointer->pressY;
    const double zoom = links.view ? links.view->GetParam()->GetZoom() : 1.0;
    if (!SnapToGrid(links.settings ? &links.settings->grid : nullptr, zoom, doc->GetWidth(),
                    doc->GetHeight(), doc->GetDpi(), gx, gy, gx, gy))
        return;
    if (links.toolState && links.toolState->IsDotBrush()) {
        // Moves the line to a pixel centre: 12.0 becomes 12.5 and 12.6 becomes 13.5. At the far
        // edge it is held on the last pixel, so with a width of 100 a line at 100 gives 100.5 and
        // then 99.5.
        gx = std::floor(gx + 0.5) + 0.5;
        gy = std::floor(gy + 0.5) + 0.5;
        if (gx >= doc->GetWidth()) gx = doc->GetWidth() - 0.5;
        if (gy >= doc->GetHeight()) gy = doc->GetHeight() - 0.5;
    }
    if (snapChoice.orientation == 0)
        outY = gy;
    else
        outX = gx;
}

void CMangaBrushTool::ProjectObject(double x, double y, double& outX, double& outY) const {
    outX = x;
    outY = y;
    // Without a chosen object the point stays where it is, so the stroke goes on unsnapped.
    const TRulerObjectShape* shape = snapChoice.ChosenObject();
    if (!shape) return;
    const double sx = links.pointer->pressX, sy = links.pointer->pressY;
    if (snapChoice.vanishIndex >= 0 &&
        snapChoice.vanishIndex < static_cast<int32_t>(shape->vanishing.size())) {
        const TPoint2& v = shape->vanishing[static_cast<size_t>(snapChoice.vanishIndex)];
        ProjectThroughCentre(v.x + shape->offsetX, v.y + shape->offsetY, sx, sy, outX, outY);
    } else if (snapChoice.directionIndex >= 0 &&
               snapChoice.directionIndex < static_cast<int32_t>(shape->angles.size())) {
        const double a = shape->angles[static_cast<size_t>(snapChoice.directionIndex)];
        ProjectAlongAngle(sx, sy, a, outX, outY);
    }
}

void CMangaBrushTool::ProjectOne(double& x, double& y, int kind) const {
    switch (kind) {
        case kSnapParallel:
            ProjectParallel(x, y, x, y);
            break;
        case kSnapCrisscross:
            // The line runs through the press point, horizontally for orientation 0 and vertically
            // otherwise.
            ProjectOnAxis(
                snapChoice.orientation,
                snapChoice.orientation == 0 ? links.pointer->pressY : links.pointer->pressX, x, y);
            break;
        case kSnap3D:
            ProjectObject(x, y, x, y);
            break;
        case kSnapGrid:
            ProjectGrid(x, y, x, y);
            break;
        case kSnapGuide:
            ProjectOnAxis(snapChoice.orientation, snapChoice.guideCoordinate, x, y);
            break;
        default:
            break;
    }
}

// The rulers work in document coordinates while the point is in target coordinates, so it is
// converted, projected and converted back.
void CMangaBrushTool::SnapPoint(TStrokePoint& p) {
    if (!links.snapState || !links.pointer || !links.engine) return;
    const int kind = links.snapState->kind;
    double x = p.x, y = p.y;
    ToDocumentPoint(x, y);
    if (IsDirectionalSnapKind(kind)) {
        // Until the direction is known the point passes unsnapped; FixRulerDirection later
        // projects all points gathered so far.
        if (!directionFixed) return;
        ProjectOne(x, y, kind);
    } else if (kind == kSnapVanishing) {
        ProjectThroughCentre(links.snapState->vanishX, links.snapState->vanishY,
                             links.pointer->pressX, links.pointer->pressY, x, y);
    } else if (kind == kSnapRadial) {
        ProjectThroughCentre(links.snapState->centreX, links.snapState->centreY,
                             links.pointer->pressX, links.pointer->pressY, x, y);
    } else if (kind == kSnapCustom) {
        if (snapChoice.custom) snapChoice.custom(&x, &y, snapChoice.customUser);
    } else {
        return;
    }
    // A projection that gives no finite number is dropped and the point keeps its unsnapped
    // position.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    ToLayerPoint(x, y);
    p.x = x;
    p.y = y;
}

void CMangaBrushTool::ProjectAll(CStrokeInput& input, int kind) {
    for (TStrokePoint& p : input.points) {
        double x = p.x, y = p.y;
        ToDocumentPoint(x, y);
        ProjectOne(x, y, kind);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        ToLayerPoint(x, y);
        p.x = x;
        p.y = y;
    }
    // Keeps the tool's own list equal to the projected input; otherwise it would still hold the
    // positions from before the snap.
    accepted = input.points;
}

void CMangaBrushTool::ProjectCrisscrossAll(CStrokeInput& input) {
    ProjectAll(input, kSnapCrisscross);
}
void CMangaBrushTool::ProjectParallelAll(CStrokeInput& input) {
    ProjectAll(input, kSnapParallel);
}
void CMangaBrushTool::ProjectGridAll(CStrokeInput& input) {
    ProjectAll(input, kSnapGrid);
}
void CMangaBrushTool::ProjectGuideAll(CStrokeInput& input) {
    ProjectAll(input, kSnapGuide);
}
void CMangaBrushTool::ProjectObjectAll(CStrokeInput& input) {
    ProjectAll(input, kSnap3D);
}

// Decides the line from the way between the first and last point so far, projects every point onto
// it and repaints. The decision in snapChoice must be made before the projection, because
// ProjectOne reads it from there.
void CMangaBrushTool::FixRulerDirection() {
    if (!links.brushManager || !links.snapState || !links.pointer || !links.engine) return;
    CBrushManager& bm = *links.brushManager;
    CStrokeInput& input = bm.strokeInput;
    // Leaves directionFixed unset, so the decision can still be made once there are points; front
    // and back need at least one.
    if (input.GetCount() == 0) return;
    // Taken before the points move, since it must cover what was painted at the unsnapped
    // positions.
    TRect area = bm.engine.GetStrokeRect();
    if (!area.IsEmpty()) area.Inflate(kRepaintMargin, kRepaintMargin);
    const TStrokePoint& first = input.points.front();
    const TStrokePoint& last = input.points.back();
    direction[0] = last.x - first.x;
    direction[1] = last.y - first.y;
    Normalize2(direction);
    const int kind = links.snapState->kind;
    if (kind == kSnap3D) {
        if (!snapChoice.keepObjects) CollectRulerObjects(*links.engine, snapChoice.objects);
        double cx = 0.0, cy = 0.0;
        if (links.view) links.view->GetCenterInDocument(cx, cy);
        double qx = last.x, qy = last.y;
        ToDocumentPoint(qx, qy);
        ChooseRulerObject(snapChoice, cx, cy, qx, qy, direction);
        ProjectObjectAll(input);
    } else if (kind == kSnapCrisscross || kind == kSnapGrid || kind == kSnapGuide) {
        // The larger component decides: a direction of (0.8, 0.6) gives 0, a horizontal line.
        // Equal components give 1.
        snapChoice.orientation = std::fabs(direction[0]) > std::fabs(direction[1]) ? 0 : 1;
        if (kind == kSnapCrisscross) {
            ProjectCrisscrossAll(input);
        } else if (kind == kSnapGrid) {
            ProjectGridAll(input);
        } else {
            double x = last.x, y = last.y;
            ToDocumentPoint(x, y);
            // Falls back to a line through the last point when guides are hidden or there are
            // none.
            snapChoice.guideCoordinate = snapChoice.orientation == 0 ? y : x;
            if (links.settings && links.settings->guidesShown) {
                double best = kNoGuideDistance;
                for (const CMangaGuide& g : links.engine->guides) {
                    // A guide of direction 0 stands at an x position, any other at a y position.
                    // The nearest one sets both line and orientation, whatever the stroke's own
                    // direction. For a last point (100, 50), a guide at x 110 is 10 away and one
                    // at y 45 is 5 away, so the stroke is held at y 45.
                    const double d = std::fabs(g.position - (g.direction == 0 ? x : y));
                    if (d < best) {
                        best = d;
                        snapChoice.orientation = g.direction == 0 ? 1 : 0;
                        snapChoice.guideCoordinate = g.position;
                    }
                }
            }
            ProjectGuideAll(input);
        }
    } else if (kind == kSnapParallel) {
        const double a = links.snapState->angle;
        // The sum is the cosine between stroke and ruler, so the limit of 0.5 lies at 60 degrees.
        // With the ruler at 0, a stroke at 45 degrees gives 0.71 and stays parallel, while one at
        // 70 degrees gives 0.34 and counts as perpendicular.
        snapChoice.perpendicularChosen =
            std::fabs(std::sin(a) * direction[1] + std::cos(a) * direction[0]) < 0.5;
        ProjectParallelAll(input);
    }
    // From here on SnapPoint projects each new point with the same decision.
    directionFixed = true;
    RepaintAfterFix(area);
}

void CMangaBrushTool::RepaintAfterFix(const TRect& area) {
    // Everything painted so far is taken back and the re-projected stroke painted again, for
    // every target and brush kind, so the start of the stroke is never lost.
    CMangaEngine* doc = links.engine;
    CMangaLayer* layer = CurrentLayer();
    CBrushManager& bm = *links.brushManager;
    CBrushEngine& engine = bm.engine;
    if (!layer) return;
    const EBrushTarget target = GetTarget();
    // The old pixels have to be put back before the repaint, or the unsnapped start would show
    // beneath the snapped stroke. Each target has its own backup to restore from.
    if (!area.IsEmpty()) {
        if (target == kBrushTargetSelection) {
            doc->RestoreSelectionRect(area);
        } else if (target == kBrushTargetMask) {
            if (layer->GetMask() && doc->maskBackup)
                layer->GetMask()->image.CopyRect(*doc->maskBackup, &area);
        } else if (doc->HasLayerBackupTiles()) {
            doc->RevertDirtyTiles();
            doc->ClearLayerBackups();
        } else if (!layer->IsPen()) {
            doc->RestoreActiveLayerRect(area);
        }
    }
    doc->ClearStrokeWork(false);
    engine.ResetDirtyGrids();
    TRect painted;
    // Direct painting is skipped only for a pen layer's own content; a mask or the selection is
    // repainted whatever the layer's kind.
    if (!layer->IsPen() || target != kBrushTargetLayer) {
        const int depth = layer->Is64bpp() ? 64 : layer->Is8bpp() ? 8 : layer->Is1bpp() ? 1 : 32;
        if (SetUpTarget(depth)) {
            CDirtyTileGrid targetGrid(engine.GetTargetWidth(), engine.GetTargetHeight(), 128);
            engine.DrawWholeStroke(bm.strokeInput, drawColor, painted, targetGrid);
        }
    }
    // Counts every point as drawn, since the whole stroke has just been handled in one go.
    drawnCount = bm.strokeInput.GetCount();
    // Covers the old place as well as the new one, so that the view also loses the unsnapped part.
    TRect shown = area;
    shown.Union(painted);
    ShowRect(shown, nullptr, true);
}

}  // namespace neet
