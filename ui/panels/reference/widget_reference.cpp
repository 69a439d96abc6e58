/*
 * Builds the reference dock: a tool bar and a picture view that hold pointers to each other. Tool
 * bar slots call the view and then refresh which actions are enabled. Pictures from the file
 * dialog, the clipboard and drops meet in addImage, which has loadImage put a PNG copy in the
 * reference folder and list that copy instead of the source. Loads that show a listed file, and
 * removals, rewrite the list file, which is read back on the first show. Painting takes the
 * rendered picture from the private canvas and draws the switching squares over it.
 */
#include "ui/panels/reference/widget_reference.h"

#include <QAction>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "base/io/folder.h"
#include "base/io/settings_file.h"
#include "base/system/clock.h"
#include "base/system/startup_log.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "text/messages/general_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/reference/reference_files.h"

namespace {

// 15 degrees, so 24 steps make a full turn.
constexpr double kTurnStep = M_PI / 12.0;
constexpr uint32_t kSquareFrame = 0xff000000u;
constexpr uint32_t kSquareInside = 0xffffffffu;
constexpr uint32_t kSquareCurrent = 0xff404040u;

enum : int {
    kTextImportFile = 2400,
    kTextImportClipboard = 2401,
};

// The application's own settings, not those of the view's private core, which come from
// ref.manager(). May be null, so callers test it.
const neet::CMangaSettings* mainSettings() {
    return neet::CMangaManager::Instance().GetSettings();
}

uint32_t workAreaColor() {
    const neet::CMangaSettings* settings = mainSettings();
    // The fixed grey gives painting a colour even when there are no settings.
    return settings ? settings->referenceBackground : 0xff707070u;
}

}  // namespace

// --- Tool bar ------------------------------------------------------------------------------------

WidgetReferencePanel::WidgetReferencePanel(QWidget* parent) : QWidget(parent) {
    bar = new QToolBar(this);
    const int icon = neet::ScaleUI(20);
    bar->setIconSize(QSize(icon, icon));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    const auto make = [this](const char* name, void (WidgetReferencePanel::*slot)()) {
        QAction* a = UIHub::createAction(QString::fromLatin1(name), QString(), this, true);
        // A null slot leaves triggered unconnected; the eyedropper uses this, as it acts through
        // its checked state.
        if (slot) connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        return a;
    };
    actAdd = make(":/images/icon_file", &WidgetReferencePanel::onAdd);
    actRandom = make(":/images/ref_random", &WidgetReferencePanel::onAddRandom);
    actRandom->setVisible(false);
    actRemove = make(":/images/icon_trash", &WidgetReferencePanel::onRemove);
    bar->addSeparator();
    actZoomIn = make(":/images/icon_zoomin", &WidgetReferencePanel::onZoomIn);
    actZoomOut = make(":/images/icon_zoomout", &WidgetReferencePanel::onZoomOut);
    actFit = make(":/images/icon_zoomfit", &WidgetReferencePanel::onZoomInit);
    bar->addSeparator();
    actEyedropper = make(":/images/tool_eyedropper", nullptr);
    actEyedropper->setCheckable(true);
    connect(actEyedropper, &QAction::toggled, this, [this] {
        // The view is handed over after construction, so main may still be null here.
        if (main) main->updateCursor();
    });
    bar->addSeparator();
    actLeft = make(":/images/icon_rotate_left", &WidgetReferencePanel::onLeft);
    actNorot = make(":/images/icon_reset", &WidgetReferencePanel::onNorot);
    actRight = make(":/images/icon_rotate_right", &WidgetReferencePanel::onRight);
    bar->addSeparator();
    actFlip = make(":/images/icon_inversion", &WidgetReferencePanel::onFlip);
    // The checked state is the only record of the panel's own flip; shownFlipped reads it at each
    // paint.
    actFlip->setCheckable(true);

    actPopFile = new QAction(uiTextGeneral(kTextImportFile), this);
    connect(actPopFile, &QAction::triggered, this, &WidgetReferencePanel::onPopFile);
    actPopClipboard = new QAction(uiTextGeneral(kTextImportClipboard), this);
    connect(actPopClipboard, &QAction::triggered, this, &WidgetReferencePanel::onPopClipboard);

    // Matches what canDo answers for an empty list. Adding stays enabled, as it is the way to get
    // a first picture.
    for (QAction* a : {actRemove, actZoomIn, actZoomOut, actFit, actEyedropper, actLeft, actNorot,
                       actRight, actFlip})
        a->setEnabled(false);
}

// Asks the view about each action in turn, so the rules stay in canDo. setView must have been
// called before.
void WidgetReferencePanel::updateButtons() {
    const std::pair<QAction*, int> rows[] = {
        {actAdd, WidgetReferenceMain::kAdd},
        {actRemove, WidgetReferenceMain::kRemove},
        {actZoomIn, WidgetReferenceMain::kZoomIn},
        {actZoomOut, WidgetReferenceMain::kZoomOut},
        {actFit, WidgetReferenceMain::kFit},
        {actEyedropper, WidgetReferenceMain::kEyedropper},
        {actLeft, WidgetReferenceMain::kLeft},
        {actNorot, WidgetReferenceMain::kNorot},
        {actRight, WidgetReferenceMain::kRight},
        {actFlip, WidgetReferenceMain::kFlip},
    };
    for (const auto& row : rows) row.first->setEnabled(main->canDo(row.second));
}

void WidgetReferencePanel::prepareAddMenu() {
    // Tested each time the menu opens, since other programs change the clipboard.
    actPopClipboard->setEnabled(neet::CMangaClipboard::HasImage());
}

void WidgetReferencePanel::onAdd() {
    prepareAddMenu();
    QMenu menu(this);
    // The menu does not take ownership: the actions belong to the panel and outlast this local
    // menu.
    menu.addAction(actPopFile);
    menu.addAction(actPopClipboard);
    menu.exec(QCursor::pos());
}

void WidgetReferencePanel::onAddRandom() {
    updateButtons();
}

void WidgetReferencePanel::onRemove() {
    main->removeImage();
    updateButtons();
}

void WidgetReferencePanel::onZoomIn() {
    main->zoomIn();
    updateButtons();
}

void WidgetReferencePanel::onZoomOut() {
    main->zoomOut();
    updateButtons();
}

void WidgetReferencePanel::onZoomInit() {
    main->fit();
    updateButtons();
}

void WidgetReferencePanel::onLeft() {
    main->rotateLeft();
    // A turn changes whether the rotation reset applies, because canDo wants a non-zero angle for
    // it.
    updateButtons();
}

void WidgetReferencePanel::onNorot() {
    main->clearRotation();
    updateButtons();
}

void WidgetReferencePanel::onRight() {
    main->rotateRight();
    updateButtons();
}

void WidgetReferencePanel::onFlip() {
    // The action has already changed its checked state when this runs, so a repaint is enough to
    // show the flip.
    main->flipChanged();
    updateButtons();
}

void WidgetReferencePanel::onPopFile() {
    main->importFile();
    updateButtons();
}

void WidgetReferencePanel::onPopClipboard() {
    main->importClipboard();
    updateButtons();
}

// --- View ----------------------------------------------------------------------------------------

WidgetReferenceMain::WidgetReferenceMain(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves would arrive only while a button is down, and the cursor could not
    // change over the squares.
    setMouseTracking(true);
    setAcceptDrops(true);
    const QPixmap spoit(QStringLiteral(":/images_cursor/cursor_spoit.png"));
    // The hot spot is at 4, 26 in the picture; a cross stands in when the picture cannot be
    // loaded.
    spoitCursor = spoit.isNull() ? QCursor(Qt::CrossCursor) : QCursor(spoit, 4, 26);
    // These two clocks serve to name the copies. The settling time after the list load is taken
    // from GetTimeMs directly, so setClock does not affect it.
    clockSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
    clockMilliseconds = [] { return neet::GetTimeMs(); };
}

WidgetReferenceMain::~WidgetReferenceMain() = default;

// The reference folder must end with "/", because copy names are made by appending to it.
void WidgetReferenceMain::setFolders(const QString& referenceFolder, const QString& dataFolder) {
    refFolder = referenceFolder;
    dataRoot = dataFolder;
}

void WidgetReferenceMain::setClock(std::function<int64_t()> seconds,
                                   std::function<int64_t()> milliseconds) {
    // Both must be callable: invoking an empty std::function throws when a copy is named.
    clockSeconds = std::move(seconds);
    clockMilliseconds = std::move(milliseconds);
}

bool WidgetReferenceMain::eyedropperOn() const {
    return panel && panel->eyedropperAction()->isChecked();
}

// Called directly, the box runs its own event loop and the caller goes on once it is closed.
// During the first show the call returns at once and the box follows later; with this object as
// the timer's context, it is dropped if the view is destroyed first.
void WidgetReferenceMain::warn(const QString& text) {
    if (!inShowEvent) {
        QMessageBox::warning(this, QString(), text);
        return;
    }
    // Qt is still walking the window's children to show them: a box's event loop here lets
    // other widgets be made or deleted under that walk. The box comes once the showing is done.
    QTimer::singleShot(0, this, [this, text] { QMessageBox::warning(this, QString(), text); });
}

void WidgetReferenceMain::storeViewInfo() {
    ref.storeViewInfo();
    // current is 0 with an empty list too, where there is no entry to read.
    if (ref.current < pictureCount())
        emit debugLine(QStringLiteral("storeViewInfo: index %1 zoom %2")
                           .arg(ref.current)
                           .arg(entry(ref.current).zoom, 0, 'g', 6));
}

void WidgetReferenceMain::restoreViewInfo() {
    ref.restoreViewInfo();
    if (ref.current < pictureCount())
        emit debugLine(QStringLiteral("restoreViewInfo: index %1 zoom %2")
                           .arg(ref.current)
                           .arg(entry(ref.current).zoom, 0, 'g', 6));
}

// Adds a picture as the last entry, makes it current and fits it to the window. On failure the
// list is unchanged, and the buttons and cursor are refreshed if a load was tried.
bool WidgetReferenceMain::addImage(const QString& path) {
    if (pictureCount() >= kReferenceMaxPictures) return false;
    // A path that is gone adds nothing and leaves the current picture as it was.
    if (!QFileInfo::exists(path)) {
        emit debugLine(QStringLiteral("Reference Image Not Found"));
        return false;
    }
    // Must come before the load, which moves current to the new entry; that is also why loadImage
    // is told not to store.
    if (pictureCount() > 0) storeViewInfo();
    const int before = pictureCount();
    loadImage(path, true, true, false, 0);
    // The count decides, not the return value: loadImage also returns true when the file vanished
    // after the test above and the placeholder was shown.
    if (pictureCount() == before) {
        update();
        if (panel) panel->updateButtons();
        updateCursor();
        return false;
    }
    ref.fitToWindow();
    // Fitted once: coming back to it later keeps the view it was left with.
    ref.entries.back().fitted = true;
    update();
    // Replaces the new entry's default view, zoom 1 and scroll 0, with the fitted one.
    storeViewInfo();
    if (panel) panel->updateButtons();
    updateCursor();
    return true;
}

// A path that fails is passed over and the rest are still tried. With six pictures listed and four
// good paths, two are added and the loop stops at the limit.
int WidgetReferenceMain::addImages(const QStringList& paths) {
    int added = 0;
    for (const QString& path : paths) {
        if (pictureCount() >= kReferenceMaxPictures) break;
        if (addImage(path)) ++added;
    }
    return added;
}

// Shows the file, then either appends an entry for it (isNew) or makes the entry at index current.
// A missing file still returns true, with the placeholder shown; false means it could not be read,
// copied or shown. A caller switching away from a picture sets storeFirst, so its view is saved
// while current still names it.
bool WidgetReferenceMain::loadImage(const QString& path, bool isNew, bool copyToFolder,
                                    bool storeFirst, int index) {
    if (storeFirst) storeViewInfo();
    if (!QFileInfo::exists(path)) {
        emit debugLine(QStringLiteral("Reference Image Not Found"));
        // The entry stays listed, so the picture comes back if its file does. Its fitted mark is
        // not changed and the list is not rewritten.
        ref.showPlaceholder();
        if (!isNew && index >= 0 && index < pictureCount()) ref.current = index;
        update();
        return true;
    }
    std::unique_ptr<neet::CImage32> image;
    QSize original;
    bool loaded = false;
    bool copyFailed = false;
    QString listed = path;
    {
        // The wait cursor covers reading, copying and showing, and ends before any message box
        // opens.
        neet::CWaitCursorScope wait;
        loaded = readReferencePicture(path, image, &original) == EReferenceRead::kOk;
        // The sizes differ only after a reduction: with the 2048 limit, 4096 by 1024 becomes 2048
        // by 512.
        if (loaded && (original.width() != image->width || original.height() != image->height)) {
            emit debugLine(
                QStringLiteral("Shrink src: %1 * %2").arg(original.width()).arg(original.height()));
            emit debugLine(
                QStringLiteral("Shrink dest: %1 * %2").arg(image->width).arg(image->height));
        }
        // The copy is made from the decoded, reduced picture, so a JPEG or MDP source is also kept
        // as PNG, and the entry no longer depends on the source file.
        if (loaded && copyToFolder) {
            QImage copy(image->width, image->height, QImage::Format_ARGB32);
            neet::CopyToQImage(*image, copy, 0);
            // Seconds 1000 and milliseconds 5250 give "1000_250.png", or "1000_250_2.png" when
            // that name is taken.
            listed = referenceCopyName(refFolder, clockSeconds(), clockMilliseconds());
            copyFailed = copy.isNull() || !writeReferenceCopy(listed, copy);
        }
        // Shown only after the copy is written, so a failed copy leaves the previous picture on
        // view.
        if (loaded && !copyFailed) loaded = ref.showImage(*image);
    }
    if (copyFailed) {
        // Shown now but gone at the next start: the user hears of it and nothing is listed.
        emit debugLine(QStringLiteral("Ref Copy Failed: ") + listed);
        warn(QStringLiteral("The picture could not be copied.\n\n") + listed);
        return false;
    }
    if (loaded) {
        const bool mdp =
            QFileInfo(path).suffix().compare(QLatin1String("mdp"), Qt::CaseInsensitive) == 0;
        emit debugLine(mdp ? QStringLiteral("Ref Import MDP") : QStringLiteral("Ref Import Qt"));
    }
    if (!loaded) {
        warn(QStringLiteral("Open failed"));
        // A new picture has no entry yet. A listed one is made current so that removeImage drops
        // the right entry.
        if (!isNew && index >= 0 && index < pictureCount()) {
            ref.current = index;
            // removeImage loads the following entry in turn, so a run of unreadable files is
            // dropped one by one. This ends because each round shortens the list.
            removeImage();
        }
        return false;
    }
    if (isNew) {
        // Keeps the default view and fitted = false; addImage does the fitting once this returns.
        TReferenceEntry added;
        added.path = listed;
        ref.entries.push_back(added);
        ref.current = pictureCount() - 1;
    } else if (index >= 0 && index < pictureCount()) {
        ref.current = index;
        restoreViewInfo();
        TReferenceEntry& shown = ref.entries[size_t(index)];
        // Entries read from the list file carry a path alone, so their first showing is fitted;
        // later ones keep the restored view.
        if (!shown.fitted) {
            ref.fitToWindow();
            shown.fitted = true;
        }
    }
    saveList();
    update();
    return true;
}

// Drops the current entry, deletes its file if it is one of the panel's copies, and shows the
// entry that takes its place. When none is left the old picture stays in the private document, but
// paintEvent no longer draws it.
void WidgetReferenceMain::removeImage() {
    if (ref.entries.empty()) return;
    ref.current = std::max(0, std::min(ref.current, pictureCount() - 1));
    const QString path = entry(ref.current).path;
    // A listed file that lies anywhere else is the user's own and stays on disk.
    if (isReferenceCopy(path, refFolder)) QFile::remove(path);
    ref.removeCurrent();
    saveList();
    if (panel) panel->updateButtons();
    if (!ref.entries.empty()) {
        const int index = ref.current;
        // A copy, not a reference: loadImage can call removeImage again and erase the entry this
        // path came from, and the path is still used afterwards.
        const QString next = entry(index).path;
        // Nothing is stored first: current already names the neighbour, and the removed picture's
        // view would overwrite the neighbour's own.
        loadImage(next, false, false, false, index);
        emit debugLine(QStringLiteral("%1 : %2").arg(index).arg(next));
    }
    if (panel) panel->updateButtons();
    updateCursor();
    update();
}

void WidgetReferenceMain::importFile() {
    const QString filter = QStringLiteral(
        "All (*.png *.jpg *.jpeg *.bmp *.gif *.mdp);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
        "BMP (*.bmp);;GIF (*.gif);;MDP (*.mdp)");
    const QString path = getOpenFileNameWrap(
        this, QString(), QString::fromStdWString(neet::GetDesktopFolder()), filter);
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty()) addImage(path);
}

// Turns the clipboard picture into a file so that it takes the same way in as any other. addImage
// then makes a separate copy in the reference folder, so this file can be overwritten by the next
// import. Without a usable picture nothing happens.
void WidgetReferenceMain::importClipboard() {
    QString file;
    {
        neet::CWaitCursorScope wait;
        neet::CImage32 image;
        if (!neet::LoadImage32FromClipboard(image) || image.width <= 0 || image.height <= 0) return;
        QImage copy(image.width, image.height, QImage::Format_ARGB32);
        if (copy.isNull()) return;
        neet::CopyToQImage(image, copy, 0);
        if (!copy.save(clipboardFile(), "PNG")) return;
        file = clipboardFile();
    }
    addImage(file);
}

void WidgetReferenceMain::saveList() {
    QStringList paths;
    for (const TReferenceEntry& e : ref.entries) paths << e.path;
    // A failed write goes to the debug line without a message box; the pictures stay in the panel
    // for this run.
    if (!writeReferenceList(listFile(), paths))
        emit debugLine(QStringLiteral("Ref List Not Saved: ") + listFile());
}

void WidgetReferenceMain::loadList() {
    // Cleared first, so that the list is read once and later shows do not add its entries again.
    firstShowPending = false;
    // Starts the period in which resizeEvent refits the picture.
    listLoadTime = neet::GetTimeMs();
    if (QFileInfo::exists(listFile())) {
        std::unique_ptr<QSettings> settings = neet::NewIniSettings(listFile().toStdWString());
        if (settings) {
            for (const QString& path : readReferenceList(*settings)) {
                // No picture is read here; apart from the first entry, each file is opened when
                // its square is clicked.
                TReferenceEntry e;
                e.path = path;
                ref.entries.push_back(e);
                emit debugLine(QStringLiteral("Ref Added: ") + path);
            }
        }
    }
    // Storing first writes the canvas's starting view into entry 0, which does not matter: the
    // entry is not marked as fitted, so its first showing is fitted anyway.
    if (!ref.entries.empty()) loadImage(entry(0).path, false, false, true, 0);
}

bool WidgetReferenceMain::canDo(int kind) const {
    const bool any = pictureCount() > 0;
    switch (kind) {
        case kAdd:
            return pictureCount() < kReferenceMaxPictures;
        case kNorot:
            // An exact comparison: any remainder left by turning back and forth still counts as
            // turned, and clearRotation sets exactly 0.
            return any && ref.angle() != 0.0;
        case kRemove:
        case kZoomIn:
        case kZoomOut:
        case kFit:
        case kEyedropper:
        case kLeft:
        case kRight:
        case kFlip:
            return any;
        default:
            return false;
    }
}

void WidgetReferenceMain::zoomIn() {
    ref.zoomIn();
    update();
}

void WidgetReferenceMain::zoomOut() {
    ref.zoomOut();
    update();
}

void WidgetReferenceMain::fit() {
    ref.fitToWindow();
    update();
}

void WidgetReferenceMain::rotateLeft() {
    // A left turn adds to the angle and a right turn subtracts.
    ref.rotateBy(kTurnStep);
    update();
}

void WidgetReferenceMain::rotateRight() {
    ref.rotateBy(-kTurnStep);
    update();
}

void WidgetReferenceMain::clearRotation() {
    ref.clearRotation();
    update();
}

void WidgetReferenceMain::flipChanged() {
    update();
}

bool WidgetReferenceMain::shownFlipped() const {
    const bool own = panel && panel->flipAction()->isChecked();
    const bool follow = canvasFlip && canvasFlip();
    // Two flips cancel out: with both the panel's button and the canvas flip on, the picture is
    // shown unflipped.
    return own != follow;
}

// Squares run in one row from the top left corner. With a margin of 4 and a side of 16 they start
// at x = 4, 24 and 44.
QRect WidgetReferenceMain::squareRect(int index) const {
    const int s = neet::ScaleUIMul(kSquareSide, 1.0);
    const int m = neet::ScaleUIMul(kSquareMargin, 1.0);
    return QRect(m + (m + s) * index, m, s, s);
}

int WidgetReferenceMain::squareAt(const QPoint& p) const {
    // paintEvent draws no squares for fewer than two pictures, so none can be hit.
    if (pictureCount() < 2) return -1;
    for (int i = 0; i < pictureCount(); ++i)
        if (squareRect(i).contains(p)) return i;
    return -1;
}

// Later tests override earlier ones: hand, closed hand, forbidden for an empty panel, eyedropper,
// and last the arrow over a square. It works from lastPos because it is also called outside mouse
// events.
void WidgetReferenceMain::updateCursor() {
    Qt::CursorShape shape = Qt::OpenHandCursor;
    if (ref.isPanning() || panning) shape = Qt::ClosedHandCursor;
    if (pictureCount() == 0) shape = Qt::ForbiddenCursor;
    QCursor cursor(shape);
    // A right-button pan keeps the closed hand even with the eyedropper on.
    if (eyedropperOn() && !panning)
        cursor = pictureCount() == 0 ? QCursor(Qt::ForbiddenCursor) : spoitCursor;
    if (squareAt(lastPos) >= 0) cursor = QCursor(Qt::ArrowCursor);
    setCursor(cursor);
}

void WidgetReferenceMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ref.setBackground(workAreaColor());
    ref.resize(width(), height());
    // Just after the list load the window layout may still change the size, so the picture is
    // refitted. Later resizes leave the user's zoom alone. Zero means the list has not been loaded
    // yet.
    if (listLoadTime != 0 && neet::GetTimeMs() - listLoadTime < kFitWhileSettlingMs) {
        ref.fitToWindow();
        update();
    }
}

void WidgetReferenceMain::paintEvent(QPaintEvent*) {
    const uint32_t background = workAreaColor();
    ref.setBackground(background);
    QPainter painter(this);
    const QImage* screen = nullptr;
    if (pictureCount() > 0) {
        // Set at each paint, so a change of the button or of the canvas flip needs nothing but a
        // repaint.
        ref.setFlipX(shownFlipped());
        screen = ref.render();
    }
    // No picture, or a view without a screen image, leaves the plain work-area colour.
    if (screen)
        painter.drawImage(0, 0, *screen);
    else
        painter.fillRect(rect(), QColor::fromRgba(background));
    if (pictureCount() >= 2) {
        for (int i = 0; i < pictureCount(); ++i) {
            const QRect r = squareRect(i);
            painter.fillRect(r, QColor::fromRgba(kSquareFrame));
            painter.fillRect(r.adjusted(1, 1, -1, -1), QColor::fromRgba(kSquareInside));
            // Inset by 3 pixels against 1 for the white area, which leaves a white ring of 2
            // around the mark.
            if (i == ref.current)
                painter.fillRect(r.adjusted(3, 3, -3, -3), QColor::fromRgba(kSquareCurrent));
        }
    }
}

void WidgetReferenceMain::mousePressEvent(QMouseEvent* event) {
    lastPos = event->pos();
    const int square = squareAt(event->pos());
    // A press on the square of the current picture falls through and is treated as a press on the
    // picture.
    if (square >= 0 && square != ref.current) {
        const QString path = entry(square).path;
        loadImage(path, false, false, true, square);
        emit debugLine(QStringLiteral("%1 : %2").arg(square).arg(path));
        // Makes the release of this same click skip the colour pick.
        switched = true;
        if (panel) panel->updateButtons();
        updateCursor();
        return;
    }
    // With the eyedropper on, the left button is kept for picking on release, and the right button
    // still pans.
    if (pictureCount() > 0 && (!eyedropperOn() || event->button() == Qt::RightButton)) {
        ref.mousePress(event->pos().x(), event->pos().y());
        // Marks a right-button pan, so that its release does not pick a colour.
        if (event->button() == Qt::RightButton) panning = true;
    }
    updateCursor();
}

void WidgetReferenceMain::mouseReleaseEvent(QMouseEvent* event) {
    lastPos = event->pos();
    // Ends the contact first, so that the cursor update below no longer sees a pan.
    ref.mouseRelease(event->pos().x(), event->pos().y());
    updateCursor();
    if (eyedropperOn() && !panning && !switched) {
        uint32_t colour = 0;
        // The count is tested because the private document still holds the last picture after its
        // entry is removed.
        if (pictureCount() > 0 && ref.pickColor(event->pos().x(), event->pos().y(), colour)) {
            // Goes to the application's brush, not to the private core behind this view.
            neet::CMangaManager::Instance().GetBrushManager()->SetForeColor(colour);
            emit foregroundPicked();
        }
    }
    // Cleared only after the pick has tested them, ready for the next press.
    panning = false;
    switched = false;
    updateCursor();
    update();
}

void WidgetReferenceMain::mouseMoveEvent(QMouseEvent* event) {
    lastPos = event->pos();
    if (ref.mouseMove(event->pos().x(), event->pos().y())) update();
    updateCursor();
}

void WidgetReferenceMain::wheelEvent(QWheelEvent* event) {
    // Events without any movement would only cause a needless repaint.
    if (event->angleDelta().isNull() && event->pixelDelta().isNull()) return;
    const neet::CMangaSettings* settings = mainSettings();
    neet::CMangaSettings* own = ref.manager() ? ref.manager()->GetSettings() : nullptr;
    // The private core has settings of its own, so the user's wheel choices are copied over at
    // each event and a change takes effect at once.
    if (settings && own) {
        own->wheelReverse = settings->wheelReverse;
        own->wheelSmooth = settings->wheelSmooth;
        own->wheelSmoothSens = settings->wheelSmoothSens;
    }
    const bool reverse = settings && settings->wheelReverse;
    if (pictureCount() > 0) {
        ref.wheel(WidgetCanvas::wheelDelta(event->angleDelta().y(), reverse),
                  int(event->position().x()), int(event->position().y()));
    }
    update();
}

void WidgetReferenceMain::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag is accepted here; the choice is made in dropEvent, where a web address, for
    // instance, adds nothing.
    event->acceptProposedAction();
}

void WidgetReferenceMain::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    addImages(paths);
    event->acceptProposedAction();
}

void WidgetReferenceMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!firstShowPending) return;
    // Set around the load alone, so that warnings raised by it are queued instead of opening a box
    // inside the show event.
    inShowEvent = true;
    loadList();
    inShowEvent = false;
    ref.fitToWindow();
    update();
    if (panel) panel->updateButtons();
    updateCursor();
}

// --- Dock content --------------------------------------------------------------------------------

WidgetReference::WidgetReference(QWidget* parent)
    : WidgetPanelFrame(QStringLiteral("WidgetReference"), parent) {
    neet::DebugLogBegin("New Panel");
    bar = new WidgetReferencePanel(this);
    neet::DebugLogEnd();
    neet::DebugLogBegin("New Main");
    main = new WidgetReferenceMain(this);
    neet::DebugLogEnd();
    // Each side needs the other, so they are joined once both exist.
    bar->setView(main);
    main->setPanel(bar);
    neet::DebugLogBegin("Layout");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar, 1);
    // Stretch 100 against 1 gives nearly all spare height to the picture.
    layout->addWidget(main, 100);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    neet::DebugLogEnd();
}

QSize WidgetReference::sizeHint() const {
    return QSize(neet::ScaleUI(260), neet::ScaleUI(80));
}
