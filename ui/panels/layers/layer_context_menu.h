// The layer list's right-button menu: its entries built afresh at each opening for the layer the
// click fell on (or none below the last row), their enables and the checked label colour, and
// the commands they run on the document of the active canvas, one history step each.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class WidgetCanvas;

namespace neet {
class CMangaEngine;
class CMangaController;
}  // namespace neet

// The label colours of the menu, entry 0 none; the table the eye cells paint from.
constexpr int kLayerUiColorCount = 11;
uint32_t LayerUiColor(int entry);

// The availability tests of the menu's folder, merge and selection entries.
bool CanCancelFolder(const neet::CMangaEngine& document);
bool CanMergeFolder(const neet::CMangaEngine& document);
bool CanMergeSelected(const neet::CMangaEngine& document);
bool CanImportAsSelection(const neet::CMangaEngine& document);

// The id dialog's typed values (text that is not a number is 0) through the controller's
// SetLayerIds: one unlabelled property step, or refused with nothing recorded.
bool ApplyLayerId(neet::CMangaController& controller, int index, const QString& idText,
                  const QString& parentText);

class WidgetLayerContextMenu : public QObject {
    Q_OBJECT

public:
    // canvasSource names the active canvas at each use; rowToLayer turns a list row into a layer
    // index (-1 for none), the identity when empty.
    WidgetLayerContextMenu(std::function<WidgetCanvas*()> canvasSource,
                           std::function<int(int)> rowToLayer, QObject* parent = nullptr);
    ~WidgetLayerContextMenu() override;

    // A fresh menu for the layer under the click, its entries enabled and checked; the caller
    // owns it. Exposed for tests, which trigger its actions without running it.
    QMenu* build(int layerIndex);
    int menuLayer() const { return clickedLayer; }

    enum Entry {
        kFore2Lc,
        kLc2Fore,
        kCombineInFolder,
        kCancelFolder,
        kMergeFolder,
        kMergeSelected,
        kTextToImage,
        kTextCopyStyle,
        kTextPasteStyle,
        kImportAsSelection,
        kImportAsSelectionAdd,
        kImportImageFile,
        kEditId,
        kUiColor0,
        kEntryCount = kUiColor0 + kLayerUiColorCount
    };
    QAction* action(int entry) const { return actions[size_t(entry)]; }
    // A style has been copied since the program started (for every document alike).
    static bool styleCopied();
    static void resetCopiedStyle();

public slots:
    // From the list's contextMenuRequested: builds the menu for the row and runs it there.
    void showAt(const QPoint& globalPos, int row);

signals:
    // Entries that run a main-window command.
    void importImageRequested();
    void textToImageRequested();
    // "Edit Layer ID...": the id dialog joins later; its values go to ApplyLayerId.
    void editLayerIdRequested(int layerIndex);

private slots:
    void onMenuFore2Lc();
    void onMenuLc2Fore();
    void onMenuCombineInFolder();
    void onMenuCancelFolder();
    void onMenuMergeFolder();
    void onMenuMergeSelected();
    void onMenuImportAsSelection();
    void onMenuImportAsSelectionAdd();
    void onMenuTextCopyProp();
    void onMenuTextPasteProp();
    void onMenuUIColor(int entry);

private:
    WidgetCanvas* canvas() const;
    void selectFromLayer(bool add);

    std::function<WidgetCanvas*()> canvasSource;
    std::function<int(int)> rowToLayer;
    std::vector<QAction*> actions;
    int clickedLayer = -1;
};
