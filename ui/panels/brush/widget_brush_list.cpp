/*
 * Keeps the brush and eraser lists, each in full and as filtered by a search, and makes the
 * selected entry the brush that strokes use. The mode and filter flags pick a slot, and bindShown
 * lends that slot's brushes, groups, current index and scroll position to listView, which handles
 * the rows, hits and painting. Selecting, inserting and removing end in activateCurrentBrush,
 * which hands the manager a pointer into the shown vector. Inserting or erasing can move the
 * entries, so each such change needs a new activation.
 */
#include "ui/panels/brush/widget_brush_list.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_presets.h"
#include "canvas/core/manager.h"
#include "engine/document/tool_state.h"
#include "text/messages/brush_list_text.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_brush_folder.h"
#include "ui/panels/brush/brush_thumb_worker.h"

namespace {

// The period of the tick that scrolls during a drag and collects finished thumbnails.
constexpr int kTimerMs = 50;

neet::CBrushManager* Manager() {
    return neet::CMangaManager::Instance().GetBrushManager();
}

// The tool sub-mode activation compares: the brush tool's sub-mode, else the plain brush.
int CurrentSubMode() {
    const neet::CMangaToolState* state = neet::CMangaManager::Instance().GetToolState();
    if (!state || !state->IsBrushFamily()) return neet::kBrushModeBrush;
    return state->brushMode;
}

// The gear drawn on the current and hovered rows: a toothed ring at the UI scale.
QImage MakeGearImage() {
    const int side = neet::ScaleUI(12);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(side / 2.0, side / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    const double r = side / 2.0;
    // The teeth sit 45 degrees apart, and save and restore keep the rotations from adding up. With
    // a side of 12, r is 6: a tooth reaches from radius 6 in to 3 and so overlaps the ring, whose
    // outer radius is 4.32.
    for (int k = 0; k < 8; ++k) {
        p.save();
        p.rotate(k * 45.0);
        p.drawRect(QRectF(-r * 0.18, -r, r * 0.36, r * 0.5));
        p.restore();
    }
    // Two ellipses in one path: the default odd-even fill leaves the inner one open as the hole of
    // the gear.
    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), r * 0.72, r * 0.72);
    ring.addEllipse(QPointF(0, 0), r * 0.3, r * 0.3);
    p.drawPath(ring);
    return image;
}

// The default erasers 1..5: size, size and opacity by pressure, minimum, soft first tip.
struct TEraserRow {
    double size;
    bool pressWidth;
    bool pressTrans;
    double minRatio;
    bool soft;
    int suffix;  // brush panel text after "Eraser", 0 for none
};
const TEraserRow kEraserRows[5] = {
    {8.5, true, false, 0.0, false, 0},  {30.0, true, false, 0.0, false, 0},
    {15.0, true, true, 0.6, true, 41},  {50.0, true, true, 0.6, true, 41},
    {150.0, true, true, 0.6, true, 41},
};

}  // namespace

WidgetBrushList::WidgetBrushList(QWidget* parent) : QWidget(parent) {
    // Registers the pointer type so that signals carrying a brush can also pass through queued
    // connections.
    qRegisterMetaType<neet::CBrushInfo*>("neet::CBrushInfo*");
    // Without tracking, moves would arrive only while a button is down and the hovered row could
    // not be followed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    bar = new QScrollBar(Qt::Vertical, this);
    // Keeps the keyboard focus on the list when the bar is clicked, so that the space key still
    // reaches the key handlers here.
    bar->setFocusPolicy(Qt::NoFocus);
    gearImage = MakeGearImage();
    listView.setGearImage(gearImage);
    listView.setThumbnailArrived([this] { update(); });
    // Comes before select, which works on the current index lent to the view here.
    bindShown();
    listView.select(0);

    actRemove = new QAction(uiTextBrushList(2), this);
    actGroupName = new QAction(uiTextBrushPanel(8), this);
    actGroupDelete = new QAction(uiTextBrushPanel(9), this);
    actGroupUpper = new QAction(uiTextBrushPanel(11), this);
    actGroupLower = new QAction(uiTextBrushPanel(12), this);
    actExport = new QAction(uiTextBrushPanel(31) + "...", this);
    actImport = new QAction(uiTextBrushPanel(32) + "...", this);
    connect(actRemove, &QAction::triggered, this, &WidgetBrushList::onRemove);
    connect(actGroupName, &QAction::triggered, this, &WidgetBrushList::onMenuGroupName);
    connect(actGroupDelete, &QAction::triggered, this, &WidgetBrushList::onMenuGroupDelete);
    connect(actGroupUpper, &QAction::triggered, this, &WidgetBrushList::onMenuGroupUpper);
    connect(actGroupLower, &QAction::triggered, this, &WidgetBrushList::onMenuGroupLower);
    connect(actExport, &QAction::triggered, this, &WidgetBrushList::onMenuExport);
    connect(actImport, &QAction::triggered, this, &WidgetBrushList::onMenuImport);
    hiddenMenu = new QMenu(this);
    hiddenMenu->addAction(actRemove);
    groupMenu = new QMenu(this);
    groupMenu->addAction(actGroupName);
    groupMenu->addAction(actGroupDelete);
    groupMenu->addSeparator();
    groupMenu->addAction(actGroupUpper);
    groupMenu->addAction(actGroupLower);
    listMenu = new QMenu(this);
    listMenu->addAction(actExport);
    listMenu->addAction(actImport);

    connect(bar, &QScrollBar::valueChanged, this, &WidgetBrushList::onScroll);
    connect(bar, &QScrollBar::sliderReleased, this, &WidgetBrushList::onSliderReleased);
    timerId = startTimer(kTimerMs);
}

WidgetBrushList::~WidgetBrushList() {
    // The manager must not keep pointing into the vectors that die with the widget.
    if (neet::CBrushManager* m = Manager()) {
        const neet::CBrushInfo* current = m->GetCurrentBrush();
        for (const auto& list : lists) {
            if (!list.empty() && current >= list.data() && current < list.data() + list.size())
                m->SetBrush(nullptr);
        }
    }
}

// --- The library ---------------------------------------------------------------------------------

std::vector<neet::CBrushInfo>& WidgetBrushList::brushes(int mode, int filtered) {
    return lists[size_t(slotOf(mode != 0, filtered != 0))];
}

std::vector<neet::TBrushGroup>& WidgetBrushList::groups(int mode, int filtered) {
    return groupLists[size_t(slotOf(mode != 0, filtered != 0))];
}

int& WidgetBrushList::currentIndexOf(int mode, int filtered) {
    return currents[size_t(slotOf(mode != 0, filtered != 0))];
}

int WidgetBrushList::currentIndex() const {
    return currents[size_t(slotOf(modeFlag, filteredFlag))];
}

namespace {

// The built-in brushes are built once per process and copied into each list: building them
// cost every start a fifth of the window's set-up. The original stays valid while the scripts
// its script presets ran read the same; after a script failed it is built again.
struct TBuiltinOriginal {
    bool valid = false;
    std::vector<std::string> scripts;
    std::vector<neet::CBrushInfo> brushes;
};

// The texts the script presets read now, in preset order (empty for a missing script).
std::vector<std::string> presetScriptTexts() {
    std::vector<std::string> texts;
    for (int n = 0; n < neet::kPresetBrushCount; ++n) {
        const std::wstring file = neet::GetPresetScriptFile(n);
        if (file.empty()) continue;
        std::string text;
        std::string error;
        if (!neet::ReadBrushScriptText(file, text, error)) text.clear();
        texts.push_back(std::move(text));
    }
    return texts;
}

// Returns a reference to the shared original, which a later call may rebuild, so callers copy the
// entries and do not keep pointers to them.
const std::vector<neet::CBrushInfo>& builtinOriginal() {
    static TBuiltinOriginal original;
    std::vector<std::string> scripts = presetScriptTexts();
    if (original.valid && original.scripts == scripts) return original.brushes;
    original.brushes.assign(size_t(neet::kPresetBrushCount), neet::CBrushInfo());
    bool complete = true;
    for (int n = 0; n < neet::kPresetBrushCount; ++n) {
        std::string error;
        neet::MakePresetBrush(original.brushes[size_t(n)], n, &error);
        complete = complete && error.empty();
    }
    // If one preset reports an error, the set is still returned but not marked valid, so the next
    // call builds everything again even when the script texts are unchanged.
    original.valid = complete;
    original.scripts = std::move(scripts);
    return original.brushes;
}

}  // namespace

// Appends to the full brush list and does not clear it. The position in the original is the preset
// number, which also picks the name.
void WidgetBrushList::buildBuiltinBrushes() {
    std::vector<neet::CBrushInfo>& full = brushes(kModeBrush);
    const std::vector<neet::CBrushInfo>& original = builtinOriginal();
    full.reserve(full.size() + original.size());
    for (size_t n = 0; n < original.size(); ++n) {
        full.push_back(original[n]);
        // Each window's entries are brushes of their own to its thumbnail cache and editor.
        full.back().NewSerial();
        full.back().name = presetBrushName(int(n)).toStdWString();
    }
}

namespace {

// The default erasers without their names, built once per process like the built-in brushes.
const std::vector<neet::CBrushInfo>& eraserOriginal() {
    static const std::vector<neet::CBrushInfo> original = [] {
        // The five table rows come first and the preset erasers after them. buildDefaultErasers
        // depends on this order when it works out the names.
        std::vector<neet::CBrushInfo> built(std::size(kEraserRows) + neet::kPresetEraserCount);
        auto next = built.begin();
        for (const TEraserRow& row : kEraserRows) {
            neet::CBrushInfo& b = *next++;
            b.SetTypeErase();
            b.SetPreset(row.size, row.pressWidth, row.pressTrans, row.minRatio);
            if (row.soft) b.GetParam(0).EnsureTips(0).uSoftEdge = 1;
        }
        for (int n = 0; n < neet::kPresetEraserCount; ++n) neet::MakePresetEraser(*next++, n);
        return built;
    }();
    return original;
}

}  // namespace

void WidgetBrushList::buildDefaultErasers() {
    std::vector<neet::CBrushInfo>& full = brushes(kModeEraser);
    const std::wstring eraser = uiTextBrushPanel(3).toStdWString();
    const std::vector<neet::CBrushInfo>& original = eraserOriginal();
    full.reserve(full.size() + original.size());
    for (size_t n = 0; n < original.size(); ++n) {
        full.push_back(original[n]);
        full.back().NewSerial();
        // Table erasers take the text number from their row, where 0 leaves the plain name. The
        // preset erasers follow from 42 on: with five rows, n = 5 gives 42 and n = 6 gives 43.
        const int suffix = n < std::size(kEraserRows) ? kEraserRows[n].suffix
                                                      : 42 + int(n - std::size(kEraserRows));
        full.back().name = eraser + (suffix ? uiTextBrushPanel(suffix).toStdWString() : L"");
    }
}

// Fills only lists that are empty, brushes and erasers separately, so entries already there are
// kept.
void WidgetBrushList::fillEmptyLists() {
    if (brushes(kModeBrush).empty()) {
        importPresetMdb();
        currentIndexOf(kModeBrush) = 0;
    }
    if (brushes(kModeEraser).empty()) {
        buildDefaultErasers();
        currentIndexOf(kModeEraser) = 0;
    }
    bindShown();
}

// --- Selection and activation --------------------------------------------------------------------

void WidgetBrushList::bindShown() {
    const int s = slotOf(modeFlag, filteredFlag);
    listView.bind(bar, &lists[size_t(s)], &groupLists[size_t(s)], &currents[size_t(s)],
                  &scrolls[size_t(s)]);
}

neet::CBrushInfo* WidgetBrushList::currentBrushInfo() const {
    neet::CBrushManager* m = Manager();
    return m ? m->GetCurrentBrush() : nullptr;
}

// Makes the shown list's current entry the manager's brush, unless it already was. Tip images are
// loaded here too, so that the entry is complete before anyone hears of it.
void WidgetBrushList::activateCurrentBrush() {
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    neet::CBrushManager* m = manager.GetBrushManager();
    if (!m) return;
    std::vector<neet::CBrushInfo>& shown = shownBrushes();
    if (shown.empty()) {
        // With nothing to select, the manager uses its own brush. The remembered entry is
        // forgotten, so the next brush added counts as a change.
        m->SetBrush(&m->brush);
        lastEntry = nullptr;
        lastSerial = -1;
        return;
    }
    listView.clampCurrent();
    neet::CBrushInfo& entry = shown[size_t(currentIndex())];
    const int subMode = CurrentSubMode();
    if (subMode == lastSubMode) {
        // The address alone proves nothing: after an insertion or removal another brush can lie at
        // the same place, so the serial is compared as well. A changed tool sub-mode skips this
        // test and selects the entry again.
        if (&entry == lastEntry && entry.serial == lastSerial) {
            log("Brush Not Changed");
            return;
        }
        log("Current Brush: " + QString::fromStdWString(entry.name));
    }
    {
        const neet::CWaitCursorScope wait;
        manager.SelectToolBrush(&entry);
        lastEntry = &entry;
        lastSerial = entry.serial;
        lastSubMode = subMode;
        std::lock_guard<std::mutex> hold(neet::BrushFileMutex());
        m->tipCaches.LoadBrushImages(entry);
    }
    ++activations;
    if (cursorTarget) cursorTarget(&entry);
    emit brushActivated(&entry);
}

// Other modes change the flag but leave the view on the slot it had.
void WidgetBrushList::setListMode(int mode) {
    modeFlag = mode;
    if (mode == kModeBrush || mode == kModeEraser) bindShown();
    updateLayout();
}

// Only the flag changes here. The view goes on showing its old slot until bindShown runs, as it
// does in setListMode.
void WidgetBrushList::setFiltered(int flag) {
    filteredFlag = flag ? 1 : 0;
}

void WidgetBrushList::setCurrentIndex(int n) {
    const int count = int(shownBrushes().size());
    // An index out of range goes to the nearest end, so stepping past the last brush stays on it.
    // For an empty list the result is -1, and the activation falls back to the manager's own
    // brush.
    n = std::min(std::max(n, 0), count - 1);
    listView.select(n);
    activateCurrentBrush();
}

void WidgetBrushList::nextBrush() {
    setCurrentIndex(currentIndex() + 1);
    repaint();
}

void WidgetBrushList::prevBrush() {
    setCurrentIndex(currentIndex() - 1);
    repaint();
}

void WidgetBrushList::stepOpacity(double delta) {
    // Works on the brush the manager holds, which after an activation is the list's entry itself,
    // so the change stays in the list.
    neet::CBrushInfo* b = currentBrushInfo();
    if (!b) return;
    b->alpha = std::min(1.0, std::max(0.0, b->alpha + delta));
    listView.refreshThumbnail(*b);
    repaint();
    emit brushOpacityStepped();
}

void WidgetBrushList::brushOpacityUp() {
    stepOpacity(kOpacityStep);
}

void WidgetBrushList::brushOpacityDown() {
    stepOpacity(-kOpacityStep);
}

void WidgetBrushList::updateLayout() {
    // The bar takes a strip at the right edge and the view the rest: at a width of 300 with a
    // strip of 20, the rows get 280.
    const int w = neet::ScaleUI(20);
    bar->setGeometry(width() - w, 0, w, height());
    listView.resize(width() - w, height());
    repaint();
}

void WidgetBrushList::UpdateCurrentThumbCache() {
    if (listView.style() != BrushListView::kStyleThumbnail) return;
    if (neet::CBrushInfo* b = currentBrushInfo()) listView.refreshThumbnail(*b);
    log("UpdateCurrentThumbCache");
}

void WidgetBrushList::setListStyle(int style) {
    listView.setStyle(style);
    updateLayout();
}

// --- Search --------------------------------------------------------------------------------------

void WidgetBrushList::searchBrushes(const QString& text) {
    const int64_t start = neet::GetTimeMs();
    listView.clearRequests();
    const QString needle = text.toLower();
    int matches = 0;
    for (int mode : {kModeBrush, kModeEraser}) {
        std::vector<neet::CBrushInfo>& full = brushes(mode, 0);
        std::vector<neet::CBrushInfo>& found = brushes(mode, 1);
        found.clear();
        if (!needle.isEmpty()) {
            for (const neet::CBrushInfo& b : full) {
                if (!QString::fromStdWString(b.name).toLower().contains(needle)) continue;
                // The copy keeps the serial of the full entry, by which syncFiltered finds its way
                // back. Its group is dropped, since the found list has groups of its own.
                found.push_back(b);
                found.back().group = -1;
                if (mode == kModeBrush) ++matches;
            }
        }
        // A search without a match shows the current entry of the full list, so the found list is
        // empty only if that index is not valid.
        const int current = currentIndexOf(mode, 0);
        if (found.empty() && current >= 0 && current < int(full.size())) {
            found.push_back(full[size_t(current)]);
            found.back().group = -1;
        }
    }
    log(QString("Search: %1 ms").arg(neet::GetTimeMs() - start));
    log(QString("Num: %1").arg(matches));
}

// Edits made while a search is shown change the found copy; this writes the current one back to
// the full entry with the same serial. It has to run before the next search clears the copies.
void WidgetBrushList::syncFiltered() {
    if (filteredFlag != 1) return;
    const int mode = modeFlag == kModeEraser ? kModeEraser : kModeBrush;
    std::vector<neet::CBrushInfo>& found = brushes(mode, 1);
    const int index = currentIndexOf(mode, 1);
    if (index < 0 || index >= int(found.size())) return;
    const neet::CBrushInfo& entry = found[size_t(index)];
    for (neet::CBrushInfo& b : brushes(mode, 0)) {
        if (b.serial != entry.serial) continue;
        // The found copy shows no group; the full entry keeps the one it has.
        const int32_t group = b.group;
        b = entry;
        b.group = group;
        log(QString(mode == kModeBrush ? "SyncFiltered Brush: %1" : "SyncFiltered Eraser: %1")
                .arg(entry.serial));
        return;
    }
}

// --- Adding, duplicating and removing
// -------------------------------------------------------------

neet::CBrushInfo* WidgetBrushList::insertBrush(const neet::CBrushInfo& brush) {
    if (brush.IsUnified()) return nullptr;
    std::vector<neet::CBrushInfo>& shown = shownBrushes();
    const int count = int(shown.size());
    // An empty list gives c = -1, so the brush goes to position 0 without a group. With the
    // current index 2 of 5, it goes to position 3.
    const int c = std::min(currentIndex(), count - 1);
    // Copied before the insertion, so the argument may itself be an entry of this list, which the
    // insertion could move.
    neet::CBrushInfo copy = brush;
    // Its own serial: the editor follows entries by serial, and must not take a copy of a list
    // entry for the entry once that is removed.
    copy.NewSerial();
    copy.group = c >= 0 ? shown[size_t(c)].group : -1;
    shown.insert(shown.begin() + (c + 1), copy);
    listView.select(c + 1);
    emit listsChanged();
    listView.updateScrollRange();
    updateLayout();
    activateCurrentBrush();
    // The count is the one before the insertion, so this holds when the new brush became the last
    // row.
    if (c + 1 == count) listView.scrollToEnd();
    return &shown[size_t(c + 1)];
}

neet::CBrushInfo* WidgetBrushList::addBrush() {
    // The editor is asked for after the insertion has activated the entry, and gets the entry in
    // the list, not the local brush.
    neet::CBrushInfo* entry = insertBrush(neet::CBrushInfo());
    if (entry) emit editRequested(entry);
    return entry;
}

neet::CBrushInfo* WidgetBrushList::addEraser() {
    neet::CBrushInfo eraser;
    eraser.SetTypeErase();
    eraser.name = uiTextBrushPanel(3).toStdWString();
    neet::CBrushInfo* entry = insertBrush(eraser);
    if (entry) emit editRequested(entry);
    return entry;
}

void WidgetBrushList::duplicateCurrentBrush() {
    std::vector<neet::CBrushInfo>& shown = shownBrushes();
    const int c = currentIndex();
    const int count = int(shown.size());
    if (c < 0 || c >= count) return;
    neet::CBrushInfo copy(shown[size_t(c)]);
    copy.NewSerial();
    // The copy takes position c and the original moves to c + 1. The current index does not
    // change, so the copy becomes the current brush; its new serial makes the activation notice
    // that.
    shown.insert(shown.begin() + c, copy);
    listView.updateScrollRange();
    updateLayout();
    activateCurrentBrush();
    if (c == count - 1) listView.scrollToEnd();
    emit listsChanged();
}

void WidgetBrushList::removeCurrentBrush() {
    if (!shownBrushes().empty()) removeBrush(currentIndex());
}

void WidgetBrushList::removeBrush(int index) {
    std::vector<neet::CBrushInfo>& shown = shownBrushes();
    if (index < 0 || index >= int(shown.size())) return;
    // Sent while the entry still exists, so that receivers can let go of it. After the erase the
    // reference would name another brush or none.
    emit brushRemoving(shown[size_t(index)]);
    // The manager may point at the entry: it falls back to its own brush until activation.
    if (neet::CBrushManager* m = Manager()) m->SetBrush(nullptr);
    lastEntry = nullptr;
    shown.erase(shown.begin() + index);
    const int count = int(shown.size());
    int& current = currentIndexOf(modeFlag, filteredFlag);
    // The brush that moves up into the gap becomes current: removing index 2 of 5 keeps 2.
    // Removing index 4 of 5 leaves four entries and gives 3, and removing the only one gives -1.
    current = index < count ? std::max(index, 0) : count - 1;
    activateCurrentBrush();
    listView.updateScrollRange();
    updateLayout();
    activateCurrentBrush();
    emit listsChanged();
}

void WidgetBrushList::addGroupWithDialog() {
    DialogBrushFolder dialog;
    dialog.setName(uiTextTool(72));
    if (dialog.exec() == QDialog::Accepted) addGroup(dialog.name().toStdWString());
}

// --- Groups --------------------------------------------------------------------------------------

void WidgetBrushList::addGroup(const std::wstring& name) {
    neet::TBrushGroup group;
    group.name = name;
    shownGroups().push_back(group);
    listView.updateScrollRange();
    updateLayout();
    activateCurrentBrush();
}

void WidgetBrushList::renameGroup(int g, const std::wstring& name) {
    std::vector<neet::TBrushGroup>& list = shownGroups();
    if (g < 0 || g >= int(list.size())) return;
    list[size_t(g)].name = name;
    updateLayout();
    activateCurrentBrush();
}

void WidgetBrushList::deleteGroup(int g) {
    std::vector<neet::TBrushGroup>& list = shownGroups();
    if (g < 0 || g >= int(list.size())) return;
    for (neet::CBrushInfo& b : shownBrushes()) {
        // Brushes name their group by its position, so the groups behind the deleted one move down
        // by one: after group 1 goes, a brush in group 2 belongs to 1. The menu offers the
        // deletion only for a group without members.
        if (b.group >= g) --b.group;
    }
    list.erase(list.begin() + g);
    updateLayout();
}

// Swaps the group with the one delta places away. The brushes' group numbers are exchanged along
// with the entries, so each brush stays in its named group. A target beyond either end changes
// nothing.
void WidgetBrushList::moveGroup(int g, int delta) {
    std::vector<neet::TBrushGroup>& list = shownGroups();
    const int t = g + delta;
    if (g < 0 || t < 0 || t >= int(list.size()) || g >= int(list.size())) return;
    for (neet::CBrushInfo& b : shownBrushes()) {
        if (b.group == t)
            b.group = g;
        else if (b.group == g)
            b.group = t;
    }
    std::swap(list[size_t(g)], list[size_t(t)]);
    updateLayout();
}

QMenu* WidgetBrushList::prepareContextMenu(int g) {
    // Kept for the menu's slots, which get no argument and act on this group. It is -1 when the
    // click was not on a group.
    menuGroup = g;
    if (g >= 0) {
        const int count = int(shownGroups().size());
        actGroupDelete->setEnabled(listView.groupMembers(g).empty());
        actGroupUpper->setEnabled(count >= 2 && g > 0);
        actGroupLower->setEnabled(count >= 2 && g < count - 1);
        return groupMenu;
    }
    const bool eraser = eraserTool ? eraserTool() : modeFlag == kModeEraser;
    // Importing is offered for the full brush list only, neither for erasers nor while a search is
    // shown.
    actImport->setEnabled(!eraser && filteredFlag == 0);
    actExport->setEnabled(true);
    return listMenu;
}

void WidgetBrushList::onMenuGroupName() {
    std::vector<neet::TBrushGroup>& list = shownGroups();
    if (menuGroup < 0 || menuGroup >= int(list.size())) return;
    DialogBrushFolder dialog;
    dialog.setName(QString::fromStdWString(list[size_t(menuGroup)].name));
    if (dialog.exec() == QDialog::Accepted) renameGroup(menuGroup, dialog.name().toStdWString());
}

void WidgetBrushList::onMenuGroupDelete() {
    deleteGroup(menuGroup);
}

void WidgetBrushList::onMenuGroupUpper() {
    moveGroup(menuGroup, -1);
}

void WidgetBrushList::onMenuGroupLower() {
    moveGroup(menuGroup, 1);
}

void WidgetBrushList::onRemove() {
    emit removeRequested();
}

void WidgetBrushList::editCurrentBrush() {
    // Both the release and the double click come here, and a pointer over a group row must not
    // open the editor for the current brush.
    if (shownBrushes().empty() || listView.hoverIsGroup()) return;
    emit editRequested(currentBrushInfo());
}

// --- Events --------------------------------------------------------------------------------------

void WidgetBrushList::resizeEvent(QResizeEvent*) {
    updateLayout();
}

void WidgetBrushList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    listView.paint(&painter);
}

void WidgetBrushList::keyPressEvent(QKeyEvent* event) {
    updateCursor();
    QWidget::keyPressEvent(event);
}

void WidgetBrushList::keyReleaseEvent(QKeyEvent* event) {
    updateCursor();
    QWidget::keyReleaseEvent(event);
}

void WidgetBrushList::mousePressEvent(QMouseEvent* event) {
    // Every button but the right one counts as the left.
    pressButton = event->button() == Qt::RightButton ? 2 : 1;
    listView.mousePress(event->pos().x(), event->pos().y(), pressButton);
    repaint();
    // The press may have selected another row. If not, the activation sees the same entry and
    // returns early.
    activateCurrentBrush();
    updateCursor();
}

void WidgetBrushList::mouseMoveEvent(QMouseEvent* event) {
    listView.mouseMove(event->pos().x(), event->pos().y());
    repaint();
}

void WidgetBrushList::mouseReleaseEvent(QMouseEvent* event) {
    // Asked before the release is passed on, so that it describes the drag that is just ending.
    const bool panned = listView.isSpaceScrolling() && neet::IsKeyDown(neet::kVkSpace);
    const TBrushListRelease result = listView.mouseRelease(event->pos().x(), event->pos().y());
    repaint();
    // Code 1 asks for an activation and code 2 for the editor, the latter only if the button was
    // not the right one.
    if (result.code == 1) activateCurrentBrush();
    if (event->button() == Qt::RightButton) {
        const int g = listView.hoverIsGroup() ? listView.hoverItem() : -1;
        QMenu* menu = prepareContextMenu(g);
        // With menusModal off the menu is prepared but not opened, so its state can be looked at
        // without blocking.
        if (menusModal) menu->exec(event->globalPos());
    } else if (result.code == 2) {
        editCurrentBrush();
    }
    updateCursor();
    updateLayout();
    // Set last, after updateLayout, so that the position reached by the drag is what remains.
    if (panned) {
        bar->setValue(listView.lastDragScroll());
        log(QString("ScrollPos Set: %1").arg(listView.lastDragScroll()));
    }
}

void WidgetBrushList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (listView.hoverBrush() >= 0)
        editCurrentBrush();
    else
        listView.mousePress(event->pos().x(), event->pos().y(), 1);
}

void WidgetBrushList::wheelEvent(QWheelEvent* event) {
    if (event->angleDelta().isNull() && event->pixelDelta().isNull()) return;
    const int s = listView.rowHeight();
    // One event scrolls one row whatever the size of its delta. The bar itself holds the value
    // within its range.
    bar->setValue(event->angleDelta().y() > 0 ? bar->value() - s : bar->value() + s);
    repaint();
}

void WidgetBrushList::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId) return;
    // While a row is dragged with the pointer above or below the widget, each tick scrolls one
    // row. The timer does this because a pointer held still sends no move events.
    if (listView.isDragging()) {
        const int y = mapFromGlobal(QCursor::pos()).y();
        const int s = listView.rowHeight();
        const int v = bar->value();
        if (y < 0)
            bar->setValue(v - s);
        else if (y > height())
            bar->setValue(v + s);
    }
    // The hold delays only the thumbnails; the scrolling above goes on.
    if (thumbHold && thumbHold()) return;
    if (listView.processThumbnailRequests()) {
        update();
        log("Brush Thumb Updated");
    }
}

void WidgetBrushList::enterEvent(QEvent*) {
    updateCursor();
}

void WidgetBrushList::leaveEvent(QEvent*) {
    // A position far outside the rows, so that no row stays marked as hovered once the pointer has
    // left.
    listView.mouseMove(99999, 99999);
    repaint();
}

void WidgetBrushList::onScroll(int value) {
    if (bar->value() != value) bar->setValue(value);
    listView.paint(nullptr);
    repaint();
}

void WidgetBrushList::onSliderReleased() {
    listView.storeScrollPos();
}

// Space turns the pointer into a hand, closed while a button is down. It is called from the key,
// press, release and enter handlers, since either the key or the button can change first.
void WidgetBrushList::updateCursor() {
    if (!neet::IsKeyDown(neet::kVkSpace))
        setCursor(Qt::ArrowCursor);
    else
        setCursor(listView.isButtonDown() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}
