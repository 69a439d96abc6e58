// The canvas's sketch-site button menu: post the picture to the outside sketch-sharing site, or
// open the site's front page in the desktop's browser; and the busy spinner shown while the
// service client waits for replies.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QUrl>

#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "image/plain/image.h"
#include "net/service/service_endpoints.h"
#include "text/messages/general_text.h"
#include "ui/canvas/activity_indicators.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/online/online_pages.h"

namespace {

constexpr int kTextSketchPost = 34;
constexpr int kTextSketchSite = 35;

}  // namespace

void WidgetCanvas::showSketchMenu() {
    // Asked before the menu shows, so the token is usually there by the time the user picks.
    host().postToShare();
    if (!sketch) {
        sketch = new QMenu(this);
        const QIcon brand(QStringLiteral(":/images/sketch24.png"));
        QAction* post = new QAction(brand, uiTextGeneral(kTextSketchPost), sketch);
        QAction* site = new QAction(brand, uiTextGeneral(kTextSketchSite), sketch);
        connect(post, &QAction::triggered, this, &WidgetCanvas::onActKeshelSkrawlShare);
        connect(site, &QAction::triggered, this, &WidgetCanvas::onActKeshelSkrawlWeb);
        sketch->addAction(post);
        sketch->addAction(site);
    }
    sketch->actions().value(0)->setEnabled(true);
    sketch->popup(mapToGlobal(QPoint(int(lastMoveX), int(lastMoveY))));
}

void WidgetCanvas::onActKeshelSkrawlShare() {
    host().postToSketchService();
}

void WidgetCanvas::onActKeshelSkrawlWeb() {
    const QString site = neet::ServiceEndpoints().sketchHost;
    if (site.isEmpty()) return;
    // Through the program's one road to the browser, which opens https pages only.
    RefreshOnlinePages();
    OpenExternalUrl(QUrl(QStringLiteral("https://") + site + QLatin1Char('/'), QUrl::StrictMode));
}

namespace {

// Where the spinner sits in the view, in widget pixels.
constexpr int kBusyX = 8;
constexpr int kBusyY = 8;

}  // namespace

void WidgetCanvas::drawBusyIndicator(int64_t startMs) {
    neet::CMangaView* v = view();
    if (!v || !keshel) return;
    const neet::CMangaCanvasController* c = controller();
    if (keshel->IsToolBusy() || (c && c->Frame().busy)) return;
    // Square, a little larger than the sketch button; sized as the button's icon would be when
    // that could not be loaded, as the recording mark is.
    const int button = sketchImage.width > 1 ? sketchImage.width : neet::ScaleUI(32);
    const int side = int(1.3 * button);
    if (side <= 0) return;
    if ((busyImage.width != side || busyImage.height != side) && !busyImage.Resize(side, side))
        return;
    drawBusySpinner(busyImage, neet::GetTimeMs() - startMs);
    v->DrawSprite(kBusyX, kBusyY, busyImage);
    busyShown = true;
    update(QRect(kBusyX, kBusyY, side, side));
}

void WidgetCanvas::clearBusyIndicator() {
    if (!busyShown) return;
    busyShown = false;
    neet::CMangaView* v = view();
    if (!v || !busyImage.HasPixels()) return;
    // The last spinner frame stays on screen until the view under it is put back.
    v->Present(neet::TRect(kBusyX, kBusyY, busyImage.width, busyImage.height),
               neet::TViewUpdateOptions());
    update(QRect(kBusyX, kBusyY, busyImage.width, busyImage.height));
}
