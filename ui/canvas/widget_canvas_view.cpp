// The canvas widget's picture: attaching the document UI, the layout of the view and its scroll
// bars, painting the view's changed rectangles with the brush outline on top, the size preview,
// the cursor table and cursor updates.
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <cmath>
#include <mutex>

#include "base/io/file.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/cursor.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "image/qt/image_load.h"
#include "image/qt/screen_image.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/guide_overlay.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/canvas/widget_canvas_internal.h"

namespace {

// The name is the image's base name; loadCursors adds the folder, the "_x2" of the doubled image
// and the extension. x and y are the hot spot, in pixels of the normal-size image.
struct TCursorFile {
    const char* name;
    int x;
    int y;
};

// The table's order is the member order of the cursors; the first four have mirrored images for
// the left hand.
const TCursorFile kCursorFiles[WidgetCanvas::kCursorCount] = {
    {"cursor_brush", 0, 0},         {"cursor_brush_str", 0, 0},
    {"cursor_eraser", 1, 1},        {"cursor_brush_dis", 0, 0},
    {"cursor_null", 0, 0},          {"cursor_bucket", 4, 23},
    {"cursor_cross", 8, 8},         {"cursor_grad", 0, 0},
    {"cursor_move", 11, 11},        {"cursor_moveselect", 11, 11},
    {"cursor_layer", 0, 8},         {"cursor_layer_plus", 0, 8},
    {"cursor_layer_minus", 0, 8},   {"cursor_rot", 11, 12},
    {"cursor_div", 0, 0},           {"cursor_select", 0, 0},
    {"cursor_select_plus", 0, 0},   {"cursor_select_minus", 0, 0},
    {"cursor_select_and", 0, 0},    {"cursor_sellipse", 6, 6},
    {"cursor_sellipse_plus", 6, 6}, {"cursor_sellipse_minus", 6, 6},
    {"cursor_sellipse_and", 6, 6},  {"cursor_spolygon", 0, 0},
    {"cursor_spolygon_plus", 0, 0}, {"cursor_spolygon_minus", 0, 0},
    {"cursor_spolygon_and", 0, 0},  {"cursor_srope", 5, 7},
    {"cursor_srope_plus", 5, 7},    {"cursor_srope_minus", 5, 7},
    {"cursor_srope_and", 5, 7},     {"cursor_select_move", 0, 0},
    {"cursor_wand", 6, 7},          {"cursor_wand_plus", 6, 7},
    {"cursor_wand_minus", 6, 7},    {"cursor_wand_and", 6, 7},
    {"cursor_spoit", 4, 26},        {"cursor_zoomin", 7, 7},
    {"cursor_zoomout", 7, 7},       {"cursor_material_move", 7, 7},
};

// Read with the same index as the first four rows of kCursorFiles, so both must keep the same
// order. Mirroring moves the hot spot across the image: the eraser's x goes from 1 to 12 while its
// y stays 1.
const TCursorFile kLeftHandCursors[4] = {
    {"inv_cursor_brush", 7, 0},
    {"inv_cursor_brush_str", 7, 0},
    {"inv_cursor_eraser", 12, 1},
    {"inv_cursor_brush_dis", 17, 0},
};

// Row numbers in kCursorFiles, kept in step by hand: a row inserted there shifts every number
// after it. Select, ellipse, polygon, rope and wand each take four rows in a row (plain, plus,
// minus, and) and layer takes three; only the first is named, and cursorForId adds the offset.
enum ECursorIndex {
    kIndexBrush = 0,
    kIndexBrushStr = 1,
    kIndexEraser = 2,
    kIndexBrushDis = 3,
    kIndexNull = 4,
    kIndexBucket = 5,
    kIndexCross = 6,
    kIndexGrad = 7,
    kIndexMove = 8,
    kIndexMoveSelect = 9,
    kIndexLayer = 10,
    kIndexRot = 13,
    kIndexDiv = 14,
    kIndexSelect = 15,
    kIndexEllipse = 19,
    kIndexPolygon = 23,
    kIndexRope = 27,
    kIndexSelectMove = 31,
    kIndexWand = 32,
    kIndexSpoit = 36,
    kIndexZoomIn = 37,
    kIndexZoomOut = 38,
};

// Packs a table row into a negative number, so that one int can carry either a Qt cursor shape
// (zero or more) or one of the loaded cursors. Row 0 becomes -1 and row 4 becomes -5; updateCursor
// turns it back with the same formula.
constexpr int Loaded(int index) {
    return -1 - index;
}

// The rectangle of the image, clipped to it, drawn at the same place.
void DrawImageRect(QPainter& painter, const neet::CImage32* image, const QRect& rect) {
    if (!image || !image->HasPixels()) return;
    const QRect r = rect.intersected(QRect(0, 0, image->width, image->height));
    if (r.isEmpty()) return;
    if (auto* screen = dynamic_cast<const neet::CImageViewWin32*>(image)) {
        const QImage* q = screen->Image();
        if (!q) return;
        // The screen is opaque: read as RGB32 it is copied without a per-pixel conversion.
        const QImage opaque(q->constBits(), q->width(), q->height(), q->bytesPerLine(),
                            QImage::Format_RGB32);
        painter.drawImage(r.topLeft(), opaque, r);
        return;
    }
    if (auto* qimage = dynamic_cast<const neet::CImageView*>(image)) {
        if (qimage->Image()) painter.drawImage(r.topLeft(), *qimage->Image(), r);
        return;
    }
    // The wrapper below takes the rows to follow each other at width * 4 bytes, so an image that
    // is not linear is left undrawn. QImage only borrows the pixels here, which is fine as it ends
    // with this call.
    if (!image->IsLinear()) return;
    const QImage wrap(reinterpret_cast<const uchar*>(image->PixelPtr(0, 0)), image->width,
                      image->height, image->width * 4, QImage::Format_ARGB32);
    painter.drawImage(r.topLeft(), wrap, r);
}

}  // namespace

// --- Attaching and layout ----------------------------------------------------------------------

void WidgetCanvas::updateMaterialButtons() {
    neet::CMangaView* v = view();
    if (!v) return;
    // The view keeps working with the bars themselves from here on, which is why the scroll slots
    // need not pass on a value.
    v->SetScrollBars(hLink.get(), vLink.get());
    static const wchar_t* const kMaterialImages[] = {
        L":/images/material_op_rot.png", L":/images/material_op_up.png",
        L":/images/material_op_down.png", L":/images/material_op_delete.png",
        L":/images/material_op_prop.png"};
    for (int i = 0; i < 5; ++i) {
        // A new image for each button; when a file fails to load, that button is not touched and
        // the loop goes on.
        neet::CImage32 image;
        if (neet::LoadImageFile(kMaterialImages[i], image))
            v->GetPainter()->SetMaterialButtonImage(i, image);
    }
    applyMonitorProfile();
}

void WidgetCanvas::applyMonitorProfile() {
    neet::CMangaEngine* e = engine();
    neet::CMangaICCProfiles* icc = e ? e->GetICCProfiles() : nullptr;
    if (!icc) return;
    const std::wstring path = neet::GetSharedPath();
    std::vector<uint8_t> bytes;
    // Without a path or a readable file no new profile is loaded, but the flag is still set and
    // the transforms are still reset. The reset comes last, after both the profile and the flag
    // are in place.
    if (!path.empty() && neet::ReadIccProfileFile(path, bytes))
        icc->LoadMonitorProfile(bytes.data(), int64_t(bytes.size()));
    icc->SetUseMonitorProfile(host().useMonitorProfile());
    icc->ResetTransforms();
}

// Places the scroll bars, gives the view the space they leave, positions the overlay buttons and
// then repaints everything. It gives up while the engine works or the canvas thread has pending
// work, and during a long operation it only marks the screen invalid, so callers cannot count on a
// new layout.
void WidgetCanvas::relayout() {
    neet::CMangaEngine* e = engine();
    neet::CMangaView* v = view();
    if (!e || !v || e->IsWorking()) return;
    if (host().isProcessing()) {
        v->InvalidateScreen();
        return;
    }
    if (thread->HasPending()) return;
    const int64_t t0 = neet::GetTimeMs();
    int w = width(), h = height();
    // During a transform the last laid out size is kept even if the widget has changed, unless the
    // host's size flag says otherwise. The order of the tests matters: the flag is asked for only
    // during a transform. A viewWidth of 0 means no layout has been stored yet.
    if (keshel->IsTransforming() && !host().takeSizeFlag() && viewWidth > 0) {
        w = viewWidth;
        h = viewHeight;
    } else {
        viewWidth = w;
        viewHeight = h;
    }
    // Thickness of both bars. For a widget of 800 x 600 and l = 16, the vertical bar stands at x =
    // 784 and is 584 high, the horizontal one lies at y = 584 over the full 800, and the view gets
    // 784 x 584.
    const int l = neet::ScaleUI(kScrollBarDesign);
    vBar->setGeometry(w - l, 0, l, std::max(0, h - l));
    hBar->setGeometry(0, h - l, w, l);
    // Held to at least one pixel each way, since a widget smaller than its bars would otherwise
    // give a zero or negative size. The scroll range is updated after the size is set.
    v->SetSize(std::max(1, w - l), std::max(1, h - l));
    v->UpdateScrollRange();

    // Overlay buttons along the top right, the indicator at the top left.
    const neet::CMangaSettings* settings = core->GetSettings();
    const double scale = neet::GetUIScale();
    const bool ruler = settings && settings->rulerShown;
    const int m = neet::ScaleUI(8);
    int y = m + (ruler ? neet::ScaleUI(20) : 0);
    std::vector<neet::CMangaViewButton>& buttons = v->GetPainter()->Buttons();
    // The buttons are known by position: 0 service, 1 sketch, 2 indicator. A list that is still
    // shorter is left alone.
    if (buttons.size() >= 3) {
        const int x = w - serviceImage.width - l - 8;
        buttons[0].rect = neet::TRect(x, y, serviceImage.width, serviceImage.height);
        buttons[0].visible = host().showServiceButton() && buttons[0].image.HasPixels();
        // Only a visible service button pushes the sketch button down; otherwise the sketch button
        // takes the top place. With y = 8, an image 40 high and m = 8, the sketch button lands at
        // y = 56.
        if (buttons[0].visible) y += serviceImage.height + m;
        buttons[1].rect = neet::TRect(x, y, sketchImage.width, sketchImage.height);
        buttons[1].visible = host().showSketchButton() && buttons[1].image.HasPixels();
        const int ix = ruler ? neet::ScaleUI(35) + int(4 * scale) : int(8 * scale);
        const int iy = ruler ? neet::ScaleUI(20) + int(4 * scale) : int(8 * scale);
        buttons[2].rect = neet::TRect(ix, iy, indicatorImage.width, indicatorImage.height);
    }
    onUpdate();
    // The time covers layout and painting together, because onUpdate paints before it returns.
    host().setFrameTime(neet::GetTimeMs() - t0);
    updateStatus();
}

void WidgetCanvas::resizeEvent(QResizeEvent*) {
    if (!isValid()) return;
    relayout();
    // A made-up move to the middle of the widget follows the new layout. It has to come after
    // relayout, which returns early once the thread has pending work.
    if (!thread->HasPending())
        thread->Submit(pointerEvent(neet::TPointerEvent::kMove, width() / 2, height() / 2,
                                    neet::TPenInput(0.0), 0, kKindLeft));
}

void WidgetCanvas::onScrollBarMoved(int) {
    scrollBarChanged();
}

// Only raises a flag; the view itself is moved by onScrollBarMoved.
void WidgetCanvas::onScrollBarReleased() {
    scrollPending = true;
}

void WidgetCanvas::onScrollAction(int action) {
    scrollPending = true;
    host().debugLog(QStringLiteral("onScrollAction: ") + QString::number(action));
}

void WidgetCanvas::scrollBarChanged() {
    neet::CMangaView* v = view();
    if (!v || thread->HasPending()) return;
    // The view must take over the bars' positions before UpdateAll, or the picture would be drawn
    // at the old place.
    v->OnScrollBarsMoved();
    host().debugLog(QStringLiteral("onUpdate()"));
    v->UpdateAll();
    repaintDirty();
    refresh(0x10);
}

// Renders the whole view and paints the result at once. With work pending in the canvas thread it
// does nothing, and the request is not remembered here.
void WidgetCanvas::onUpdate() {
    neet::CMangaView* v = view();
    if (!v || thread->HasPending()) return;
    host().debugLog(QStringLiteral("onUpdate()"));
    v->UpdateAll();
    repaintDirty();
}

void WidgetCanvas::onUpdateDirty() {
    neet::CMangaView* v = view();
    if (!v || thread->HasPending()) return;
    host().debugLog(QStringLiteral("onUpdateDirty()"));
    // Dropped before the update, so that UpdateAll cannot build the picture from cached content.
    v->InvalidateCache();
    onUpdate();
}

// --- Painting ----------------------------------------------------------------------------------

void WidgetCanvas::repaintDirty() {
    if (!keshel) return;
    // repaint() is needed rather than update(): it runs paintEvent before it returns, while
    // paintSource still points to the image handed in. A queued update would arrive after the
    // pointer is cleared and draw the view's screen image instead.
    keshel->Repaint([this](const neet::TRect& r, const neet::CImage32* source) {
        paintSource = source;
        if (isVisible() && attached) repaint(QRect(r.x, r.y, r.w, r.h));
        paintSource = nullptr;
    });
}

void WidgetCanvas::paintFrom(QPainter& painter, const neet::CImage32* source, const QRect& rect) {
    DrawImageRect(painter, source, rect);
}

void WidgetCanvas::paintEvent(QPaintEvent* event) {
    if (!attached || !isValid()) return;
    neet::CMangaView* v = view();
    QPainter painter(this);
    // A set paintSource means the call came through repaintDirty; otherwise the window system or a
    // queued update asked, and the view's own screen image is the source.
    if (paintSource) {
        host().debugStatus(5, QStringLiteral("App Paint"));
    } else {
        const QRect r = event->rect();
        host().debugStatus(4, QStringLiteral("OS Paint [%1,%2,%3,%4]")
                                  .arg(r.x())
                                  .arg(r.y())
                                  .arg(r.width())
                                  .arg(r.height()));
    }
    // The canvas thread presents into the screen images under this lock: a frame is painted
    // whole or not yet.
    std::unique_lock<std::mutex> screenLock(v->ScreenMutex());
    // While the engine works, the last screen image is drawn over the whole widget, without guides
    // or brush outline. The view's pending images are taken into a local list and discarded with
    // it.
    if (engine()->IsWorking()) {
        DrawImageRect(painter, v->GetScreenImage(), rect());
        screenLock.unlock();
        neet::CDirtyImageList dropped;
        v->TakePending(dropped);
        return;
    }
    paintFrom(painter, paintSource ? paintSource : v->GetScreenImage(), event->rect());
    // Guides and outline go straight onto the widget and never into the screen image, so the
    // canvas thread need not wait for them.
    screenLock.unlock();
    if (pointerInside || keshel->IsToolBusy()) PaintGuideOverlay(painter);
    // A centred preview is drawn wherever the pointer is and even with work pending, but for one
    // paint only: the flag is cleared here and showBrushSizePreview raises it again for the next
    // size.
    if (previewCentred || (!thread->HasPending() && brushOutlineVisible())) {
        drawBrushOutline(painter, previewCentred);
        previewCentred = false;
    }
}

// Painting, the hover preview and the hiding of the cursor in updateCursor all ask this one
// method, so that the cursor is not hidden while no outline stands in for it.
bool WidgetCanvas::brushOutlineVisible() {
    if (!isValid() || keshel->IsTransforming() || !moved) return false;
    neet::CMangaView* v = view();
    neet::CMangaCanvasController* c = controller();
    if (neet::FindHandle(v->GetPainter()->Buttons(), int(lastMoveX), int(lastMoveY))) return false;
    const neet::CMangaSettings* settings = core->GetSettings();
    bool visible = settings && settings->brushSizeShown;
    if (keshel->GetContactCount() > 1 || !c->CanDrawOnLayer()) visible = false;
    const neet::CMangaSnapState* snap = core->GetSnapState();
    if (snap && snap->editing) visible = false;
    if (!visible) return false;
    // These temporary modes hide the outline whatever tool is selected, so they are tested before
    // the tool.
    switch (c->GetTempMode()) {
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
        case 12:
            return false;
        default:
            break;
    }
    const neet::CMangaToolState* tools = core->GetToolState();
    if (!tools || !(tools->UsesBrushCursor() || tools->IsDotBrush())) return false;
    return pointerInside;
}

// Brush size times zoom, in screen pixels. The dot brush is truncated, while other brushes go
// through OddDiameter: a size of 10 at zoom 1 gives 10 for the dot brush and 11 for the others.
int WidgetCanvas::brushOutlineDiameter() const {
    const neet::CMangaView* v = view();
    neet::CBrushManager* options = core->GetBrushManager();
    const neet::CMangaToolState* tools = core->GetToolState();
    if (!v || !options) return 0;
    const double zoom = v->GetParam()->GetZoom();
    if (tools && tools->IsDotBrush()) return int(zoom * options->dotBrush.GetSize());
    return OddDiameter(zoom * options->GetCurrentBrush()->GetSize());
}

// Rounds and then lifts an even result to the next odd number, so that a circle has a middle
// pixel: 7.4 gives 7, 7.5 rounds to 8 and gives 9, and 0 gives 1. The cap at 1e9 keeps the
// conversion within int, and NaN or infinity gives 0, which draws no outline.
int WidgetCanvas::OddDiameter(double d) {
    if (!std::isfinite(d)) return 0;
    const double r = std::round(std::min(d, 1e9));
    int n = int(r);
    if (n % 2 == 0) ++n;
    return n;
}

void WidgetCanvas::drawBrushOutline(QPainter& painter, bool centred) {
    const neet::CMangaView* v = view();
    neet::CBrushManager* options = core->GetBrushManager();
    const neet::CMangaToolState* tools = core->GetToolState();
    if (!v || !options) return;
    const bool dot = tools && tools->IsDotBrush();
    int n = brushOutlineDiameter();
    int cx = int(lastMoveX), cy = int(lastMoveY);
    // The centred preview takes the size passed to showBrushSizePreview and the middle of the
    // view. The dot brush is left out and keeps its own size at the pointer.
    if (centred && !dot) {
        n = int(v->GetParam()->GetZoom() * previewSize);
        cx = v->GetWidth() / 2;
        cy = v->GetHeight() / 2;
    }
    painter.setBrush(Qt::NoBrush);
    const QColor colours[2] = {QColor(32, 32, 32, 255), QColor(255, 255, 255, 255)};
    for (int pass = 0; pass < 2; ++pass) {
        // The dark outline comes first and the white one lies a pixel further in on each side, so
        // one of the two stands out on light and dark pictures alike. With n = 1 only the dark
        // pass runs, with n = 0 neither.
        const int d = n - 2 * pass;
        if (d < 1) continue;
        painter.setPen(colours[pass]);
        if (dot) {
            const int x0 = cx + d / -2, y0 = cy + d / -2;
            painter.drawRect(QRect(x0, y0, d, d));
        } else {
            // For d = 11, e is 5 and the rectangle is 10 wide; the one-pixel pen adds the last
            // pixel, so the ring runs from cx - 5 to cx + 5 with the pointer's pixel in the
            // middle.
            const int e = d / 2;
            painter.drawEllipse(QRect(cx - e, cy - e, 2 * e, 2 * e));
        }
    }
}

// The size passed in counts only for the centred preview. At the pointer the current brush's size
// is used, so it must already be set by the time of the call.
void WidgetCanvas::showBrushSizePreview(double size, bool centred) {
    previewSize = size;
    previewCentred = centred;
    if (centred) {
        onUpdate();
        return;
    }
    neet::CMangaView* v = view();
    neet::CBrushManager* options = core->GetBrushManager();
    if (!v || !options) return;
    const int d = OddDiameter(v->GetParam()->GetZoom() * options->GetCurrentBrush()->GetSize());
    neet::TRect r(int(lastMoveX) - d / 2, int(lastMoveY) - d / 2, d, d);
    // The margin leaves room for the pen and for rounding: a diameter of 21 repaints a square of
    // 37.
    r.Inflate(8, 8);
    const QRect now(r.x, r.y, r.w, r.h);
    const QRect before(previewRect.x, previewRect.y, previewRect.w, previewRect.h);
    // The previous area is included, or a shrinking brush would leave its larger old ring on the
    // screen.
    update(now.united(before));
    previewRect = r;
}

// The test applies to a centred preview too: with no outline showing at the pointer, nothing is
// previewed.
void WidgetCanvas::showBrushSizePreviewIfHover(double size, bool centred) {
    if (brushOutlineVisible()) showBrushSizePreview(size, centred);
}

// --- Cursors -----------------------------------------------------------------------------------

void WidgetCanvas::loadCursors() {
    const double scale = neet::GetUIScale();
    // The doubled images serve from a scale of 2.0 up, and only then are the hot spots scaled. At
    // 2.0 the bucket's (4, 23) becomes (8, 46); at 1.5 it stays (4, 23) on the normal image.
    const bool twice = scale >= 2.0;
    const neet::CMangaSettings* settings = core->GetSettings();
    const bool rightHanded = !settings || settings->rightHanded;
    for (int i = 0; i < kCursorCount; ++i) {
        const TCursorFile& file = !rightHanded && i < 4 ? kLeftHandCursors[i] : kCursorFiles[i];
        const QPixmap pixmap(QStringLiteral(":/images_cursor/") + QLatin1String(file.name) +
                             (twice ? QStringLiteral("_x2") : QString()) + QStringLiteral(".png"));
        const int x = twice ? int(file.x * scale) : file.x;
        const int y = twice ? int(file.y * scale) : file.y;
        // Without its image the empty cursor stays invisible; the others show a cross, so that a
        // tool is never used blind.
        if (!pixmap.isNull())
            cursors[size_t(i)].reset(new QCursor(pixmap, x, y));
        else
            cursors[size_t(i)].reset(
                new QCursor(i == kIndexNull ? Qt::BlankCursor : Qt::CrossCursor));
    }
}

const QCursor* WidgetCanvas::cursorAt(int index) const {
    // Null for a row outside the table or one not loaded yet; updateCursor then leaves the
    // widget's cursor as it is.
    if (index < 0 || index >= kCursorCount) return nullptr;
    return cursors[size_t(index)].get();
}

// Gives a Qt shape as zero or more, or a table row packed by Loaded as a negative number. The
// handle matters only for id 56 and dragged only for 18 and 19; an id with no case of its own gets
// the arrow.
int WidgetCanvas::cursorForId(int id, int handle, bool dragged) {
    switch (id) {
        case 1:
            return Qt::ForbiddenCursor;
        case 3:
            return Loaded(kIndexNull);
        case 4:
            return Loaded(kIndexEraser);
        case 5:
        case 46:
            return Loaded(kIndexMove);
        case 6:
            return Loaded(kIndexRot);
        case 7:
            return Qt::IBeamCursor;
        case 8:
            return Loaded(kIndexDiv);
        case 9:
            return Loaded(kIndexBucket);
        case 10:
            return Loaded(kIndexSpoit);
        case 12:
            return Loaded(kIndexGrad);
        case 13:
            return Loaded(kIndexCross);
        case 14:
            return Loaded(kIndexBrush);
        case 15:
        case 16:
            return Loaded(kIndexBrushStr);
        case 17:
            return Loaded(kIndexBrushDis);
        case 18:
        case 19:
            return dragged ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
        case 20:
            return Loaded(kIndexZoomIn);
        case 21:
            return Loaded(kIndexZoomOut);
        case 22:
            return Loaded(kIndexSelect);
        case 23:
            return Loaded(kIndexSelectMove);
        case 24:
        case 25:
        case 26:
            // Counted from 23 because the plain selection is id 22 and 23 is the moving of one: id
            // 24 gives row 16, the plus variant, and 26 gives row 18.
            return Loaded(kIndexSelect + (id - 23));
        case 47:
            return Loaded(kIndexMoveSelect);
        case 50:
            return Qt::SizeAllCursor;
        case 54:
            return Qt::SizeHorCursor;
        case 55:
            return Qt::SizeVerCursor;
        case 56:
            // Handles four apart lie opposite each other on the box and share a cursor, such as 0
            // and 4 on one diagonal.
            switch (handle) {
                case 1:
                case 5:
                    return Qt::SizeVerCursor;
                case 3:
                case 7:
                    return Qt::SizeHorCursor;
                case 2:
                case 6:
                    return Qt::SizeBDiagCursor;
                case 0:
                case 4:
                    return Qt::SizeFDiagCursor;
                default:
                    return Qt::ArrowCursor;
            }
        case 57:  // an anchor would be added
            return Qt::CrossCursor;
        case 58:  // the anchor would be dropped
            return Qt::PointingHandCursor;
        case 59:
        case 60:
        case 61:
            return Loaded(kIndexLayer + (id - 59));
        default:
            break;
    }
    // Each run of four ids follows the table's order of plain, plus, minus, and: id 29 gives row
    // 32 + 2 = 34, the wand with the minus.
    if (id >= 27 && id <= 30) return Loaded(kIndexWand + (id - 27));
    if (id >= 31 && id <= 34) return Loaded(kIndexRope + (id - 31));
    if (id >= 35 && id <= 38) return Loaded(kIndexPolygon + (id - 35));
    if (id >= 39 && id <= 42) return Loaded(kIndexEllipse + (id - 39));
    return Qt::ArrowCursor;
}

namespace {

// Used for the debug log only; an id without a name here is shown as its bare number.
QString CursorName(int id) {
    QString s = QString::number(id);
    switch (id) {
        case 5:
            return s + " (Move)";
        case 13:
            return s + " (Cross)";
        case 14:
            return s + " (Brush)";
        case 18:
            return s + " (Hand)";
        case 22:
            return s + " (Select)";
        default:
            return s;
    }
}

}  // namespace

// The controller is used without a null check, so isValid() must hold; cursorChanged and
// updateCursor both test it first.
int WidgetCanvas::cursorHandleFor(int id) const {
    const neet::CMangaCanvasController* c = controller();
    // A shape's box handle under the Operation tool, else the transform's.
    if (id == neet::kCursorResizeHandle && c->operationHover.anchorHit)
        return c->operationHover.handle;
    return c->transformHover.handle;
}

bool WidgetCanvas::cursorChanged() const {
    if (!isValid() || thread->HasPending()) return false;
    neet::CMangaCanvasController* c = controller();
    const int id = neet::ChooseCursor(*c);
    // The id alone is not enough: it can stay the same while the pointer goes from a corner handle
    // to a side one, or while the open hand has to close.
    return id != cursorId || keshel->IsToolBusy() != cursorBusy ||
           cursorHandleFor(id) != cursorHandle;
}

void WidgetCanvas::updateCursor() {
    // While the thread works off a stroke the tool state belongs to it.
    if (!isValid() || thread->HasPending()) return;
    neet::CMangaCanvasController* c = controller();
    const int id = neet::ChooseCursor(*c);
    host().debugLog(QStringLiteral("updateCursorForce: ") + CursorName(cursorId) + " -> " +
                    CursorName(id));
    // These three are what cursorChanged compares with next time, so they are stored together on
    // each update.
    cursorId = id;
    cursorBusy = keshel->IsToolBusy();
    cursorHandle = cursorHandleFor(id);
    int shape = cursorForId(id, cursorHandle, cursorBusy);
    if ((id == 4 || id == 14 || id == 16) && host().hideBrushCursor() && brushOutlineVisible()) {
        // The outline replaces the cursor only while it is under 80% of the widget's width or
        // height; a larger ring may lie mostly out of sight. In a widget of 1000 x 600 a diameter
        // of 700 hides the cursor and one of 900 keeps it.
        const int n = brushOutlineDiameter();
        if (n < 0.8 * width() || n < 0.8 * height()) shape = Loaded(kIndexNull);
    }
    if (shape >= 0) {
        host().debugLog(QStringLiteral("setCursor (setShape): ") + QString::number(id));
        setCursor(QCursor(Qt::CursorShape(shape)));
    } else if (const QCursor* loaded = cursorAt(-1 - shape)) {
        setCursor(*loaded);
    }
}

void WidgetCanvas::updateCursorIfChanged() {
    if (cursorChanged()) updateCursor();
}

void WidgetCanvas::trackCursor() {
    cursorGlobal = QCursor::pos();
    cursorLocal = mapFromGlobal(cursorGlobal);
    // The strips under the scroll bars do not count as view, with the same thickness as in
    // relayout: at a width of 800 and l = 16 the last x inside is 783.
    const int l = neet::ScaleUI(kScrollBarDesign);
    const bool inside = cursorLocal.x() >= 0 && cursorLocal.x() < width() - l &&
                        cursorLocal.y() >= 0 && cursorLocal.y() < height() - l;
    // Done only on the step from inside to outside, so the tool's cursor does not stay on over the
    // scroll bars.
    if (cursorInView && !inside) setCursor(Qt::ArrowCursor);
    cursorInView = inside;
}
