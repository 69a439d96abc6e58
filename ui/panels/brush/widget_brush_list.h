// The brush list widget and the brush library it owns: the full and filtered brush and eraser
// vectors with their groups, current indices and scroll positions; activation of the current
// entry; the pointer, wheel, key and timer handling; the group commands and context menus; the
// opacity steps; search; the default brush and eraser sets of a first start; and the library's
// files: preset brush files, brush file export and import, bitmap and script brushes from files.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "brush/model/brush_group.h"
#include "brush/model/brush_info.h"
#include "ui/panels/brush/brush_list_view.h"

class QAction;
class QMenu;
class QScrollBar;

class WidgetBrushList : public QWidget {
    Q_OBJECT

public:
    enum Mode { kModeBrush = 0, kModeEraser = 1 };
    static constexpr int kDefaultEraserCount = 7;
    // Each step of the Brush menu's opacity commands.
    static constexpr double kOpacityStep = 0.05;
    // A script whose trial run or trial preview takes longer is not added.
    static constexpr int64_t kScriptTrialLimitMs = 1000;

    explicit WidgetBrushList(QWidget* parent = nullptr);
    ~WidgetBrushList() override;

    // --- The library -----------------------------------------------------------------------------
    // mode 0 brushes, 1 erasers; filtered 0 the full list, 1 the search results.
    std::vector<neet::CBrushInfo>& brushes(int mode, int filtered = 0);
    std::vector<neet::TBrushGroup>& groups(int mode, int filtered = 0);
    int& currentIndexOf(int mode, int filtered = 0);
    // Milliseconds the list file of the mode took to load at start; 0 when it did not exist.
    int64_t loadMilliseconds(int mode) const { return loadMs[mode == kModeEraser ? 1 : 0]; }
    void setLoadMilliseconds(int mode, int64_t ms) { loadMs[mode == kModeEraser ? 1 : 0] = ms; }
    // What the view shows now.
    std::vector<neet::CBrushInfo>& shownBrushes() { return brushes(modeFlag, filteredFlag); }
    std::vector<neet::TBrushGroup>& shownGroups() { return groups(modeFlag, filteredFlag); }
    int currentIndex() const;
    BrushListView& view() { return listView; }
    QScrollBar* scrollBar() const { return bar; }

    // The 41 built-in brushes appended to the full brush list; the seven default erasers to the
    // full eraser list.
    void buildBuiltinBrushes();
    void buildDefaultErasers();
    // A first start: an empty brush list gets the preset files (the built-ins without them), an
    // empty eraser list the default erasers, and their current indices 0.
    void fillEmptyLists();

    // --- Selection and activation ----------------------------------------------------------------
    // Makes the shown vector's current entry the brush that strokes use and refreshes every view
    // of it; skipped ("Brush Not Changed") when the same entry is activated again under the same
    // tool sub-mode.
    void activateCurrentBrush();
    void setListMode(int mode);
    int listMode() const { return modeFlag; }
    void setFiltered(int flag);
    int filtered() const { return filteredFlag; }
    void setCurrentIndex(int n);
    void nextBrush();
    void prevBrush();
    void brushOpacityUp();
    void brushOpacityDown();
    neet::CBrushInfo* currentBrushInfo() const;
    void updateLayout();
    // Re-renders the current brush's thumbnail after an edit of it.
    void UpdateCurrentThumbCache();
    // The Brush menu's simple-list toggle: compact rows or thumbnails.
    void setListStyle(int style);
    int listStyle() const { return listView.style(); }

    // --- Search ----------------------------------------------------------------------------------
    // Rebuilds both filtered vectors from the text (case ignored); no match or an empty text
    // shows a copy of the full list's current entry.
    void searchBrushes(const QString& text);
    // Copies the shown filtered entry back into the full list, keeping the full entry's group.
    void syncFiltered();

    // --- Adding, duplicating and removing
    // --------------------------------------------------------- A copy after the current entry, in
    // its group, made current, with a serial of its own; null (nothing inserted) for a unified
    // brush.
    neet::CBrushInfo* insertBrush(const neet::CBrushInfo& brush);
    // A new default brush or eraser inserted and handed to the editor.
    neet::CBrushInfo* addBrush();
    neet::CBrushInfo* addEraser();
    // The copy, with a new serial, takes the current entry's place.
    void duplicateCurrentBrush();
    void removeCurrentBrush();
    void removeBrush(int index);
    // The group dialog with "Untitled"; a group with the entered name on OK.
    void addGroupWithDialog();

    // --- Brush files (widget_brush_list_files.cpp)
    // ------------------------------------------------ Files live in the brush folders of the data
    // folder; every name taken from a file keeps only its file-name part, so nothing outside those
    // folders is read, written or deleted. The hundred preset brush files, in the order they are
    // imported.
    static const std::vector<std::wstring>& presetFileNames();
    // Where importPresetMdb looks: the program's "brush_preset" folder unless set.
    void setPresetFolder(const QString& folder) { presetFolder = folder; }
    QString presetFolderPath() const;
    // Appends every preset file that imports to the full brush list, named by its preset text;
    // a file that does not import adds nothing. The built-ins when none imported. Returns how
    // many files were imported.
    int importPresetMdb();
    // The Help menu's restore: the preset brushes and the default erasers again, the first entry
    // current, the lists saved. Groups stay.
    void restoreDefaultBrushes();
    // Writes the current brush with its files to path; false when there is none or the file
    // could not be written (the message is shown).
    bool exportCurrentBrush(const QString& path);
    // Each brush file that imports is inserted after the current entry, in order; the others
    // insert nothing and are named in one message. Returns how many were inserted.
    int importBrushFiles(const QStringList& paths);
    // A bitmap brush of a PNG or MDP picture copied under a free name into the tip folder; null
    // for a missing file or an MDP document past 2048 pixels a side.
    neet::CBrushInfo* addBitmapBrushFile(const QString& path);
    // A bitmap brush of a file already in the tip folder, inserted and handed to the editor.
    neet::CBrushInfo* insertBitmapBrush(const std::wstring& tipFile, const std::wstring& name);
    // A script brush after a trial run of the script: a failing script shows "Script Error" and
    // its message, one whose main or preview takes over 1000 ms the load warning; neither is
    // added. The script's time is bounded by its budgets, so the window never hangs on it.
    neet::CBrushInfo* addScriptBrushFile(const QString& path);
    static bool scriptTrialTooSlow(int64_t ms);
    // The file dialogs in front of the adds, the export and the import.
    void addBitmapBrush();
    void addScriptBrush();
    // Where warnings go: a message box unless set (tests record them).
    void setMessageSink(std::function<void(const QString&)> sink) { messageSink = std::move(sink); }
    void showWarning(const QString& text);

    // --- Groups ----------------------------------------------------------------------------------
    // Appends a group with the name to the shown list's groups; relayout and activation.
    void addGroup(const std::wstring& name);
    // The group context menu's commands on group g (the group under the menu when -1).
    void renameGroup(int g, const std::wstring& name);
    void deleteGroup(int g);
    void moveGroup(int g, int delta);
    // Enables the context menu's actions for a release over group g (-1: over a brush row or
    // nowhere) and returns the menu that would run.
    QMenu* prepareContextMenu(int g);
    int groupUnderMenu() const { return menuGroup; }
    QAction* actionGroupName() const { return actGroupName; }
    QAction* actionGroupDelete() const { return actGroupDelete; }
    QAction* actionGroupUpper() const { return actGroupUpper; }
    QAction* actionGroupLower() const { return actGroupLower; }
    QAction* actionExport() const { return actExport; }
    QAction* actionImport() const { return actImport; }

    // --- Hooks set by the main window ------------------------------------------------------------
    // Whether thumbnails must wait (a stroke runs, or the pen was lifted just now).
    void setThumbnailHold(std::function<bool()> hold) { thumbHold = std::move(hold); }
    // Whether the eraser tool is current (the import command is off for erasers).
    void setEraserSource(std::function<bool()> source) { eraserTool = std::move(source); }
    // The cursor brush of the active document's view.
    void setCursorTarget(std::function<void(neet::CBrushInfo*)> target) {
        cursorTarget = std::move(target);
    }
    // Whether a context menu runs modally on a right-button release (tests switch it off).
    void setMenusModal(bool on) { menusModal = on; }

signals:
    // Activation's refresh step: control, preview and editor follow the brush.
    void brushActivated(neet::CBrushInfo* brush);
    void brushOpacityStepped();
    void debugLine(const QString& text);
    // The list's own delete command; the button bar asks before it removes.
    void removeRequested();
    // The gear of a row or a double click: the brush editor for the current entry.
    void editRequested(neet::CBrushInfo* brush);
    // An insertion, duplication or removal: the lists are to be saved.
    void listsChanged();
    // The entry is about to be removed: the material files only it uses may go.
    void brushRemoving(const neet::CBrushInfo& brush);

public slots:
    void onScroll(int value);
    void onSliderReleased();
    void onRemove();
    void onMenuGroupName();
    void onMenuGroupDelete();
    void onMenuGroupUpper();
    void onMenuGroupLower();
    void onMenuExport();
    void onMenuImport();
    void updateCursor();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int slotOf(int mode, int filtered) const { return mode * 2 + filtered; }
    void bindShown();
    void editCurrentBrush();
    void stepOpacity(double delta);
    void log(const QString& text) { emit debugLine(text); }

    std::array<std::vector<neet::CBrushInfo>, 4> lists;
    std::array<std::vector<neet::TBrushGroup>, 4> groupLists;
    std::array<int, 4> currents{{-1, -1, -1, -1}};
    std::array<int, 4> scrolls{{0, 0, 0, 0}};
    int filteredFlag = 0;
    int modeFlag = kModeBrush;
    // What activation made current last time: the entry (address and serial) and sub-mode.
    const neet::CBrushInfo* lastEntry = nullptr;
    int32_t lastSerial = -1;
    int lastSubMode = -1;
    int menuGroup = -1;
    int pressButton = 1;
    int activations = 0;
    bool menusModal = true;

    BrushListView listView;
    QImage gearImage;
    QScrollBar* bar = nullptr;
    QMenu* hiddenMenu = nullptr;
    QMenu* groupMenu = nullptr;
    QMenu* listMenu = nullptr;
    QAction* actRemove = nullptr;
    QAction* actGroupName = nullptr;
    QAction* actGroupDelete = nullptr;
    QAction* actGroupUpper = nullptr;
    QAction* actGroupLower = nullptr;
    QAction* actExport = nullptr;
    QAction* actImport = nullptr;
    int timerId = 0;

    std::function<bool()> thumbHold;
    std::function<bool()> eraserTool;
    std::function<void(neet::CBrushInfo*)> cursorTarget;
    std::function<void(const QString&)> messageSink;
    QString presetFolder;
    int64_t loadMs[2] = {0, 0};
};

Q_DECLARE_METATYPE(neet::CBrushInfo*)
