/*
 * Shows one picture at a time by loading it as the document of a private canvas, and hands
 * pointer, wheel, zoom and turn requests to that canvas. The entries hold paths and views but no
 * pixels, so a switch means storing the old view, calling showImage with the new picture and
 * restoring its view. Painting then goes through render. With an invalid canvas, input is ignored
 * and the queries give zero, false or null.
 */
#include "ui/panels/reference/reference_view.h"

#include <QImage>
#include <cmath>

#include "base/system/startup_log.h"
#include "brush/model/stroke_input.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"

namespace {

// Press, move and release share this one contact, so the canvas's contact count tells whether a
// pan is under way.
constexpr int32_t kContactId = 0;

}  // namespace

ReferenceView::ReferenceView() {
    neet::DebugLogBegin("New Manager");
    core = std::make_unique<neet::CMangaManager>();
    // The presses sent later are plain left-button contacts; the hand tool chosen here is what
    // makes them pan.
    if (neet::CMangaToolState* tools = core->GetToolState()) tools->SetHand();
    if (neet::CMangaSettings* settings = core->GetSettings()) {
        settings->grid.SetGridShown(false);
        settings->grid.SetPixelGridShown(false);
        settings->rulerShown = false;
    }
    neet::DebugLogEnd();
    neet::DebugLogBegin("New Canvas");
    // The canvas gets a bare pointer to the core, so the core must exist before it and outlive it.
    keshel = std::make_unique<neet::KeshelCanvas>(core.get());
    neet::DebugLogEnd();
    // The document gets its first picture when one is shown: nothing of the engine's own
    // set-up runs while the window starts.
}

ReferenceView::~ReferenceView() {
    // The canvas gives its document slot back to the core: it goes first.
    keshel.reset();
    core.reset();
}

bool ReferenceView::isValid() const {
    return keshel && keshel->IsValid();
}

neet::CMangaView* ReferenceView::view() const {
    return keshel ? keshel->GetView() : nullptr;
}

// Sets no zoom, angle or scroll itself: callers follow it with fitToWindow or restoreViewInfo.
bool ReferenceView::showImage(const neet::CImage32& image) {
    if (!isValid()) return false;
    neet::CMangaEngine* engine = keshel->GetEngine();
    if (!engine->InitializeFromImage32(image)) return false;
    engine->checkerBG = false;
    // The cached view and the scroll range still belong to the previous picture.
    view()->InvalidateCache();
    view()->UpdateScrollRange();
    return true;
}

void ReferenceView::showPlaceholder() {
    neet::CImage32 grey;
    if (!grey.Resize(kPlaceholderSide, kPlaceholderSide)) return;
    neet::Fill(grey, kPlaceholderColor);
    showImage(grey);
    // showImage sets no angle, so a turn made on the previous picture would otherwise carry over
    // to the square.
    if (isValid()) view()->GetParam()->SetAngle(0.0);
    fitToWindow();
}

int ReferenceView::pictureWidth() const {
    return isValid() ? keshel->GetEngine()->GetWidth() : 0;
}

int ReferenceView::pictureHeight() const {
    return isValid() ? keshel->GetEngine()->GetHeight() : 0;
}

void ReferenceView::mousePress(int x, int y) {
    if (isValid()) keshel->OnPress(x, y, neet::TPenInput(), kContactId, neet::kButtonLeft);
}

bool ReferenceView::mouseMove(int x, int y) {
    if (!isValid()) return false;
    // Read before the move is passed on; the caller repaints only for a drag, while hover moves
    // still reach the canvas.
    const bool held = keshel->GetContactCount() > 0;
    keshel->OnMove(x, y, neet::TPenInput(), kContactId, neet::kButtonLeft);
    return held;
}

void ReferenceView::mouseRelease(int x, int y) {
    // A release can follow a press that never reached the canvas, such as a click that switched
    // pictures.
    if (isValid() && keshel->GetContactCount() > 0)
        keshel->OnRelease(x, y, neet::TPenInput(), kContactId, neet::kButtonLeft);
}

bool ReferenceView::isPanning() const {
    return isValid() && keshel->GetContactCount() > 0;
}

void ReferenceView::wheel(int delta, int x, int y) {
    if (isValid()) keshel->OnWheel(delta, x, y);
}

bool ReferenceView::pickColor(int x, int y, uint32_t& colour) const {
    if (!isValid()) return false;
    double dx = 0.0, dy = 0.0;
    view()->ScreenToDocument(x, y, dx, dy);
    // NaN would pass all four range comparisons below, and converting it to int is undefined.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    // Rounds down rather than towards zero: -0.3 becomes -1 and is refused, where a cast would
    // give column 0. The range is tested on doubles, so a huge value never reaches the int
    // conversion.
    const double fx = std::floor(dx), fy = std::floor(dy);
    neet::CMangaEngine* engine = keshel->GetEngine();
    if (fx < 0 || fy < 0 || fx >= engine->GetWidth() || fy >= engine->GetHeight()) return false;
    const uint32_t pixel = engine->GetCompositePixel(int(fx), int(fy));
    neet::TPixel32 white = neet::TPixel32::FromWord(0xffffffffu);
    neet::BlendLayerNormal32(white, neet::TPixel32::FromWord(pixel), 255);
    colour = white.ToWord();
    return true;
}

void ReferenceView::zoomIn() {
    if (isValid()) neet::ZoomIn(*view());
}

void ReferenceView::zoomOut() {
    if (isValid()) neet::ZoomOut(*view());
}

void ReferenceView::fitToWindow() {
    // The sizes are 0 for an invalid canvas, which covers that case too.
    if (pictureWidth() > 0 && pictureHeight() > 0 && neet::ZoomToFit(*view()))
        view()->UpdateScrollRange();
}

void ReferenceView::rotateBy(double radians) {
    // The sum is not wrapped to one turn here.
    if (isValid()) neet::SetRotation(*view(), view()->GetParam()->GetAngle() + radians);
}

void ReferenceView::clearRotation() {
    if (isValid()) neet::SetRotation(*view(), 0.0);
}

double ReferenceView::angle() const {
    return isValid() ? view()->GetParam()->GetAngle() : 0.0;
}

void ReferenceView::setFlipX(bool on) {
    if (isValid()) view()->GetParam()->SetFlipX(on);
}

bool ReferenceView::resize(int width, int height) {
    // A widget can briefly have no width or height; such sizes are refused before the canvas sees
    // them.
    return isValid() && width > 0 && height > 0 && keshel->Resize(width, height);
}

const QImage* ReferenceView::render() {
    if (!isValid()) return nullptr;
    keshel->UpdateView();
    // The returned image is borrowed from the view: callers must not delete it, and fetch it anew
    // for each paint.
    neet::CImageViewWin32* screen = view()->GetScreenImage();
    return screen ? screen->Image() : nullptr;
}

void ReferenceView::setBackground(uint32_t colour) {
    // Needs the core alone, so it works even when the canvas is invalid.
    if (neet::CMangaSettings* settings = core ? core->GetSettings() : nullptr)
        settings->referenceBackground = colour;
}

void ReferenceView::storeViewInfo() {
    // current is 0 even with no entries, so the range test also covers the empty list. The flip is
    // not stored: the panel sets it anew before each render.
    if (!isValid() || current < 0 || current >= int(entries.size())) return;
    const neet::CMangaViewParam* p = view()->GetParam();
    TReferenceEntry& e = entries[size_t(current)];
    e.scrollX = p->GetScrollX();
    e.scrollY = p->GetScrollY();
    e.zoom = p->GetZoom();
    e.angle = p->GetAngle();
}

void ReferenceView::restoreViewInfo() {
    if (!isValid() || current < 0 || current >= int(entries.size())) return;
    neet::CMangaViewParam* p = view()->GetParam();
    const TReferenceEntry& e = entries[size_t(current)];
    p->SetZoom(e.zoom);
    p->SetAngle(e.angle);
    p->SetScroll(e.scrollX, e.scrollY);
    // Comes last, when zoom, angle and scroll are all in place.
    view()->UpdateScrollRange();
}

// Changes the list alone; the removed picture stays in the document until the caller loads the new
// current one.
void ReferenceView::removeCurrent() {
    if (entries.empty()) {
        current = 0;
        return;
    }
    // With three entries, removing index 1 leaves current at 1, now the former third; removing
    // index 2 moves it back to 1.
    current = std::max(0, std::min(current, int(entries.size()) - 1));
    entries.erase(entries.begin() + current);
    if (entries.empty())
        current = 0;
    else if (current >= int(entries.size()))
        current = int(entries.size()) - 1;
}
