// The brush panel's button bar: the brush store, add (with its menu), add a group, duplicate and
// delete, enabled from the list's state; the adds and the delete run the list's operations.
#pragma once

#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class WidgetBrushList;

class WidgetBrushBottom : public QWidget {
    Q_OBJECT

public:
    explicit WidgetBrushBottom(WidgetBrushList* list, QWidget* parent = nullptr);

    static QString text(int id);
    // Whether the eraser tool is current (the add button then adds an eraser at once) and
    // whether a document is open with how many layers (the canvas entries of the add menu).
    void setEraserSource(std::function<bool()> source) { eraserTool = std::move(source); }
    void setDocumentSource(std::function<int()> layers) { documentLayers = std::move(layers); }
    // The delete question; tests answer it without a box. Returns true to delete.
    void setConfirm(std::function<bool(const QString&)> ask) { confirm = std::move(ask); }

    QToolBar* toolBar() const { return bar; }
    QAction* storeAction() const { return store; }
    QAction* addAction() const { return add; }
    QAction* folderAction() const { return folder; }
    QAction* duplicateAction() const { return duplicate; }
    QAction* removeAction() const { return remove; }
    QMenu* addMenu() const { return menu; }
    QAction* menuAction(int id) const;

signals:
    // After every add, duplicate and remove: control and preview follow the list.
    void panelRefreshRequested();
    void storeRequested();
    void presetRequested();
    // A bitmap brush of the active document: 0 its merged picture, 1 its layers.
    void canvasBrushRequested(int kind);

public slots:
    void onAdd();
    void onAddNormal();
    void onAddBitmap();
    void onAddScript();
    void onAddCanvasMerged();
    void onAddCanvasLayer();
    void onAddPreset();
    void onAddStore();
    void onAddEraser();
    void onFolder();
    void onDuplicate();
    void onRemove();
    void updatePanel();

private:
    void refreshAfterAdd();

    WidgetBrushList* list;
    QToolBar* bar = nullptr;
    QAction* store = nullptr;
    QAction* add = nullptr;
    QAction* folder = nullptr;
    QAction* duplicate = nullptr;
    QAction* remove = nullptr;
    QMenu* menu = nullptr;
    QAction* menuItems[6] = {};
    std::function<bool()> eraserTool;
    std::function<int()> documentLayers;
    std::function<bool(const QString&)> confirm;
};
