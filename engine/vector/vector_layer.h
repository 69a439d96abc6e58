// A vector layer's shapes (an object list with an id counter) and their rasterisation into a
// 32-bit tiled image in 128-row bands on the thread pool.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/object_list.h"
#include "engine/vector/shape_object.h"

namespace neet {

class CMangaEngine;

using CShapeList = CObjectList<CShapeObject>;

class CMangaLayerVector {
public:
    CMangaLayerVector() = default;
    CMangaLayerVector(const CMangaLayerVector&) = delete;
    CMangaLayerVector& operator=(const CMangaLayerVector&) = delete;

    // Deep copies of every shape, the flags, the current index and the id counter; the copies
    // belong to newOwner. False, the list left empty, when a shape cannot be had.
    bool CopyFrom(const CMangaLayerVector& other, CMangaEngine* newOwner);
    // The same, each copy keeping its source's owner.
    bool CopyFrom(const CMangaLayerVector& other);

    CShapeList& GetList() { return list; }
    const CShapeList& GetList() const { return list; }
    int GetCount() const { return list.GetCount(); }
    bool IsEmpty() const { return list.GetCount() == 0; }
    CShapeObject* GetItem(int i) const { return list.GetItem(i); }
    bool IsSelected(int i) const { return list.IsSelected(i); }

    // A new shape at the end, current and alone selected; the index goes through index.
    CShapeObject* AddObject(int* index) { return list.Append(index); }
    // A new shape at index (past the end: appended), current and alone selected.
    CShapeObject* InsertObject(int index) { return list.Insert(index); }
    bool RemoveAt(int index) { return list.RemoveAt(index); }

    int GetIdCounter() const { return idCounter; }
    void SetIdCounter(int value) { idCounter = value; }
    int NextId() { return ++idCounter; }
    int GetInsertIndex() const;
    // Over the selected point-list shapes: the mean of their integer centres and their number.
    int GetSelectionCenter(double& x, double& y) const;
    bool HasText() const;
    void Offset(int dx, int dy);
    // Selects exactly the listed indices that lie in the list, then restores the invariant.
    void ClearSelection(const std::vector<int>& indices);

private:
    bool CopyShapes(const CMangaLayerVector& other, CMangaEngine* newOwner, bool keepOwners);

    CShapeList list;
    int idCounter = 0;
};

// One 128-row band of a target: origin is -128 x the band index.
struct TVectorBand {
    CImageTile<CImage32, 128>* target = nullptr;
    const CShapeList* list = nullptr;
    int origin = 0;
    // What the document asks of panel frames while they are edited.
    bool panelGuides = false;
    int markedVertex = -1;
    // The job index that drew the band, for those checking how bands were dealt out.
    int job = -1;
    // False once a band image, a tile of it or a shape's drawing could not be had.
    bool ok = true;

    void Draw(int threadIndex);
};

// Runs every band with the requested thread count (0: automatic). With fewer threads than bands,
// band j goes to job j mod threads and each job draws its bands in order.
void RunVectorBands(std::vector<TVectorBand>& bands, int threads);

// Draws every visible shape of the list into target (not cleared first); selected shapes (with
// everyShape, all of them) move by (dx, dy) document pixels. Shapes are scaled from the document
// size to the target size. Every shape's geometry is built here first, on the calling thread.
// reserved has no effect. False when memory ran out somewhere: the target then holds part of the
// picture.
bool RasterizeVectorObjectsBands(CShapeList& list, int docWidth, int docHeight,
                                 CImageTile<CImage32, 128>& target, int reserved, int dx, int dy,
                                 int threads = 0, bool everyShape = false);
inline bool RasterizeVectorObjects(CShapeList& list, int docWidth, int docHeight,
                                   CImageTile<CImage32, 128>& target, int reserved) {
    return RasterizeVectorObjectsBands(list, docWidth, docHeight, target, reserved, 0, 0);
}

}  // namespace neet
