/*
 * Keeps the geometry of a floating transform at three levels: the free box values, the four
 * corners worked out from them, and the mesh points laid over the corners. Derivation runs only in
 * that direction, so turning or moving corners and mesh points leaves the box values alone, and a
 * later reset discards such edits. The order of use is ResetForCapture, AddEntry for the captured
 * layers, one of the Begin calls, then edits with PushState and Undo, and End.
 */
#include "image/transform/transform.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace neet {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Takes the cosine and sine ready made, so that a loop over many points works them out once. With
// y pointing down a positive angle turns clockwise: (1, 0) by a quarter turn about the origin
// gives (0, 1).
TPoint2 RotateAbout(const TPoint2& p, double cx, double cy, double c, double s) {
    const double dx = p.x - cx, dy = p.y - cy;
    return TPoint2(dx * c - dy * s + cx, dy * c + dx * s + cy);
}

double Snap(double v) {
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(v + 0.5);
}

}  // namespace

CTransform::CTransform() = default;
CTransform::~CTransform() = default;

// --- Lifecycle ---------------------------------------------------------------------------------

void CTransform::ResetForCapture(bool cut, const TRect& source) {
    entries.clear();
    cutSource = cut;
    sourceRect = source;
    mode = kModeFree;
    flipX = flipY = false;
    x = y = angle = 0.0;
    scaleX = scaleY = 1.0;
    moveOriginX = moveOriginY = 0.0;
    optionA = optionB = false;
    applied = false;
    selectionTravels = false;
}

void CTransform::Begin() {
    // The mode is not set here; it is still the free mode from ResetForCapture when the start
    // state is pushed.
    inProgress = true;
    startedByMove = false;
    // The corners follow the free box from the start, for the readers of the box.
    ResetGeometry();
    history.clear();
    PushState();
}

void CTransform::BeginMove() {
    Begin();
    // Must follow Begin, which clears the flag.
    startedByMove = true;
}

void CTransform::BeginFree() {
    Begin();
}

void CTransform::BeginDistort() {
    Begin();
    // Set after Begin, so that the pushed start state is still in free mode.
    mode = kModeDistort;
    ResetGeometry();
}

void CTransform::BeginMesh() {
    Begin();
    mode = kModeMesh;
    ResetMesh();
}

void CTransform::End() {
    // The geometry and the history stay; the next ResetForCapture and Begin replace what they
    // need.
    entries.clear();
    entries.shrink_to_fit();
    inProgress = false;
    startedByMove = false;
    applied = false;
    selectionTravels = false;
}

// --- Step history ------------------------------------------------------------------------------

void CTransform::PushState() {
    // The cast copies just the base part: mode, box values, corners and mesh. Entries, the mesh
    // lock and the progress flags are not part of a step.
    history.push_back(static_cast<const TTransformState&>(*this));
}

void CTransform::Undo(bool& cancel) {
    cancel = false;
    if (history.size() <= 1) {
        cancel = true;
        return;
    }
    // Restores the pushed state itself, so a step must be pushed before its edit, not after. The
    // state is dropped next, so its mesh points can be moved out.
    static_cast<TTransformState&>(*this) = std::move(history.back());
    history.pop_back();
}

// --- Geometry ----------------------------------------------------------------------------------

void CTransform::ResetGeometry() {
    const double w = sourceRect.w, h = sourceRect.h;
    const double px[4] = {-w / 2, w / 2, w / 2, -w / 2};
    const double py[4] = {-h / 2, -h / 2, h / 2, h / 2};
    const double c = std::cos(angle), s = std::sin(angle);
    // The box is scaled and turned about its own centre, then moved here. A 100 x 50 source at
    // (10, 20) with scales 2 and no turn or translation has its centre at (60, 45) and its
    // top-left corner at (-40, -5).
    const double mx = sourceRect.x + w / 2 + x, my = sourceRect.y + h / 2 + y;
    for (int i = 0; i < 4; ++i) {
        const double sx = px[i] * scaleX, sy = py[i] * scaleY;
        corners[i] = TPoint2(sx * c - sy * s + mx, sy * c + sx * s + my);
    }
}

void CTransform::ResetMesh() {
    ResetGeometry();
    LayMeshOverCorners();
}

void CTransform::LayMeshOverCorners() {
    const int c = meshColumns, r = meshRows;
    // A single row or column has no span to share out: its points sit on the first corner
    // of their side.
    const double ic = c > 1 ? 1.0 / (c - 1) : 0.0, ir = r > 1 ? 1.0 / (r - 1) : 0.0;
    auto at = [&](int i, int j) -> TPoint2& {
        return meshPoints[std::size_t(i) + std::size_t(c) * j];
    };
    auto lerp = [](const TPoint2& a, const TPoint2& b, double t) {
        return TPoint2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    };
    for (int j = 0; j < r; ++j) {
        // Each row runs between points at the same fraction of the left and right edges. On a 5 x
        // 5 mesh over a 100 x 80 box at the origin, row 1 goes from (0, 20) to (100, 20), and
        // column 2 lies at (50, 20).
        const TPoint2 left = lerp(corners[0], corners[3], j * ir);
        const TPoint2 right = lerp(corners[1], corners[2], j * ir);
        for (int i = 0; i < c; ++i) at(i, j) = lerp(left, right, i * ic);
    }
    // The corner points are the corners themselves, not sums that might round.
    at(0, 0) = corners[0];
    at(c - 1, 0) = corners[1];
    at(c - 1, r - 1) = corners[2];
    at(0, r - 1) = corners[3];
}

void CTransform::SetMeshSize(int columns, int rows) {
    auto hold = [](int n) { return n < 1 ? 1 : (n > kMaxMeshSize ? kMaxMeshSize : n); };
    meshColumns = hold(columns);
    meshRows = hold(rows);
    // Earlier mesh edits are lost, even when the size stays the same.
    meshPoints.assign(std::size_t(meshColumns) * std::size_t(meshRows), TPoint2());
    LayMeshOverCorners();
}

int CTransform::GetHorizontalNeighbour(int i) {
    if (i < 0) return 1;
    if (i > 3) return 2;
    // The pairs are mutual: for 0..3, applying the table twice gives back the same corner.
    static constexpr int kPartner[4] = {1, 0, 3, 2};
    return kPartner[i];
}

int CTransform::GetVerticalNeighbour(int i) {
    if (i < 0) return 3;
    if (i > 3) return 0;
    static constexpr int kPartner[4] = {3, 2, 1, 0};
    return kPartner[i];
}

void CTransform::GetCornerCentroid(double& cx, double& cy) const {
    // The mean of the corners; in a distorted box this need not be where the diagonals cross.
    cx = (corners[0].x + corners[1].x + corners[2].x + corners[3].x) * 0.25;
    cy = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) * 0.25;
}

void CTransform::RotateCorners(double cx, double cy, double a) {
    const double c = std::cos(a), s = std::sin(a);
    // The stored angle does not change, so ResetGeometry would undo this turn.
    for (TPoint2& p : corners) p = RotateAbout(p, cx, cy, c, s);
}

void CTransform::GetMeshCentroid(double& cx, double& cy) const {
    cx = cy = 0.0;
    // Keeps the division below from dividing by zero; the centroid is then (0, 0).
    if (meshPoints.empty()) return;
    for (const TPoint2& p : meshPoints) {
        cx += p.x;
        cy += p.y;
    }
    const double n = 1.0 / static_cast<double>(meshPoints.size());
    cx *= n;
    cy *= n;
}

void CTransform::TranslateMesh(double dx, double dy) {
    for (TPoint2& p : meshPoints) {
        p.x += dx;
        p.y += dy;
    }
}

void CTransform::RotateMesh(double cx, double cy, double a) {
    const double c = std::cos(a), s = std::sin(a);
    for (TPoint2& p : meshPoints) p = RotateAbout(p, cx, cy, c, s);
}

void CTransform::Translate(double dx, double dy) {
    for (TPoint2& p : corners) {
        p.x += dx;
        p.y += dy;
    }
    TranslateMesh(dx, dy);
}

void CTransform::GetOutline(std::vector<TPoint2>& out) const {
    // Built from the box values, not the corners, so corner edits do not show. A negative scaleX
    // makes the width negative and puts the "left" points on the right before the turn.
    const double w = sourceRect.w * scaleX, h = sourceRect.h * scaleY;
    const double cx = sourceRect.x + sourceRect.w * 0.5 + GetXSnapped();
    const double cy = sourceRect.y + sourceRect.h * 0.5 + GetYSnapped();
    const double px[8] = {-w / 2, 0, w / 2, w / 2, w / 2, 0, -w / 2, -w / 2};
    const double py[8] = {-h / 2, -h / 2, -h / 2, 0, h / 2, h / 2, h / 2, 0};
    const double c = std::cos(angle), s = std::sin(angle);
    out.clear();
    for (int i = 0; i < 8; ++i)
        out.emplace_back(px[i] * c - py[i] * s + cx, py[i] * c + px[i] * s + cy);
}

double CTransform::GetDiagonalScale() const {
    // Squares are taken in double so that large sides cannot overflow an integer. The source
    // diagonal is rounded down: 30 x 40 gives 50, and a box with mean diagonal 100 then gives 2.
    const double sq = double(sourceRect.w) * sourceRect.w + double(sourceRect.h) * sourceRect.h;
    const double d = sq > 0 ? std::floor(std::sqrt(sq)) : 0.0;
    auto length = [](const TPoint2& a, const TPoint2& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    const double m = (length(corners[0], corners[2]) + length(corners[1], corners[3])) * 0.5;
    // An empty source, a collapsed box or a corner that is not finite gives the neutral scale, not
    // a division by zero.
    if (d == 0 || m == 0 || !std::isfinite(m)) return 1.0;
    return m / d;
}

double CTransform::GetMeanScale() const {
    return (std::fabs(scaleX) + std::fabs(scaleY)) * 0.5;
}

// --- Values ------------------------------------------------------------------------------------

double CTransform::GetXSnapped() const {
    // The whole || expression is the condition of the ?:, and the stored x keeps its fraction.
    return (scaleX == 1.0 && scaleY == 1.0) || anchorCenter ? Snap(x) : x;
}

double CTransform::GetYSnapped() const {
    return (scaleX == 1.0 && scaleY == 1.0) || anchorCenter ? Snap(y) : y;
}

void CTransform::SetAngle(double a) {
    if (!std::isfinite(a)) return;
    // Adds one turn more than the whole turns in a: -7 holds one, so two are added, giving about
    // 5.57.
    if (a < 0) a += (1.0 + std::trunc(std::fabs(a) / kTwoPi)) * kTwoPi;
    if (a > kTwoPi) a -= (1.0 + std::trunc((a - kTwoPi) / kTwoPi)) * kTwoPi;
    // Far from zero the sums above lose the turn in rounding; the remainder is exact.
    if (!(a >= 0 && a <= kTwoPi)) {
        // fmod keeps the sign of a, so a negative remainder needs one more turn.
        a = std::fmod(a, kTwoPi);
        if (a < 0) a += kTwoPi;
        if (!(a >= 0 && a <= kTwoPi)) a = 0;
    }
    angle = a;
}

bool CTransform::IsModified() const {
    // Comparisons are exact, so an angle of 2 pi counts as modified although it looks like 0, and
    // so does an untouched distort or mesh.
    return mode != kModeFree || x != 0 || y != 0 || angle != 0 || scaleX != 1 || scaleY != 1 ||
           flipX || flipY;
}

// --- Entries -----------------------------------------------------------------------------------

int CTransform::FindEntry(int layerIndex) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->layerIndex == layerIndex) return static_cast<int>(i);
    return -1;
}

bool CTransform::AddEntry(std::unique_ptr<TTransformEntry> entry) {
    // Keeps null out of the list, since FindEntry and GetEntryLayerIndex dereference entries
    // unchecked.
    if (!entry) return false;
    try {
        entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        // A failed push_back leaves the list as it was and the entry still owned by the parameter,
        // which frees it on return.
        return false;
    }
    return true;
}

}  // namespace neet
