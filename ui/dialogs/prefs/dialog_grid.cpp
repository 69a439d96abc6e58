/*
 * Builds the four-tab grid dialog and moves its contents in and out as one TGridDialogValues. The
 * constructor adds the pages in the order pixel, cm, mm, division, and that order gives the tab
 * number its meaning in setTabIndex, tabIndex and the stored values. The line edits travel as raw
 * text that is not parsed or checked here. The combo boxes travel as zero-based indices, so index
 * 0 stands for a count of 1.
 */
#include "ui/dialogs/prefs/dialog_grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 1800;
constexpr int kTextWidth = 1801;
constexpr int kTextHeight = 1802;
constexpr int kTextSubdivisions = 1803;
constexpr int kTextDivision = 1804;
// The division lists run from 1 to 40, so their valid indices are 0 to 39.
constexpr int kMaxDivisionItems = 40;

// A tab page sized by its design width; its rows stack and end with a stretch.
class GridPage : public QWidget {
public:
    GridPage(int width, QWidget* parent) : QWidget(parent), designWidth(width) {
        box = new QVBoxLayout(this);
    }
    // The height of 1 is only nominal: the page's layout still enforces the minimum height its
    // rows need.
    QSize sizeHint() const override { return QSize(neet::ScaleUI(designWidth), 1); }
    // Label, control and an optional unit in equal parts.
    void addRow(const QString& label, QWidget* control, const QString& unit) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, this), 1);
        // A null unit means no unit label, and the control then takes that share too, 2 parts of
        // 3. The test is isNull, so an empty but non-null string would still add a label.
        row->addWidget(control, unit.isNull() ? 2 : 1);
        if (!unit.isNull()) row->addWidget(new QLabel(unit, this), 1);
        box->addLayout(row);
    }
    // Call this after the last addRow; a row added later would land below the stretch.
    void finish() { box->addStretch(); }

private:
    QVBoxLayout* box = nullptr;
    int designWidth;
};

QComboBox* countCombo(int count, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    // The item at index i shows i + 1, which is why the values structure can store plain indices.
    for (int i = 1; i <= count; ++i) combo->addItem(QString::number(i));
    return combo;
}

}  // namespace

DialogGrid::DialogGrid(QWidget* parent)
    : DialogKeptPosition(parent, PrefsDialogMemory().gridPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, neet::ScaleUI(8));
    tabWidget = new QTabWidget(this);
    outer->addWidget(tabWidget);

    const QString width = uiTextGeneral(kTextWidth);
    const QString height = uiTextGeneral(kTextHeight);
    auto* pixel = new GridPage(200, tabWidget);
    pixelWidth = new QLineEdit(pixel);
    pixelHeight = new QLineEdit(pixel);
    subdivisions = countCombo(10, pixel);
    pixel->addRow(width, pixelWidth, QStringLiteral("px"));
    pixel->addRow(height, pixelHeight, QStringLiteral("px"));
    pixel->addRow(uiTextGeneral(kTextSubdivisions), subdivisions, QString());
    pixel->finish();
    tabWidget->addTab(pixel, QStringLiteral("pixel"));

    auto* cm = new GridPage(250, tabWidget);
    cmWidth = new QLineEdit(cm);
    cmHeight = new QLineEdit(cm);
    cm->addRow(width, cmWidth, QStringLiteral("cm"));
    cm->addRow(height, cmHeight, QStringLiteral("cm"));
    cm->finish();
    tabWidget->addTab(cm, QStringLiteral("cm"));

    auto* mm = new GridPage(250, tabWidget);
    mmWidth = new QLineEdit(mm);
    mmHeight = new QLineEdit(mm);
    mm->addRow(width, mmWidth, QStringLiteral("mm"));
    mm->addRow(height, mmHeight, QStringLiteral("mm"));
    mm->finish();
    tabWidget->addTab(mm, QStringLiteral("mm"));

    auto* division = new GridPage(200, tabWidget);
    columns = countCombo(kMaxDivisionItems, division);
    rows = countCombo(kMaxDivisionItems, division);
    // The limit of 50 lies above the 40 items, so it does not shorten the open list.
    columns->setMaxVisibleItems(50);
    rows->setMaxVisibleItems(50);
    division->addRow(width, columns, QString());
    division->addRow(height, rows, QString());
    division->finish();
    tabWidget->addTab(division, uiTextGeneral(kTextDivision));

    outer->addWidget(okCancelButtons(this));
    tabWidget->setCurrentIndex(0);
}

void DialogGrid::setTabIndex(int index) {
    // The bound 3 is the index of the last tab added in the constructor and must follow if tabs
    // are added or removed. For example, 7 selects tab 3 and -2 selects tab 0.
    tabWidget->setCurrentIndex(std::min(std::max(index, 0), 3));
}

int DialogGrid::tabIndex() const {
    return tabWidget->currentIndex();
}

void DialogGrid::setValues(const TGridDialogValues& v) {
    setTabIndex(v.tab);
    pixelWidth->setText(v.pixelWidth);
    pixelHeight->setText(v.pixelHeight);
    subdivisions->setCurrentIndex(v.subdivisionIndex);
    cmWidth->setText(v.cmWidth);
    cmHeight->setText(v.cmHeight);
    mmWidth->setText(v.mmWidth);
    mmHeight->setText(v.mmHeight);
    // A stored count past the list leaves no item chosen; OK then reads 1.
    columns->setCurrentIndex(v.columnIndex < columns->count() ? v.columnIndex : -1);
    // With 40 items, index 39 selects "40", while a stored 40 gives -1 and an empty choice.
    rows->setCurrentIndex(v.rowIndex < rows->count() ? v.rowIndex : -1);
}

// Reads the fields of all four tabs, not just the current one; the caller uses tab to tell which
// of them count.
TGridDialogValues DialogGrid::values() const {
    TGridDialogValues v;
    v.tab = tabIndex();
    v.pixelWidth = pixelWidth->text();
    v.pixelHeight = pixelHeight->text();
    // currentIndex() is -1 while nothing is chosen; the lower bound turns that into index 0, so no
    // negative index leaves the dialog.
    v.subdivisionIndex = std::max(subdivisions->currentIndex(), 0);
    v.cmWidth = cmWidth->text();
    v.cmHeight = cmHeight->text();
    v.mmWidth = mmWidth->text();
    v.mmHeight = mmHeight->text();
    v.columnIndex = std::max(columns->currentIndex(), 0);
    v.rowIndex = std::max(rows->currentIndex(), 0);
    return v;
}

void DialogGrid::resetRemembered() {
    PrefsDialogMemory().gridPosition.Forget();
}
