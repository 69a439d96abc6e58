// The clipboard commands of a document: copy, cut and paste through the system clipboard, and the
// paste of the internal clipboard's layers. The system clipboard itself is reached through
// CSystemClipboard, which the canvas implements over Qt and tests implement in memory.
#pragma once

#include <cstdint>
#include <string>

#include "base/geometry/rect.h"
#include "image/plain/image.h"

namespace neet {

template <class T, int N>
class CImageTile;
class CMangaController;
class CMangaEngine;

// One image read from the system clipboard: depth -1 when nothing was read, else 32, 8 or 1, and
// only the image of that depth is filled. 8-bit and 1-bit images hold ink, as layers do.
struct TClipboardContent {
    int32_t depth = -1;
    CImage32 image32;
    CImage8 image8;
    CImage1 image1;
};

// The system clipboard as the commands see it. Each put is false, the clipboard unchanged, when
// no clipboard can be had or the image cannot be converted.
class CSystemClipboard {
public:
    virtual ~CSystemClipboard() = default;
    virtual bool PutImage32(const CImageTile<CImage32, 128>& image) = 0;
    virtual bool PutImage64(const CImageTile<CImage64, 128>& image) = 0;
    virtual bool PutImage8(const CImageTile<CImage8, 128>& image) = 0;
    virtual bool PutImage16(const CImageTile<CImage16, 128>& image) = 0;
    virtual bool PutImage1(const CImageTile<CImage1, 128>& image) = 0;
    // Fills content from the clipboard's image; false, depth -1, when there is none.
    virtual bool Read(TClipboardContent& content) = 0;
};

// Refresh flags the commands return.
constexpr int kCutRefresh = 289;
constexpr int kPasteRefresh = 2464;
constexpr int kPasteOwnRefresh = 0xAA0;

// Copy: the selected layers merged (several selected) or the active layer's edit target, cut to
// the selection's bounds and masked by it when something is selected, goes to the clipboard; the
// copy origin is recorded in the document's settings. Nothing is recorded in the history. False
// when nothing could be sent.
bool CopyToClipboard(CMangaController& controller, CSystemClipboard& clipboard);

// Copy Merged: the visible document as the window shows it, cut to the selection's bounds and
// masked by it when something is selected, goes to the clipboard; the copy origin is recorded as
// by Copy. Nothing is recorded in the history. False when nothing could be sent.
bool CopyMergedToClipboard(CMangaController& controller, CSystemClipboard& clipboard);

// Cut: the selected pixels of the active layer (the whole layer with wholeLayer) go to the
// clipboard and are erased, as one "Cut" step. kCutRefresh when a raster layer was cut, else 0
// (nothing selected and no wholeLayer, another kind of layer, a step that cannot be had).
int CutToClipboard(CMangaController& controller, CSystemClipboard& clipboard, bool wholeLayer);

// Paste of a clipboard image as a new layer of its depth above the active one at the copy
// origin, one step labelled "Paste (32bpp)", "Paste (8bpp)" or "Paste (1bpp)". kPasteRefresh
// when the content holds an image, else 0.
int PasteClipboardContent(CMangaController& controller, const TClipboardContent& content);
// Reads the system clipboard and pastes what it holds; 0 when it holds no image.
int PasteSystemClipboard(CMangaController& controller, CSystemClipboard& clipboard);
// One of the images (the others null) as a new layer with its top-left corner at (x, y); the
// layer grows to hold it. False, nothing recorded or changed, without an active raster-capable
// place, with a full layer list, a negative position or an image that cannot be laid out.
bool PasteAsLayer(CMangaController& controller, const CImage32* image32, const CImage8* image8,
                  const CImage1* image1, int x, int y, const std::string& label);

// The internal clipboard's layers (source, a document of its own) into the controller's
// document, moved by (bounds.x, bounds.y): one layer as a layer-add step above the current layer,
// several as one whole-document step, renumbered past the document's highest id with their
// folders kept, selected and placed above the layer that was current. kPasteOwnRefresh; nothing
// is recorded for an empty source or one that would not fit.
int PasteLayersFrom(CMangaController& controller, const CMangaEngine& source, const TRect& bounds);

}  // namespace neet
