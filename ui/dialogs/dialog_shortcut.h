// The shortcut settings dialog, listing the commands of one category with their keys, and the key
// entry dialog its Edit button opens. Both change the command table at once; the caller keeps a
// copy to put back on Cancel.
#pragma once

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QSize>

#include "ui/hub/command_table.h"

class QDialogButtonBox;
class QKeyEvent;
class QLabel;
class QListView;
class QPushButton;
class QTableWidget;
class WidgetResource;

class DialogShortcut : public QDialog {
    Q_OBJECT

public:
    // The eleven categories, in the order of the list; each lists the commands whose ids begin
    // with its prefix.
    static constexpr int kCategoryCount = 11;
    static const char* categoryPrefix(int row);

    explicit DialogShortcut(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Copies of the commands of the current category, in table order: the table's rows.
    QList<CommandEntry> categoryEntries() const;
    void refreshTable();

    QListView* categoryView() const { return categories; }
    QTableWidget* commandView() const { return table; }
    QPushButton* editButton() const { return edit; }
    QPushButton* clearButton() const { return clear; }
    QPushButton* initButton() const { return init; }

public slots:
    void onCategory(QModelIndex idx);
    void onTable(QModelIndex idx);
    void onCellChanged(int i0, int i1, int i2, int i3);
    void onEdit();
    void onClear();
    void onInit();

private:
    void updateButtons();

    QListView* categories = nullptr;
    QTableWidget* table = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* clear = nullptr;
    QPushButton* init = nullptr;
};

class DialogShortcutInput : public QDialog {
    Q_OBJECT

public:
    explicit DialogShortcutInput(QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

    // The command being edited: filled by the caller before the dialog runs, read back after OK.
    CommandEntry command;

    QLabel* keyLabel() const { return keyText; }
    QLabel* statusLabel() const { return status; }
    QLabel* conflictLabel() const { return conflict; }
    QPushButton* overwriteButton() const { return overwrite; }
    QPushButton* okButton() const;
    int pressedKeys() const { return pressed; }

public slots:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void onOverwirte();

private:
    WidgetResource* picture = nullptr;
    QLabel* prompt = nullptr;
    QLabel* keyText = nullptr;
    QLabel* status = nullptr;
    QLabel* conflict = nullptr;
    QPushButton* overwrite = nullptr;
    int pressed = 0;
    QDialogButtonBox* buttons = nullptr;
};
