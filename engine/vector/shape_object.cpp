// The shape object's data, setters, edits, bounds, handles and canvas turns.
#include "engine/vector/shape_object.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"
#include "engine/document/document.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/mip.h"

namespace neet {

namespace {

// Canvas turn codes of TurnBox and MapPoints.
enum { kTurnMirror, kTurnUpsideDown, kTurn180, kTurnLeft, kTurnRight };

// The tiled-image turn code of each canvas turn.
int TiledTurnCode(int mode) {
    // This is the reverse of kModes in TurnWithCanvas: kModes[2] is kTurnMirror, and kTurnMirror
    // gives 2 here. A change to one table must be made in the other, or a bitmap's pixels would
    // turn differently from its box.
    switch (mode) {
        case kTurnMirror:
            return 2;
        case kTurnUpsideDown:
            return 3;
        case kTurn180:
            return 4;
        case kTurnLeft:
            return 1;
        default:
            return 0;
    }
}

// w and h are the canvas size before the turn. On a 100 x 80 canvas the point (10, 20) goes to
// (20, 90) on a left turn and to (60, 10) on a right turn, both inside the new 80 x 100 canvas.
TPoint2 TurnPoint(const TPoint2& p, int mode, double w, double h) {
    switch (mode) {
        case kTurnMirror:
            return TPoint2(w - p.x, p.y);
        case kTurnUpsideDown:
            return TPoint2(p.x, h - p.y);
        case kTurn180:
            return TPoint2(w - p.x, h - p.y);
        case kTurnLeft:
            return TPoint2(p.y, w - p.x);
        default:
            return TPoint2(h - p.y, p.x);
    }
}

}  // namespace

// Both are defined here, not in the header, because the header only declares CImageTileMip and the
// unique_ptr members need the complete type to delete a chain.
CShapeObject::CShapeObject() = default;
CShapeObject::~CShapeObject() = default;

// The size set by TurnWithCanvas wins over the owner's. With neither the result is 0, and a mirror
// then sends x = 10 to -10.
int CShapeObject::CanvasWidth() const {
    if (turnCanvasW > 0) return turnCanvasW;
    return owner ? owner->GetWidth() : 0;
}
int CShapeObject::CanvasHeight() const {
    if (turnCanvasH > 0) return turnCanvasH;
    return owner ? owner->GetHeight() : 0;
}
// Without an owner the bitmap's own resolution stands in for the document's, so GetBitmapScale
// comes out as 1.
int CShapeObject::DocumentDpi() const {
    return owner ? owner->GetDpi() : style.dpi;
}

double CShapeObject::GetBitmapScale() const {
    const int doc = DocumentDpi();
    // A resolution read as 0 or less would divide by zero; such a bitmap keeps its pixel size.
    if (doc <= 0 || style.dpi <= 0) return 1.0;
    // A 300 dpi bitmap in a 600 dpi document gives 2.0: each bitmap pixel spans two document
    // pixels.
    return double(doc) / double(style.dpi);
}

// Images of all three depths are counted, not just the one depth selects. A chain is null until
// RebuildImages first needs it, hence the tests.
uint64_t CShapeObject::GetImageTileMemory() const {
    uint64_t bytes = uint64_t(image32.GetMemorySize()) + uint64_t(image8.GetMemorySize()) +
                     uint64_t(image1.GetMemorySize());
    if (mip32) bytes += uint64_t(mip32->LevelBytes());
    if (mip8) bytes += uint64_t(mip8->LevelBytes());
    if (mip1) bytes += uint64_t(mip1->LevelBytes());
    return bytes;
}

void CShapeObject::CopyFrom(const CShapeObject& other, CMangaEngine* newOwner) {
    // Copying onto itself may only change the owner. Going on would, for a scene, replace the
    // object list with a new one before its contents were read.
    if (&other == this) {
        owner = newOwner;
        return;
    }
    owner = newOwner;
    style = other.style;
    angle = other.angle;
    box = other.box;
    scenePicture = other.scenePicture;
    sceneDrawn = other.sceneDrawn;
    if (other.style.kind == kShapeBitmap || other.style.kind == kShapeText ||
        other.style.kind == kShapeScene) {
        depth = other.depth;
        bool ok = true;
        if (depth == 32) ok = image32.CopyFrom(other.image32);
        if (depth == 8) ok = image8.CopyFrom(other.image8);
        if (depth == 1) ok = image1.CopyFrom(other.image1);
        // Depth 0 marks a failed image copy: RebuildImages then matches none of its branches and
        // builds no chain.
        if (!ok) depth = 0;
        RebuildImages();
    }
    if (other.style.kind == kShapeText) text.CopyFrom(other.text);
    if (other.style.kind == kShapeScene) {
        // The copy owns its own objects: deleting the source leaves it whole.
        objects3d.reset(new C3DObjectList());
        objects3d->CopyScene(other.objects3d.get());
        scene.CopyFrom(other.scene);
        // A copy shows as its source does until the ruler next changes.
        scene.SetDim(other.scene.GetDim());
        scene.SetObjectList(objects3d.get());
    } else if (objects3d) {
        // The scene lets go of the list before the list is deleted, so it is not left holding a
        // dangling pointer.
        scene.SetObjectList(nullptr);
        objects3d.reset();
    }
    points = other.points;
    curvePoints = other.style.kind == kShapeCurve ? other.curvePoints : std::vector<TPoint3Value>();
    // The thumbnails are drawn from what was just copied, which gives the source's pictures.
    PrepareThumbnail();
    // For the image kinds this is a second drawing: RebuildImages drew the thumbnails above,
    // before the text, scene and points had been copied.
    Refresh();
}

// --- Setters -----------------------------------------------------------------------------------

void CShapeObject::SetRect(double x, double y, double w, double h) {
    // Like the other box and point setters, this changes only the data. The geometry cache and
    // thumbnail stay as they were until BuildGeometry, PrepareThumbnail and Refresh are called. A
    // negative width or height is stored as given, unlike in SetRectFrame.
    style.kind = kShapeRect;
    box.Set(TruncToInt(x), TruncToInt(y), TruncToInt(w), TruncToInt(h));
}

void CShapeObject::SetEllipse(double x, double y, double w, double h) {
    style.kind = kShapeEllipse;
    box.Set(TruncToInt(x), TruncToInt(y), TruncToInt(w), TruncToInt(h));
}

void CShapeObject::SetRectFrame(double x, double y, double w, double h, double width) {
    style.kind = kShapeRectFrame;
    // A frame dragged leftwards or upwards is turned into one with a positive size: x = 50 with w
    // = -20 becomes x = 30 with w = 20.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    box.Set(TruncToInt(x), TruncToInt(y), TruncToInt(w), TruncToInt(h));
    style.r = TruncToInt(width);
}

void CShapeObject::SetPolygon(const std::vector<TPoint2>& pts, bool roundFlag, double rate) {
    style.kind = kShapePolygon;
    style.round = roundFlag;
    style.roundRate = rate;
    points = pts;
}

void CShapeObject::SetFrame(const std::vector<TPoint2>& pts, double width) {
    style.kind = kShapeFrame;
    style.r = TruncToInt(width);
    points = pts;
}

void CShapeObject::SetLine(const std::vector<TPoint2>& pts, bool roundFlag, double rate,
                           double width) {
    style.kind = kShapeLine;
    style.round = roundFlag;
    style.roundRate = rate;
    // style.r holds the line width. GetBounds uses it as the margin around the points, and Scale
    // changes it along with them.
    style.r = TruncToInt(width);
    points = pts;
}

void CShapeObject::SetCurve(const std::vector<TPoint3Value>& pts, double width, double mValue,
                            bool flag) {
    style.kind = kShapeCurve;
    style.r = TruncToInt(width);
    style.m = mValue;
    style.curve = flag;
    curvePoints = pts;
}

void CShapeObject::SetText(const std::wstring& name) {
    style.kind = kShapeText;
    style.name = name;
    // No image is made and the box is not touched here; the text has no picture until RenderText
    // runs, which may also choose another depth.
    depth = 32;
}

void CShapeObject::SetComic(const std::wstring& name) {
    style.kind = kShapeComic;
    style.name = name;
    // The page takes no box, as GetBounds answers with the canvas for this kind. RebuildImages
    // ends by drawing the thumbnail, so no separate Refresh is needed.
    RebuildImages();
}

bool CShapeObject::SetBitmap32FromTile(const CImageTile<CImage32, 128>& image, int kindValue) {
    // The copy comes first because it can fail: kind, depth and box must still describe the old
    // image if it does.
    if (!image32.CopyFrom(image)) return false;
    style.kind = kindValue;
    depth = 32;
    box.Set(0, 0, image.width, image.height);
    RebuildImages();
    return true;
}

bool CShapeObject::SetBitmap8FromTile(const CImageTile<CImage8, 128>& image, int kindValue) {
    if (!image8.CopyFrom(image)) return false;
    style.kind = kindValue;
    depth = 8;
    box.Set(0, 0, image.width, image.height);
    RebuildImages();
    return true;
}

bool CShapeObject::SetBitmap1FromTile(const CImageTile<CImage1, 128>& image, int kindValue) {
    if (!image1.CopyFrom(image)) return false;
    style.kind = kindValue;
    depth = 1;
    box.Set(0, 0, image.width, image.height);
    RebuildImages();
    return true;
}

bool CShapeObject::SetBitmap32FromImage(const CImage32& image, int kindValue) {
    // The plain image is first cut into a temporary tiled one, which is then copied again, so
    // memory for two tiled copies is needed for a moment. Either step can fail.
    CImageTile<CImage32, 128> tiled;
    if (!tiled.SetFromImage(image)) return false;
    return SetBitmap32FromTile(tiled, kindValue);
}

void CShapeObject::RebuildImages() {
    // Chains are made on first use, so shapes without a bitmap cost nothing for them.
    if (depth == 32) {
        if (!mip32) mip32.reset(new CImageTileMip<CImage32, CImage32>());
        // The chain is handed the address of the member image. That address stays good for the
        // object's lifetime, since the class can be neither copied nor moved.
        if (mip32->AttachBase(&image32)) mip32->RebuildAll();
    } else if (depth == 8) {
        if (!mip8) mip8.reset(new CImageTileMip<CImage8, CImage8>());
        if (mip8->AttachBase(&image8)) mip8->RebuildAll();
    } else if (depth == 1) {
        if (!mip1) mip1.reset(new CImageTileMip<CImage1, CImage8>());
        if (mip1->AttachBase(&image1)) mip1->RebuildAll();
    }
    PrepareThumbnail();
    Refresh();
}

// --- Edits -------------------------------------------------------------------------------------

void CShapeObject::SetPosition(int x, int y) {
    if (!IsPositionKind(style.kind)) return;
    box.x = x;
    box.y = y;
    // The move may have brought a part of the frame into view that the scene's picture does not
    // hold.
    KeepScenePictureInView();
}

void CShapeObject::Offset(int dx, int dy) {
    // Box kinds move by their corner, the others point by point. A kind in none of the three
    // groups stays where it is.
    if (IsPositionKind(style.kind)) {
        box.Offset(dx, dy);
        KeepScenePictureInView();
    } else if (IsPolylineKind(style.kind)) {
        for (TPoint2& p : points) {
            p.x += dx;
            p.y += dy;
        }
    } else if (style.kind == kShapeCurve) {
        for (TPoint3Value& p : curvePoints) {
            p.x += dx;
            p.y += dy;
        }
    }
}

void CShapeObject::Rotate(double a, double cx, double cy) {
    const double c = std::cos(a);
    const double s = std::sin(a);
    auto turn = [&](double& x, double& y) {
        // Both offsets are taken before x is written: x and y are references, and the new y still
        // needs the old x.
        const double rx = x - cx;
        const double ry = y - cy;
        x = cx + rx * c - ry * s;
        y = cy + ry * c + rx * s;
    };
    // Just the point kinds are turned. A box kind is left as it is, and its angle field is not
    // changed here.
    if (IsPolylineKind(style.kind)) {
        for (TPoint2& p : points) turn(p.x, p.y);
    } else if (style.kind == kShapeCurve) {
        for (TPoint3Value& p : curvePoints) turn(p.x, p.y);
    }
}

void CShapeObject::Scale(double sx, double sy, bool keepOrigin) {
    const int kind = style.kind;
    auto scalePosition = [&]() {
        // With keepOrigin the corner stays and only the size changes; otherwise the corner scales
        // about the document's origin as well.
        if (keepOrigin) return;
        box.x = TruncToInt(box.x * sx);
        box.y = TruncToInt(box.y * sy);
    };
    // One width has to serve both directions, so it follows the mean of the two factors: width 10
    // at sx = 2, sy = 1 becomes 15.
    auto scaleWidth = [&]() { style.r = TruncToInt(style.r * (sx + sy) / 2); };
    if (IsSizeBoxKind(kind)) {
        scalePosition();
        box.w = TruncToInt(box.w * sx);
        box.h = TruncToInt(box.h * sy);
    } else if (kind == kShapeBitmap) {
        scalePosition();
        // The box keeps the size in bitmap pixels and the zoom carries the scaling, so the pixels
        // are not resampled and repeated scaling loses no detail.
        style.zoomx *= sx;
        style.zoomy *= sy;
    } else if (kind == kShapeText) {
        // Text only has its position scaled; with keepOrigin set nothing changes at all.
        scalePosition();
    } else if (IsPolylineKind(kind)) {
        // The minimum search below starts from points[0], which an empty list does not have.
        if (points.empty()) return;
        double mx = points[0].x, my = points[0].y;
        for (const TPoint2& p : points) {
            mx = std::min(mx, p.x);
            my = std::min(my, p.y);
        }
        for (TPoint2& p : points) {
            // Points at x = 10 and x = 30 with sx = 2 become 10 and 50 when the origin is kept, 20
            // and 60 when it is not.
            p.x = keepOrigin ? mx + (p.x - mx) * sx : p.x * sx;
            p.y = keepOrigin ? my + (p.y - my) * sy : p.y * sy;
        }
        if (kind != kShapePolygon) scaleWidth();
    } else if (kind == kShapeCurve) {
        if (curvePoints.empty()) return;
        double mx = curvePoints[0].x, my = curvePoints[0].y;
        for (const TPoint3Value& p : curvePoints) {
            mx = std::min(mx, p.x);
            my = std::min(my, p.y);
        }
        for (TPoint3Value& p : curvePoints) {
            p.x = keepOrigin ? mx + (p.x - mx) * sx : p.x * sx;
            p.y = keepOrigin ? my + (p.y - my) * sy : p.y * sy;
        }
        scaleWidth();
    }
    // A scene's picture follows its frame's new size.
    if (kind == kShapeScene) UpdateCache();
}

// --- Canvas turns ------------------------------------------------------------------------------

void CShapeObject::MapPoints(int mode) {
    // The size must be the one before the turn, so when it comes from the owner, the turn has to
    // run before the owner's canvas is changed.
    const double w = CanvasWidth();
    const double h = CanvasHeight();
    if (IsPolylineKind(style.kind)) {
        for (TPoint2& p : points) p = TurnPoint(p, mode, w, h);
    } else if (style.kind == kShapeCurve) {
        for (TPoint3Value& p : curvePoints) {
            const TPoint2 t = TurnPoint(TPoint2(p.x, p.y), mode, w, h);
            p.x = t.x;
            p.y = t.y;
        }
    }
}

void CShapeObject::TurnBox(int mode) {
    if (!IsPositionKind(style.kind)) return;
    // fx and fy turn the box size into the extent on the document. They stay 1 except for bitmaps,
    // whose box is in bitmap pixels: w = 100 at scale 2, zoom 0.5 and 3 repeats covers 300.
    double fx = 1.0, fy = 1.0;
    if (style.kind == kShapeBitmap) {
        const double q = GetBitmapScale();
        fx = q * style.zoomx * style.repeatx;
        fy = q * style.zoomy * style.repeaty;
        // The bitmap turns with the canvas; its mip chain follows.
        const int code = TiledTurnCode(mode);
        if (image32.width > 0) TurnTiled(image32, code);
        if (image8.width > 0) TurnTiled(image8, code);
        if (image1.width > 0) TurnTiled(image1, code);
        RebuildImages();
    }
    const double W = CanvasWidth();
    const double H = CanvasHeight();
    const double x = box.x, y = box.y, w = box.w, h = box.h;
    switch (mode) {
        case kTurnMirror:
            // The old right edge, measured from the other side, becomes the new left edge: W =
            // 1000, x = 100, w = 50 and fx = 2 give 800.
            box.x = TruncToInt(W - (w * fx + x));
            break;
        case kTurnUpsideDown:
            box.y = TruncToInt(H - (h * fy + y));
            break;
        case kTurn180:
            box.x = TruncToInt(W - (w * fx + x));
            box.y = TruncToInt(H - (h * fy + y));
            break;
        case kTurnLeft:
            // The old right edge decides the new top, and width and height swap. With W = 1000, fx
            // = 1 and a 50 x 30 box at (100, 20), the result is a 30 x 50 box at (20, 850).
            box.Set(TruncToInt(y), TruncToInt(W - (w * fx + x)), box.h, box.w);
            break;
        default:
            // Here the old bottom edge decides the new left side: the same box with H = 800 and fy
            // = 1 lands at (750, 100).
            box.Set(TruncToInt(H - (h * fy + y)), TruncToInt(x), box.h, box.w);
            break;
    }
    // A mirror reverses the turn of a rotated rectangle; leaving the angle would draw it
    // turned the wrong way. Half and quarter turns keep it (width and height swap instead).
    if (style.kind == kShapeRect && (mode == kTurnMirror || mode == kTurnUpsideDown))
        angle = -angle;
}

void CShapeObject::Turn(int mode) {
    MapPoints(mode);
    TurnBox(mode);
    // A scene's frame may have turned on its side: its picture is drawn again at the new size.
    if (style.kind == kShapeScene) UpdateCache();
    // A bitmap's thumbnail came back with its mip chain; the others are drawn again as turned.
    if (style.kind != kShapeBitmap) {
        PrepareThumbnail();
        Refresh();
    }
}

void CShapeObject::FlipHorizontal() {
    Turn(kTurnMirror);
}
void CShapeObject::FlipVertical() {
    Turn(kTurnUpsideDown);
}
void CShapeObject::Rotate180() {
    Turn(kTurn180);
}
// This is the counter-clockwise quarter turn; Rotate270 is the clockwise one.
void CShapeObject::Rotate90() {
    Turn(kTurnLeft);
}
void CShapeObject::Rotate270() {
    Turn(kTurnRight);
}

void CShapeObject::TurnWithCanvas(int tiledTurn, int canvasW, int canvasH) {
    static constexpr int kModes[] = {kTurnRight, kTurnLeft, kTurnMirror, kTurnUpsideDown, kTurn180};
    // An unknown code would read past kModes, and a size of 0 would be taken as "use the owner's",
    // so both are turned away with the shape unchanged.
    if (tiledTurn < 0 || tiledTurn > 4 || canvasW < 1 || canvasH < 1) return;
    turnCanvasW = canvasW;
    turnCanvasH = canvasH;
    Turn(kModes[tiledTurn]);
    // Back to 0, or every later bounds query and turn would go on using this canvas size in place
    // of the owner's.
    turnCanvasW = 0;
    turnCanvasH = 0;
}

// --- Bounds and handles ------------------------------------------------------------------------

namespace {

template <class P>
TRect PointBounds(const std::vector<P>& pts) {
    TRect r;
    for (const P& p : pts) r.AddPoint(TruncToInt(p.x), TruncToInt(p.y));
    return r;
}

}  // namespace

TRect CShapeObject::GetBounds() const {
    TRect r;
    switch (style.kind) {
        case kShapeRect:
        case kShapeEllipse:
        case kShapeRectFrame:
        case kShapeText:
        case kShapeScene:
            r = box;
            break;
        case kShapePolygon:
            r = PointBounds(points);
            // A rounded polygon gets a margin of an eighth of its size: 80 x 40 gives 10 and 5.
            // The division is in whole numbers, so a side under 8 gets none.
            if (style.round) r.Inflate(r.w / 8, r.h / 8);
            break;
        case kShapeLine:
            r = PointBounds(points);
            r.Inflate(style.r, style.r);
            break;
        case kShapeCurve:
            r = PointBounds(curvePoints);
            r.Inflate(style.r, style.r);
            break;
        case kShapeFrame:
            r = PointBounds(points);
            break;
        case kShapeBitmap: {
            const double q = GetBitmapScale();
            r = box;
            // The repeats count here, so the bounds cover the whole tiled area; GetBoundsInt and
            // GetHandle cover a single copy.
            r.w = TruncToInt(q * style.zoomx * style.repeatx * box.w);
            r.h = TruncToInt(q * style.zoomy * style.repeaty * box.h);
            break;
        }
        case kShapeComic:
            r.Set(0, 0, CanvasWidth(), CanvasHeight());
            break;
        default:
            break;
    }
    // The substitute lies at the document's origin, not at the shape's own position.
    if (r.IsEmpty()) return TRect(0, 0, 1, 1);
    if (r.w == 0) r.w = 1;
    if (r.h == 0) r.h = 1;
    return r;
}

TRectD CShapeObject::GetBoundsInt() const {
    if (style.kind == kShapeBitmap) {
        const double q = GetBitmapScale();
        return TRectD(box.x, box.y, box.w * q * style.zoomx, box.h * q * style.zoomy);
    }
    // For point kinds this is whatever the box last held, as their setters store points and leave
    // the box alone; GetBounds works from the points.
    return TRectD(box.x, box.y, box.w, box.h);
}

void CShapeObject::GetCenter(int& cx, int& cy) const {
    const TRect b = GetBounds();
    // The sum is made in 64 bits so that a far-off position cannot overflow it. Half the size is
    // rounded down: x = 10 with w = 5 gives 12.
    cx = int((int64_t(b.x) + b.w / 2));
    cy = int((int64_t(b.y) + b.h / 2));
}

// Handles run clockwise from the top left corner: even numbers are corners, odd ones edge
// midpoints, and (i + 4) % 8 is the opposite one. The angle is not applied, and any other index
// gives (0, 0).
TPoint2 CShapeObject::GetHandle(int i) const {
    double w = box.w, h = box.h;
    if (style.kind == kShapeBitmap) {
        const double q = GetBitmapScale();
        w *= q * style.zoomx;
        h *= q * style.zoomy;
    }
    const double x = box.x, y = box.y;
    switch (i) {
        case 0:
            return TPoint2(x, y);
        case 1:
            return TPoint2(x + w / 2, y);
        case 2:
            return TPoint2(x + w, y);
        case 3:
            return TPoint2(x + w, y + h / 2);
        case 4:
            return TPoint2(x + w, y + h);
        case 5:
            return TPoint2(x + w / 2, y + h);
        case 6:
            return TPoint2(x, y + h);
        case 7:
            return TPoint2(x, y + h / 2);
        default:
            return TPoint2(0, 0);
    }
}

std::vector<TPoint2> CShapeObject::GetOutlinePoints() const {
    // This reads the cache, so BuildGeometry must have run since the last edit. An empty outline
    // gives an empty result, and the loop's modulo by n is never reached.
    const std::vector<TPoint2>& o = geometry.outline;
    std::vector<TPoint2> out(o);
    const size_t n = o.size();
    for (size_t i = 0; i < n; ++i) {
        const TPoint2& a = o[i];
        // The index wraps so that the last point is joined to the first. Four corners give eight
        // points, with the midpoint of edge i at index 4 + i.
        const TPoint2& b = o[(i + 1) % n];
        out.emplace_back((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    return out;
}

}  // namespace neet
