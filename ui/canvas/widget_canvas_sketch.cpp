// The canvas's sketch-site button menu: post the picture to the outside sketch-sharing site, or
// open the site's front page in the desktop's browser.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QUrl>

#include "net/service/service_endpoints.h"
#include "text/messages/general_text.h"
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
