// The layer list's plain model: scroll state, the list image, icons and pointer state; it maps
// pointer positions to rows, zones and drop places and turns presses, moves and releases into
// layer commands. The widget (WidgetLayerList) owns it and draws the image it renders.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/qt/text_renderer.h"

class QPainter;
class QScrollBar;

namespace neet {
class CImageView;
class CMangaController;
class CMangaEngine;
class CMangaLayer;
class CMangaSettings;
}  // namespace neet

// The keys held at an event (read at that moment, not from the Qt event alone).
struct TLayerListKeys {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool space = false;
};

// What the widget carries out after an input call. kind: 3 open the layer's editor, 4 select the
// range from the current layer to layer, 5 toggle layer's selection, 6 select target's pixels
// (7 adds them), 8 layers were moved.
struct TLayerListAction {
    int kind = -1;
    int layer = -1;
    int target = -1;
    int targetIsMask = 0;
};

// Where a drag would land: type 0 above the hovered row, 1 on its centre, 2 low in it (beside),
// 3 at its bottom edge (below).
struct TLayerDropTarget {
    int position = -1;
    int index = -1;
    int type = -1;
    int32_t parentId = -1;
};

class LayerListView {
public:
    enum HitZone { kZoneNone = -1, kZoneEye = 0, kZoneFolder = 2, kZoneRow = 3, kZoneLeft = 4 };
    enum DropType { kDropTop = 0, kDropCenter = 1, kDropBottomAbove = 2, kDropBottomBelow = 3 };

    LayerListView();
    ~LayerListView();
    LayerListView(const LayerListView&) = delete;
    LayerListView& operator=(const LayerListView&) = delete;

    // --- Set-up ----------------------------------------------------------------------------------
    void attach(QScrollBar* bar, int y);
    void setLockIcon(const neet::CImage32& image) { setIcon(kIconLock, image); }
    void setDraftIcon(const neet::CImage32& image) { setIcon(kIconDraft, image); }
    void setClipIcon(const neet::CImage32& image);
    // n: 0 open, 1 closed.
    void setFolderIcon(const neet::CImage32& image, int n) {
        setIcon(n == 0 ? kIconFolderOpen : kIconFolderClosed, image);
    }
    void setGearIcon(const neet::CImage32& image) { setIcon(kIconGear, image); }
    void setPlusIcon(const neet::CImage32& image) { setIcon(kIconPlus, image); }
    void setMinusIcon(const neet::CImage32& image) { setIcon(kIconMinus, image); }
    // Kept for the widget; the link box is drawn as plain squares.
    void setLinkIcon(const neet::CImage32* image, int n) { linkIcons[n == 0 ? 0 : 1] = image; }
    // Remakes the scaled icon copies once per interface scale.
    void setScale(double value);
    // The list image's size and the scroll range from the document's visible rows.
    void resize(neet::CMangaController* controller, int width, int height);

    // --- Sizes (design pixels at the interface scale) -------------------------------------------
    static int rowHeight();
    static int iconSize();
    static int iconMargin();
    static int thumbSize();
    int indentOf(const neet::CMangaEngine* doc, int layer) const;
    int gearLeft() const;
    int gearTop() const;
    int selectToggleLeft() const;
    int selectToggleTop() const;
    int selectToggleWidth() const;

    // --- Position queries (a null controller has no rows) ----------------------------------------
    // The visible position under hoverY (count - 1 at the top); -1 off the rows. remainder gets
    // the pixel within the row.
    int layerIndexAt(neet::CMangaController* controller, int* remainder = nullptr) const;
    int layerIndexUnderCursor(neet::CMangaController* controller) const {
        return layerIndexAt(controller);
    }
    // The layer index shown at a visible position; below 0 gives 0, past the rows the count.
    int layerAtRow(neet::CMangaController* controller, int position) const;
    int hitZone(neet::CMangaController* controller) const;
    // The drop band of a pixel within a row (DropType).
    static int bandOf(int remainder);
    // The hovered position and band while a drag runs; position -1 when none.
    bool dropPosition(neet::CMangaController* controller, int& position, int& type) const;
    bool dropTarget(neet::CMangaController* controller, TLayerDropTarget& out) const;
    bool canDrop(neet::CMangaController* controller, int index, int dragged,
                 int32_t parentId) const;

    // --- Input (each returns refresh flags) ------------------------------------------------------
    // button 1 left, 2 right.
    unsigned mousePress(QPainter* painter, neet::CMangaController* controller, int x, int y,
                        int button, const TLayerListKeys& keys, TLayerListAction& action);
    unsigned mouseMove(neet::CMangaController* controller, int x, int y,
                       const TLayerListKeys& keys);
    unsigned mouseRelease(neet::CMangaController* controller, int x, int y,
                          TLayerListAction& action);
    void updateCtrlHover(neet::CMangaController* controller, const TLayerListKeys& keys);
    void clearCtrlHover() { ctrlMarkRow = -1; }

    // --- Rendering (layer_row_painter.cpp) -------------------------------------------------------
    // Renders the whole list into the list image and draws it at (0, 0) unless painter is null.
    void paintRows(QPainter* painter, neet::CMangaController* controller,
                   const TLayerListKeys& keys);

    // --- State the widget and the tests read
    // ------------------------------------------------------
    const neet::CImageView& image() const { return *listImage; }
    QScrollBar* scrollBar() const { return bar; }
    int scroll() const;
    bool isPressed() const { return pressed; }
    bool isHandScroll() const { return handScroll; }
    bool isDropAllowed() const { return dropAllowed; }
    int dragSource() const { return dragLayer; }
    int hoveredRow() const { return hoverRow; }
    int hoverXPos() const { return hoverX; }
    int hoverYPos() const { return hoverY; }
    int lastScrollValue() const { return lastScroll; }
    int ctrlMark() const { return ctrlMarkRow; }
    int ctrlMarkIsMask() const { return ctrlMarkOnMask; }
    const neet::TRect& link() const { return linkRect; }
    // How often the hovered folder's composite was rendered: once per folder and content state.
    int folderPreviewRenders() const { return previewRenders; }
    // The arguments of the last drop that moved layers.
    int lastInsertSrc = -1;
    int lastInsertDest = -1;
    int lastInsertDestType = -1;
    int lastInsertParent = -1;
    // Visibility changes record a "Layer Visible" step first (the settings' switch).
    bool recordVisibility = true;

private:
    enum Icon {
        kIconLock,
        kIconDraft,
        kIconClip,
        kIconClipInverted,
        kIconFolderOpen,
        kIconFolderClosed,
        kIconGear,
        kIconPlus,
        kIconMinus,
        kIconCount
    };
    struct TRowRecord;

    void setIcon(int which, const neet::CImage32& image);
    static void scaleIcon(neet::CImage32& destination, const neet::CImage32& source);
    // The layer indices of the rows, bottom to top (kept in rowIndices).
    const std::vector<int32_t>& panelRows(neet::CMangaController* controller) const;
    int countRows(neet::CMangaController* controller) const;
    void pressEye(neet::CMangaController* controller, int layer, const TLayerListKeys& keys,
                  unsigned& flags);
    void pressRow(neet::CMangaController* controller, int layer, int e, const TLayerListKeys& keys,
                  TLayerListAction& action, unsigned& flags, bool& addChild);
    int hoverKind(neet::CMangaController* controller, const TLayerListKeys& keys) const;
    void paintRow(neet::CImage32& row, neet::CMangaController* controller, const TRowRecord& r,
                  int kind, const TLayerListKeys& keys);
    void paintThumbnail(neet::CImage32& row, const neet::CMangaLayer& layer, int bx, bool hovered,
                        int kind);
    void paintMask(neet::CImage32& row, const neet::CMangaLayer& layer, int bx, int mo, bool marked,
                   bool shift);
    // The text through the cache of rendered strings, top-left at (x, y).
    void drawText(neet::CImage32& row, const neet::CTextRenderer& settings,
                  const std::wstring& text, int x, int y);
    void paintRightSide(neet::CImage32& row, neet::CMangaController* controller,
                        const TRowRecord& r, bool hovered);
    // The composite of the folder at index beside its icon; rendered again only when the folder,
    // its contents or the document size changed since the last render.
    void paintFolderPreview(neet::CImage32& row, neet::CMangaEngine& doc,
                            const neet::CMangaSettings* settings, int index, int bx);

    QScrollBar* bar = nullptr;
    int imageY = 0;
    int lastScroll = 0;
    neet::CTextRenderer textRenderer;
    neet::CTextRenderCache textCache;
    neet::CImage8 textCoverage;
    std::unique_ptr<neet::CImageView> listImage;
    std::unique_ptr<neet::CImage32> rowImage;
    bool pressed = false;
    int hoverX = -1;
    int hoverY = -1;
    int pressX = 0;
    int pressY = 0;
    bool dragArmed = false;
    int dragLayer = -1;
    bool handScroll = false;
    int pendingActivate = -1;
    int previewFolder = -1;
    neet::CImage32 previewImage;
    int32_t previewId = -1;
    uint64_t previewKey = 0;
    int previewRenders = 0;
    int hoverRow = -1;
    bool dropAllowed = false;
    int ctrlMarkRow = -1;
    int ctrlMarkOnMask = 0;
    bool visibilityDrag = false;
    std::vector<bool> visibilityAtPress;
    std::vector<bool> visibilityDone;
    neet::CImage32 sources[kIconCount];
    neet::CImage32 scaled[kIconCount];
    const neet::CImage32* linkIcons[2] = {nullptr, nullptr};
    neet::TRect layerThumbRect;
    neet::TRect maskThumbRect;
    neet::TRect linkRect;
    double appliedScale = 0.0;
    mutable std::vector<int32_t> rowIndices;
    mutable std::vector<uint8_t> rowShown;
};
