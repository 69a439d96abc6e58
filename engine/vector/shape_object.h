// One shape of a vector layer: its kind, style and parameters, the setters that give it its kind,
// the edits the tools and commands make to it, its bounds and handles, its geometry and drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "engine/scene3d/scene3d.h"
#include "engine/text/text_data.h"
#include "engine/vector/shape_geometry.h"
#include "engine/vector/shape_style.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaEngine;
struct TMoveSnap;
template <class B, class L>
class CImageTileMip;

// The side a 3D scene's picture is held to: a rectangle read from a file may ask for any size,
// and the picture and its shadow image cost four bytes a pixel each.
constexpr int32_t kScenePictureMaxSide = 4096;

// A curve point: position and a third value (a width) that moves never change.
struct TPoint3Value {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class CShapeObject {
public:
    CShapeObject();
    ~CShapeObject();
    CShapeObject(const CShapeObject&) = delete;
    CShapeObject& operator=(const CShapeObject&) = delete;

    // Deep copy of what the kind uses; the geometry cache is derived and not copied.
    void CopyFrom(const CShapeObject& other, CMangaEngine* newOwner);
    void CopyFrom(const CShapeObject& other) { CopyFrom(other, other.owner); }

    CMangaEngine* GetOwner() const { return owner; }
    void SetOwner(CMangaEngine* doc) { owner = doc; }

    // --- Kinds ---------------------------------------------------------------------------------
    void SetRect(double x, double y, double w, double h);
    void SetEllipse(double x, double y, double w, double h);
    void SetRectFrame(double x, double y, double w, double h, double width);
    void SetPolygon(const std::vector<TPoint2>& pts, bool roundFlag, double rate);
    void SetFrame(const std::vector<TPoint2>& pts, double width);
    void SetLine(const std::vector<TPoint2>& pts, bool roundFlag, double rate, double width);
    void SetCurve(const std::vector<TPoint3Value>& pts, double width, double mValue, bool flag);
    void SetText(const std::wstring& name);
    void SetComic(const std::wstring& name);
    // The image is copied; the box becomes {0, 0, image size}. Kind 7, or 8 for a stored text
    // rendering. False, the object unchanged, when the copy cannot be had.
    bool SetBitmap32FromTile(const CImageTile<CImage32, 128>& image, int kindValue);
    bool SetBitmap8FromTile(const CImageTile<CImage8, 128>& image, int kindValue);
    bool SetBitmap1FromTile(const CImageTile<CImage1, 128>& image, int kindValue);
    bool SetBitmap32FromImage(const CImage32& image, int kindValue);
    // Kind 12: a 640 x 480 frame holding a new, empty 3D object list that the scene draws.
    void Set3DScene(const std::wstring& name);
    // Kind 12: the scene's objects (null before Set3DScene) and its camera and render state.
    C3DObjectList* Get3DList() const { return objects3d.get(); }
    C3DScene& GetScene() { return scene; }
    const C3DScene& GetScene() const { return scene; }
    // Kind 12: renders the scene into the picture (the part of the frame ScenePictureRect
    // gives), dimmed while the owner's GetDimScenes is set, and redraws the thumbnail. False,
    // without a picture, when memory ran out. Other kinds: true.
    bool UpdateCache();
    // Kind 12: the part of the frame a picture holds, in frame coordinates: the frame (each side
    // held to kScenePictureMaxSide) cut to the owner's canvas, taken square on its longer side so
    // that a quarter turn of the canvas keeps it covered. A frame reaching far past the canvas
    // costs only what can show; without an owner it is the whole frame. Empty when none shows.
    TRect ScenePictureRect() const;
    // Kind 12: renders the picture again when the frame or the canvas has moved so that it no
    // longer holds the part ScenePictureRect asks for. False when memory ran out.
    bool KeepScenePictureInView();

    // Text objects (kind 8): the text and its rendering. RenderText draws the text at the
    // document's resolution into the object's image (1 bit when neither smoothed, outlined nor
    // rotated, else 32 bits in the object's colour), keeping the object's position. False, the
    // object unchanged, when the block was refused.
    CTextData& GetTextData() { return text; }
    const CTextData& GetTextData() const { return text; }
    bool RenderText();

    int GetKind() const { return style.kind; }
    bool IsPointListKind() const { return neet::IsPointListKind(style.kind); }

    // --- Edits ---------------------------------------------------------------------------------
    int GetX() const { return box.x; }
    int GetY() const { return box.y; }
    void SetPosition(int x, int y);
    void Offset(int dx, int dy);
    // After a move: the shape shifted so that its reference point (a box's corner, a polyline's
    // first point) lies where the placing ruler puts it (shape_snap.h). False when it stays.
    bool MoveTo(const TMoveSnap& snap);
    void Rotate(double angleRad, double cx, double cy);
    void Scale(double sx, double sy, bool keepOrigin);

    // --- Canvas turns: W and H are the owner's canvas size before the change ---------------------
    void FlipHorizontal();
    void FlipVertical();
    void Rotate180();
    void Rotate90();
    void Rotate270();
    // A turn of the canvas by its tiled-image code (0 clockwise, 1 counter-clockwise, 2 mirror,
    // 3 upside down, 4 half turn) on a canvas of the given size before the turn, whatever size
    // the owner has now.
    void TurnWithCanvas(int tiledTurn, int canvasW, int canvasH);

    // --- Bounds and handles --------------------------------------------------------------------
    // Never empty: at least 1 x 1.
    TRect GetBounds() const;
    TRectD GetBoundsInt() const;
    void GetCenter(int& cx, int& cy) const;
    int GetHandleCount() const { return 8; }
    TPoint2 GetHandle(int i) const;
    // The outline of the geometry cache, then the midpoint of every edge.
    std::vector<TPoint2> GetOutlinePoints() const;
    // Document resolution over bitmap resolution; 1 when either is not positive.
    double GetBitmapScale() const;
    // Tile bytes of the bitmap images and their level chains (what a layer's memory counts).
    uint64_t GetImageTileMemory() const;

    // --- Geometry and drawing ------------------------------------------------------------------
    void BuildGeometry(TShapeGeometry& out, const TShapeDrawParam& param) const;
    void BuildGeometry(const TShapeDrawParam& param) { BuildGeometry(geometry, param); }
    const TShapeGeometry& GetGeometry() const { return geometry; }
    bool Composite(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                   const TShapeGeometry& geom, int dy, int slot) const;
    // A page object's guides and crop marks on this shape's canvas.
    bool DrawComicGuides(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                         int dy) const;
    bool RasterizeAndComposite(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                               int dy);
    // Mip chain of the bitmap and the images derived from it.
    void RebuildImages();
    // The thumbnail pair sized to fit a 40-pixel box (at UI scale 1) and cleared.
    void PrepareThumbnail();
    void RenderThumbnailInto(CImage32& i32, CImage8& i8) const;
    void Refresh() { RenderThumbnailInto(thumb32, thumb8); }

    // Fields.
    CMangaEngine* owner = nullptr;
    TShapeStyle style;
    int32_t depth = 0;
    CImageTile<CImage32, 128> image32;
    CImageTile<CImage8, 128> image8;
    CImageTile<CImage1, 128> image1;
    TRect box;
    // Kind 12: where the picture (image32) lies in the frame; empty without one.
    TRect scenePicture;
    // Kind 12: UpdateCache has run, so a move may draw the picture again. A scene read without
    // its picture (past the reader's budget) is never drawn behind the reader's back.
    bool sceneDrawn = false;
    std::vector<TPoint2> points;
    std::vector<TPoint3Value> curvePoints;
    double angle = 0.0;
    CTextData text;
    CImage32 thumb32;
    CImage8 thumb8;

private:
    bool DrawRect(CImageTile<CImage32, 128>& target, const TShapeGeometry& geom, bool aa, int dy,
                  int slot) const;
    bool DrawFrame(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                   const TShapeGeometry& geom, bool aa, int dy, int slot) const;
    bool DrawImage(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                   const TShapeGeometry& geom, int dy, int slot) const;
    bool Draw3DImage(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param, int dy,
                     int slot) const;
    int CanvasWidth() const;
    int CanvasHeight() const;
    int DocumentDpi() const;
    // The box moved so that the extent (scaled for bitmaps) lands where the canvas turn puts it.
    void TurnBox(int mode);
    void MapPoints(int mode);
    void Turn(int mode);

    // Level 0 is the image itself; the chain of the 1-bit image holds 8-bit levels.
    std::unique_ptr<CImageTileMip<CImage32, CImage32>> mip32;
    std::unique_ptr<CImageTileMip<CImage8, CImage8>> mip8;
    std::unique_ptr<CImageTileMip<CImage1, CImage8>> mip1;
    TShapeGeometry geometry;
    // Kind 12: the scene's objects, owned; the scene draws them.
    std::unique_ptr<C3DObjectList> objects3d;
    C3DScene scene;
    // While TurnWithCanvas runs: the canvas size the turn is taken on (0: the owner's).
    int turnCanvasW = 0;
    int turnCanvasH = 0;
};

// The scene of a new 3D layer: a 364 x 273 ground "Stage" divided 4 x 3 and a 100-unit box
// "Box1", both on the ground, in a 640 x 480 frame centred on the document point (centreX,
// centreY) held onto the docW x docH canvas; the picture rendered. False when memory ran out.
bool MakeStarterScene(CShapeObject& shape, double centreX, double centreY, int docW, int docH);

// Maps the source rectangle onto the destination rectangle through the quad mapper.
bool DrawTileScaled32(CImageTile<CImage32, 128>& target, double x, double y, double w, double h,
                      const CImageTile<CImage32, 128>& source, int srcX, int srcY, int srcW,
                      int srcH, int opacity, bool interpolate);

// The whole 1-bit source stretched over the whole destination; only the rectangle (clipped) is
// written. Mode 3 averages the covered source box, other modes sample the nearest pixel; whole
// multiples always sample. False, the rectangle cleared, for an empty source or destination.
bool ResampleTile1To8(CImage8& dst, const CImageTile<CImage1, 128>& src, int x, int y, int w, int h,
                      int mode, TProgressFunc progress = nullptr);
// Coverage 0..255 of the set pixels in the source span [x0, x1) x [y0, y1), 16.16 fixed point.
int SampleTile1Box(const CImageTile<CImage1, 128>& src, int64_t x0, int64_t x1, int64_t y0,
                   int64_t y1);

// The mip level a bitmap drawn at scale g is taken from (0: the bitmap itself) and the scale
// left relative to that level; -1 when g is at or below 0.5^10 (or not a positive number).
int ChooseMipLevel(double g, double& residual);

}  // namespace neet
