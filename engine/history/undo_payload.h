// History payloads that hold more than the pixels of one rectangle: one layer whole or under a
// rectangle (CMangaUndoLayer), and several layers or the whole document with its selection,
// layer selection and live ruler (CMangaUndoDocument).
//
// Captures report false when memory runs out (the payload is then cleared). Restores build
// what they need before they change the target, so a restore that cannot be had reports false
// and leaves the target as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "engine/document/layer_pixels_capture.h"
#include "engine/document/snap_state.h"
#include "engine/history/undo_tiles.h"

namespace neet {

class CDirtyTileGrid;
class CMangaEngine;
class CMangaLayer;
class CMangaLayerOverlay;
class CMangaLayerPen;

class CMangaUndoLayer {
public:
    CMangaUndoLayer();
    ~CMangaUndoLayer();
    CMangaUndoLayer(const CMangaUndoLayer&) = delete;
    CMangaUndoLayer& operator=(const CMangaUndoLayer&) = delete;

    void Clear();
    // The whole layer; the copy in `layer` belongs to document.
    bool Capture(const CMangaLayer* source, CMangaEngine* document);
    // The part of the layer under rect (document pixels); with withBackups also the backup
    // image of the kind when it holds anything. Text and pen layers keep their pixels too.
    bool CaptureRect(const CMangaLayer* source, CMangaEngine* document, const TRect& rect,
                     bool withBackups);
    // Writes a whole-layer payload into target (nothing, true, when `layer` is null).
    bool Restore(CMangaLayer* target, CMangaEngine* document) const;
    // Writes a rectangle payload into target (nothing, true, when `layer` is null).
    bool RestoreRect(CMangaLayer* target, CMangaEngine* document) const;
    int64_t GetMemorySize() const;

    std::unique_ptr<CMangaLayer> layer;
    int mode = 1;
    int width = 0;
    int height = 0;
    std::unique_ptr<CMangaUndoTiles64> tiles64;
    std::unique_ptr<CMangaUndoTiles32> tiles32;
    // 16-bit layers keep their pixels too, or undo would lose them.
    std::unique_ptr<CMangaUndoTiles16> tiles16;
    std::unique_ptr<CMangaUndoTiles8> tiles8;
    std::unique_ptr<CMangaUndoTiles1> tiles1;
    std::unique_ptr<CMangaUndoTiles64> backup64;
    std::unique_ptr<CMangaUndoTiles32> backup32;
    std::unique_ptr<CMangaUndoTiles16> backup16;
    std::unique_ptr<CMangaUndoTiles8> backup8;
    std::unique_ptr<CMangaUndoTiles1> backup1;
    std::unique_ptr<CMangaUndoTiles16> maskTiles;
    int32_t editTarget = 0;
    int maskWidth = 0;
    int maskHeight = 0;
    double maskOfsx = 0.0;
    double maskOfsy = 0.0;
    bool maskEnabled = false;
    std::unique_ptr<CMangaLayerOverlay> overlay;
    std::unique_ptr<CMangaLayerPen> pen;
    std::unique_ptr<CDirtyTileGrid> backupGrid;

private:
    // The end both captures share: the backup grid and the layer's size.
    bool CaptureGridAndSize(const CMangaLayer& source);
};

class CMangaUndoDocument : public CLayerPixelsCapture {
public:
    CMangaUndoDocument();
    ~CMangaUndoDocument() override;
    CMangaUndoDocument(const CMangaUndoDocument&) = delete;
    CMangaUndoDocument& operator=(const CMangaUndoDocument&) = delete;

    void Clear();
    // liveRuler (may be null) is kept with the document and put back by RestoreAll.
    bool CaptureAll(CMangaEngine* document, TProgressFunc progress,
                    const CMangaSnapState* liveRuler);
    bool CaptureLayers(CMangaEngine* document, const std::vector<int32_t>& indices,
                       bool withSelection);
    bool CaptureLayersRect(CMangaEngine* document, const std::vector<int32_t>& indices,
                           const TRect& rect, bool withBackups);
    bool CaptureSelection(CMangaEngine* document);
    bool RestoreAll(CMangaEngine* document, TProgressFunc progress,
                    CMangaSnapState* liveRuler) const;
    bool RestoreLayers(CMangaEngine* document, const std::vector<int32_t>& indices) const;
    bool RestoreLayersRect(CMangaEngine* document, const std::vector<int32_t>& indices,
                           bool rebuildBackupGrid) const;
    bool RestoreSelection(CMangaEngine* document) const;
    int64_t GetMemorySize() const;

    // A whole capture lends its 32-bit layers' pixels to the image resize that follows it.
    int CapturedLayerCount() const override { return int(layers.size()); }
    bool HoldsLayerPixels(int index, const CMangaLayer& layer) const override;
    bool RestoreLayerPixels(int index, CImageTile<CImage32, 128>& image) const override;

    std::unique_ptr<CMangaEngine> shell;
    std::vector<std::unique_ptr<CMangaUndoLayer>> layers;
    int mode = 1;
    int layerCount = 0;
    // The current layer index first (-1 without layers), then the other selected ones ascending.
    std::vector<int32_t> layerSelection;
    std::unique_ptr<CMangaUndoTiles8> selectionTiles;
    int selectionWidth = 0;
    int selectionHeight = 0;
    int32_t selectionState = 0;
    CMangaSnapState snapState;
    bool hasSnapState = false;
};

}  // namespace neet
