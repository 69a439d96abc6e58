// A layer's comic materials: the list of placed bitmaps and panel frames, the 32-bit image they
// are rendered into with its mip chain, and the list, placement and search operations the
// commands, the material tool, the view and the document format use.
#pragma once

#include <cstdint>

#include "base/system/object_list.h"
#include "engine/material/material_item.h"

namespace neet {

class CMangaLayerOverlay {
public:
    CMangaLayerOverlay();
    ~CMangaLayerOverlay();
    CMangaLayerOverlay(const CMangaLayerOverlay&) = delete;
    CMangaLayerOverlay& operator=(const CMangaLayerOverlay&) = delete;

    // Each new item becomes current and alone selected; nothing happens on a full list (false).
    // With rasterize the result is Rasterize's, else true.
    bool AddFrame(const CMaterialItem& item, bool rectangle, bool rasterize);
    // Index -1 appends; an index outside the list leaves the item last.
    bool InsertFrame(int index, const CMaterialItem& item, bool rectangle, bool rasterize);
    bool AddBitmap(const CImage32& image, const CMaterialItem& item, bool rasterize);
    bool InsertBitmap(int index, const CImage32& image, const CMaterialItem& item, bool rasterize);
    bool AddBitmapFromTiled(const CImageTile<CImage32, 128>& source, const CMaterialItem& item,
                            bool rasterize);
    bool InsertBitmapFromTiled(int index, const CImageTile<CImage32, 128>& source,
                               const CMaterialItem& item, bool rasterize);

    void Clear();
    // Items in order (the last one current and selected), image size, and a fresh render.
    bool CopyFrom(const CMangaLayerOverlay& other);
    // Current index and selection flags of other, which has the same item count; the history
    // puts them back after CopyFrom so that a restored layer is the one that was saved.
    void CopySelectionFrom(const CMangaLayerOverlay& other);
    // The image and its levels take the size, cleared; items stay and are not drawn again. An
    // overlay without items keeps only the size: every layer has one, and most hold nothing.
    void Resize(int width, int height);
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void Offset(int dx, int dy, int width, int height);
    void Scale(double sx, double sy);
    // Every item turned or flipped with a canvas of canvasW x canvasH (the canvas turn codes:
    // 0 clockwise, 1 counter-clockwise, 2 flip left to right, 3 top to bottom, 4 half turn);
    // flipped bitmaps mirror their pixels. The image takes the turned size and is drawn again.
    void Turn(int turn, int canvasW, int canvasH);
    // Bitmaps turned grey; the caller renders the image again.
    void ToGray();

    bool HasItems() const { return items.GetCount() > 0; }
    bool HasFrames() const;
    int GetCount() const { return items.GetCount(); }
    CMaterialObject* GetItem(int i) const { return items.GetItem(i); }
    int GetCurrent() const { return items.GetCurrent(); }
    CMaterialObject* GetCurrentItem() const {
        return items.GetCount() > 0 ? items.GetCurrentItem() : nullptr;
    }
    // Bytes of every item's bitmap and levels; 64 bits so that a full list cannot wrap.
    int64_t GetMemorySize() const;

    // The image from the items, the levels from the image; the levels' result.
    bool Rasterize();
    // The display level for scale redrawn quickly from the bitmaps alone (frames left out).
    void RenderLevel(double scale);
    int FindMaterialInBox(int px, int py) const;

    const CImageTile<CImage32, 128>& GetImage() const { return image; }
    CImageTile<CImage32, 128>& GetImage() { return image; }
    const CImageTileMip32& GetMip() const { return mip; }

    CObjectList<CMaterialObject> items;

private:
    CMaterialObject* NewItem(int index);
    void RasterizeBitmap(const CMaterialObject& item);
    void RasterizeFrame(const std::vector<TPoint2>& outline, const CMaterialItem& geometry);

    // The image at the overlay's size while there are items; 0 x 0 otherwise.
    bool SizeImage();

    CImageTile<CImage32, 128> image;
    CImageTileMip32 mip;
    int width = 0;
    int height = 0;
};

// Mip level for a display scale: 0 above 0.5, else the i with 0.5^(i+1) < s <= 0.5^i, at most
// 10; g receives 0.5^level. -1 for a scale that is not positive and finite.
int ChooseMaterialLevel(double s, double& g);

// Topmost item whose placed bitmap is not transparent at the point (its pixel in pixel); -1.
int FindMaterialAt(const CMangaLayerOverlay& overlay, int px, int py, uint32_t& pixel);

}  // namespace neet
