// The canvas's service button menu: clear the layer, the sharing service's entries, a picture of
// the workspace, and starting or ending the time-lapse recording of this canvas.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QUrl>

#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "text/language/ui_language.h"
#include "text/messages/general_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/online/gallery_post.h"
#include "ui/dialogs/online/online_dialogs.h"
#include "ui/dialogs/online/online_pages.h"

namespace {

// The menu's texts in the general table.
constexpr int kTextClear = 30;
constexpr int kTextShare = 31;
constexpr int kTextWeb = 32;
constexpr int kTextWork = 41;
constexpr int kTextLapseBegin = 42;
constexpr int kTextLapseEnd = 43;

// The product site; the page depends on the interface language.
const char* const kServiceSite = "https://brelvane.org";

// The values are positions among the menu's non-separator actions, so their order must follow the
// addAction calls in showServiceMenu. With separators skipped, the fourth action added is index 3,
// kWork. A new entry needs a value at the matching place before kEntryCount.
enum EServiceEntry { kClear, kShare, kWeb, kWork, kLapseBegin, kLapseEnd, kEntryCount };

}  // namespace

// Builds the menu on the first call and keeps it in service; later calls reuse it and only refresh
// which entries are enabled, so the entry texts stay as they were when it was built.
void WidgetCanvas::showServiceMenu() {
    if (!service) {
        // The widget is the menu's parent and the menu is the parent of its actions, so Qt deletes
        // them all along with the canvas.
        service = new QMenu(this);
        const QIcon brand(QStringLiteral(":/images/brelvane24.png"));
        QAction* clear = new QAction(uiTextGeneral(kTextClear), service);
        QAction* share = new QAction(brand, uiTextGeneral(kTextShare), service);
        QAction* web = new QAction(brand, uiTextGeneral(kTextWeb), service);
        QAction* work = new QAction(uiTextGeneral(kTextWork), service);
        QAction* begin = new QAction(uiTextGeneral(kTextLapseBegin), service);
        QAction* end = new QAction(uiTextGeneral(kTextLapseEnd), service);
        connect(clear, &QAction::triggered, this, &WidgetCanvas::onActKeshelClear);
        connect(share, &QAction::triggered, this, [] { RunGalleryShare(); });
        connect(web, &QAction::triggered, this, &WidgetCanvas::onActKeshelGetWeb);
        connect(work, &QAction::triggered, this, &WidgetCanvas::onActKeshelWork);
        connect(begin, &QAction::triggered, this, &WidgetCanvas::onActKeshelBeginLapse);
        connect(end, &QAction::triggered, this, &WidgetCanvas::onActKeshelEndLapse);
        service->addAction(clear);
        service->addSeparator();
        service->addAction(share);
        service->addAction(web);
        service->addSeparator();
        service->addAction(work);
        service->addSeparator();
        service->addAction(begin);
        service->addAction(end);
    }
    QList<QAction*> entries;
    // Separators are actions too; left in, they would shift every index after kClear.
    for (QAction* a : service->actions())
        if (!a->isSeparator()) entries << a;
    // Guards the indexing below: without exactly six entries the enum would no longer match the
    // list, and no menu is shown.
    if (entries.size() != kEntryCount) return;
    const neet::CMangaEngine* e = engine();
    const neet::CMangaLayer* layer = e ? e->GetLayers()->GetCurrentItem() : nullptr;
    // Only a raster layer with pixels (or a filled tile) has anything to clear.
    entries[kClear]->setEnabled(layer && !layer->IsPen() && layer->HasContent());
    // Runs before the two checks that decide whether the share entry is enabled.
    RefreshOnlinePages();
    entries[kShare]->setEnabled(WebPagesAvailable() && OnlineServiceSet());
    // The recording flag enables exactly one of the two time-lapse entries.
    entries[kLapseBegin]->setEnabled(!recording);
    entries[kLapseEnd]->setEnabled(recording);
    // Opens at the last recorded pointer position, converted from widget to screen coordinates.
    // popup returns at once; the chosen action arrives later through its triggered signal.
    service->popup(mapToGlobal(QPoint(int(lastMoveX), int(lastMoveY))));
}

void WidgetCanvas::onActKeshelClear() {
    host().clearLayer();
}

void WidgetCanvas::onActKeshelGetWeb() {
    const bool japanese = UILanguage::instance()->languageId() == kLangJapanese;
    // Japanese opens /get/ on the site; every other interface language opens /en/get/.
    QDesktopServices::openUrl(
        QUrl(QString::fromLatin1(kServiceSite) + (japanese ? "/get/" : "/en/get/")));
}

void WidgetCanvas::onActKeshelWork() {
    saveWorkspaceImage();
}

// Asks for the path first; an empty answer ends the call before anything is grabbed.
void WidgetCanvas::saveWorkspaceImage() {
    QString format;
    const QString answer = askDatedSavePath(QStringLiteral("PNG (*.png)"), &format);
    if (answer.isEmpty()) return;
    const QString path = QDir::toNativeSeparators(answer);
    neet::CWaitCursorScope wait;
    // window() is the top-level widget holding this canvas, so the picture takes in the panels
    // around it as well.
    QWidget* top = window();
    const QPixmap picture = top->grab();
    // With no format argument, Qt picks the image format from the path's suffix.
    if (!picture.save(path)) host().debugLog(QStringLiteral("Workspace image not saved: ") + path);
}
