// The layer buttons bar under the layer list: add a colour, 8-bit or 1-bit layer or a folder,
// duplicate, merge down and delete. The buttons only ask the window to run its layer commands;
// the bar builds them and enables them from the active document.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QToolBar;

class WidgetLayerBottom : public QWidget {
    Q_OBJECT

public:
    explicit WidgetLayerBottom(QWidget* parent = nullptr);

    // The layer table's text of the bar's group.
    static QString text(int item);
    // Where an added layer goes: below the current one exactly when one, and only one, of a
    // held Shift or Ctrl and the properties bar's "Add Below" box holds.
    static bool addsBelow(bool shiftOrCtrl, bool addBelowBox);

    // The "Add Below" box the add buttons read; without one it counts as unchecked.
    void setAddBelowSource(std::function<bool()> source) { addBelowBox = std::move(source); }

    QToolBar* toolBar() const { return bar; }
    QAction* addAction() const { return add; }
    QAction* add8Action() const { return add8; }
    QAction* add1Action() const { return add1; }
    QAction* addFolderAction() const { return addFolder; }
    QAction* duplicateAction() const { return duplicate; }
    QAction* mergeAction() const { return merge; }
    QAction* removeAction() const { return remove; }

signals:
    // An add button: a layer of the add kind (neet::TAddLayerKind), below the current one or
    // above it.
    void addLayerRequested(int kind, bool below);
    void addMaskRequested();
    void duplicateRequested();
    void mergeRequested();
    void removeRequested();

public slots:
    void onAdd();
    void onAddLM();
    void onAddFolder();
    void onAdd8();
    void onAdd1();
    void onDuplicate();
    void onMerge();
    void onRemove();
    // The buttons' enables from the active document; all off without one.
    void updatePanel();

private:
    // Floating work committed, then the kind asked for at the place the keys and box choose.
    void requestAdd(int kind);

    QToolBar* bar = nullptr;
    QAction* add = nullptr;
    QAction* add8 = nullptr;
    QAction* add1 = nullptr;
    QAction* addFolder = nullptr;
    QAction* addMask = nullptr;
    QAction* duplicate = nullptr;
    QAction* merge = nullptr;
    QAction* remove = nullptr;
    std::function<bool()> addBelowBox;
};
