// The gradient editor window: the list of gradients with its tool bar of five commands on the
// left and the current gradient's properties on the right. One modeless editor serves the whole
// program; the gradient map runs a separate one modally. Both edit the window's gradient list in
// place through a host, since this layer cannot reach the main window.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/plain/gradient.h"

class QAction;
class QScrollBar;
class QToolBar;
class GradListView;
class WidgetGradProp;
class DialogGradEdit;

// What the editor asks of the window that owns the gradient list. The current index it reads is
// kept inside the list by every command.
class GradEditHost {
public:
    virtual ~GradEditHost() = default;
    virtual std::vector<neet::CGradient>& gradients() = 0;
    virtual int currentGradientIndex() const = 0;
    virtual void setCurrentGradientIndex(int index) = 0;
    // The tool's preview and tables follow the current gradient.
    virtual void updateGradPreview() = 0;
    virtual uint32_t foreColor() const = 0;
    virtual uint32_t backColor() const = 0;
    // The window the editor is centred on and parented to.
    virtual QWidget* window() = 0;
    // The editor was opened from the menu: the gradient tool with its Custom colours.
    virtual void selectCustomGradientTool() {}
    // The editor was shown or hidden (the window enables its menu entry while it is hidden).
    virtual void editorVisibilityChanged(bool visible) {}
    // Gradient-map mode: the current gradient previewed on the active canvas.
    virtual void previewGradientMap(const neet::CGradient& gradient) {}
};

class WidgetGradList : public QWidget {
    Q_OBJECT

public:
    explicit WidgetGradList(DialogGradEdit* owner);
    ~WidgetGradList() override;

    // The scroll bar along the right edge, the view over the rest; the row cache is emptied.
    void updateList();
    // Highlights row n and makes it the window's current gradient (ignored outside the list).
    void selectIndex(int n);
    GradListView& listView() { return *view; }
    QScrollBar* scroller() const { return scrollBar; }
    QSize sizeHint() const override;

public slots:
    void onSliderChanged(int pos);
    void onSliderReleased();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    DialogGradEdit* dialog;
    QScrollBar* scrollBar;
    std::unique_ptr<GradListView> view;
};

class DialogGradEdit : public QDialog {
    Q_OBJECT

public:
    enum Mode { kModeEditor = 0, kModeGradientMap = 1 };

    DialogGradEdit(GradEditHost* host, QWidget* parent);
    ~DialogGradEdit() override;

    // The one editor: made on first use with the host's window as parent, then shown modeless.
    static void showInstance(GradEditHost* host);
    static void hideInstance();
    static bool visibleState();
    // Rows, panel and previews drawn anew when the editor is showing (the colours or the list
    // changed).
    static void refreshIfVisible();
    // The editor, null until first opened.
    static DialogGradEdit* instance();
    // Forgets the stored position, as after a restart.
    static void resetStoredPosition();
    // The editor's and its panel's texts by their own numbers, which start at 3000 in the
    // general table; a number past the table's range gives "".
    static QString text(int id);

    void setMode(int newMode);
    int mode() const { return currentMode; }
    void previewIfMapMode();
    GradEditHost& host() { return *owner; }
    // The current gradient of the host's list; the list is never empty while the editor runs.
    neet::CGradient& currentGradient();
    WidgetGradList* gradientList() { return list; }
    WidgetGradProp* properties() { return props; }
    QAction* addAction() const { return actionAdd; }
    QAction* duplicateAction() const { return actionDuplicate; }
    QAction* removeAction() const { return actionRemove; }
    QAction* exportAction() const { return actionExport; }
    QAction* importAction() const { return actionImport; }
    QSize sizeHint() const override;

    // Drops the row cache, reloads the panel and the list, repaints, updates the tool preview.
    void refreshList();

public slots:
    void onAdd();
    void onDuplicate();
    void onRemove();
    void onExport();
    void onImport();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    GradEditHost* owner;
    int currentMode = kModeEditor;
    QToolBar* toolBar = nullptr;
    QAction* actionAdd = nullptr;
    QAction* actionDuplicate = nullptr;
    QAction* actionRemove = nullptr;
    QAction* actionExport = nullptr;
    QAction* actionImport = nullptr;
    WidgetGradList* list = nullptr;
    WidgetGradProp* props = nullptr;

    static QPointer<DialogGradEdit> editor;
};
