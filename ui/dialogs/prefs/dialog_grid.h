// The grid settings dialog: one tab per kind of grid (pixels, centimetres, millimetres,
// divisions); the tab current at OK names the kind, and only its fields are taken.
#pragma once

#include <QDialog>

#include "ui/dialogs/grid_values.h"
#include "ui/dialogs/kept_position.h"

class QComboBox;
class QLineEdit;
class QTabWidget;

class DialogGrid : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogGrid(QWidget* parent = nullptr);

    // Tab min(max(i, 0), 3).
    void setTabIndex(int index);
    int tabIndex() const;
    void setValues(const TGridDialogValues& values);
    TGridDialogValues values() const;

    QTabWidget* tabs() const { return tabWidget; }
    QLineEdit* pixelWidth = nullptr;
    QLineEdit* pixelHeight = nullptr;
    QComboBox* subdivisions = nullptr;
    QLineEdit* cmWidth = nullptr;
    QLineEdit* cmHeight = nullptr;
    QLineEdit* mmWidth = nullptr;
    QLineEdit* mmHeight = nullptr;
    QComboBox* columns = nullptr;
    QComboBox* rows = nullptr;

    static void resetRemembered();

private:
    QTabWidget* tabWidget = nullptr;
};
