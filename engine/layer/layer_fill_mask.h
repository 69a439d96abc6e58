// Filling the current layer's image (1, 8, 32 or 64 bits) or its layer mask with a colour
// through an 8-bit coverage mask in document coordinates, recorded as one history step first.
#pragma once

#include <cstdint>
#include <string>

#include "base/geometry/rect.h"
#include "image/tiles/image_fwd.h"

namespace neet {

class CMangaEngine;

// Where a fill records its step: the target's old tiles over rect, taken before anything
// changes. layerIndex is the current layer's index (-1 with an empty layer list). A false
// return refuses the step; the fill then leaves everything as it was.
class CFillHistory {
public:
    virtual ~CFillHistory() = default;
    virtual bool PushRect1(const CImageTile<CImage1, 128>& image, const TRect& rect, int layerIndex,
                           const std::string& label) = 0;
    virtual bool PushRect8(const CImageTile<CImage8, 128>& image, const TRect& rect, int layerIndex,
                           const std::string& label) = 0;
    virtual bool PushRect32(const CImageTile<CImage32, 128>& image, const TRect& rect,
                            int layerIndex, const std::string& label) = 0;
    virtual bool PushRect64(const CImageTile<CImage64, 128>& image, const TRect& rect,
                            int layerIndex, const std::string& label) = 0;
    virtual bool PushRectMask(const CImageTile<CImage16, 128>& image, const TRect& rect,
                              int layerIndex, const std::string& label) = 0;
};

// (colour 0xAARRGGBB, coverage in document coordinates, document, history, step label) -> the
// dirty rectangle in the target's coordinates: the coverage's content bounds moved by minus the
// target's offset, clipped to the tile bounds of the current selection when it has content (a
// tile allocated or a non-zero fill; CMangaLayer::GetMaskFillRects). Colour 0 erases. Such a
// selection is cut out of the coverage (everything outside it becomes 0). The 8-bit layer paints
// ink 255 - average(colour), the layer mask that ink widened to 16 bits, the 1-bit layer sets
// bits where the coverage is at least 128 for colours of luma below 128 and clears them
// otherwise. The member must match the current layer's kind and edit target (the mask member
// the edited layer mask, the others the pixels). A null history records nothing.
//
// Nothing is written and the null rectangle comes back when the coverage or the document is
// null, the coverage is not the document's size, there is no current layer, the layer is not
// of the member's kind or edit target, the selection has content and is not the document's
// size, the offset moves the area outside the int range, or the history refuses the step. A
// coverage without content still records its (null) step and returns the null rectangle.
TRect FillLayerByMask1(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                       CFillHistory* undo, std::string label);
TRect FillLayerByMask8(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                       CFillHistory* undo, std::string label);
TRect FillLayerByMask32(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                        CFillHistory* undo, std::string label);
TRect FillLayerByMask64(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                        CFillHistory* undo, std::string label);
TRect FillLayerByMask16(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                        CFillHistory* undo, std::string label);

}  // namespace neet
