/*
 * Builds the options dialog around a record in OtherDialogMemory() that outlives it. The
 * constructor reads the kind and the box switch from that record, the two slots write each change
 * back, and hiding stores the place that the next show returns to. The box's size goes through the
 * settings instead, by way of the size box helpers. Which controls can be used is worked out in
 * updateEnabled, so it has to run after each change of kind or switch.
 */
#include "ui/dialogs/online/dialog_post_skrawl_param.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <QShowEvent>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/size_box_rows.h"

namespace {

constexpr int kTextTitle = 36;
constexpr int kTextFitsIn = 37;
constexpr int kTextCanvasImage = 39;
constexpr int kTextWorkspaceImage = 40;
constexpr int kTextTransparent = 17;
constexpr int kWorkspaceType = 1;
const char* const kWidthKey = "skrawlSketchDialog/width";
const char* const kHeightKey = "skrawlSketchDialog/height";

}  // namespace

DialogPostSkrawlParam::DialogPostSkrawlParam(QWidget* parent, QSettings* settings,
                                             QWidget* centreOn)
    : QDialog(parent), settings(settings), centreOn(centreOn) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    auto* box = new QVBoxLayout(this);

    type = new QComboBox(this);
    type->addItem(uiTextGeneral(kTextCanvasImage));
    type->addItem(uiTextGeneral(kTextWorkspaceImage));
    // A remembered value other than 1 selects the canvas picture.
    type->setCurrentIndex(OtherDialogMemory().skrawl.type == kWorkspaceType ? kWorkspaceType : 0);
    box->addWidget(type);

    transparent = new QCheckBox(uiTextGeneral(kTextTransparent), this);
    box->addWidget(transparent);

    auto* limitRow = new QHBoxLayout;
    limit = new QCheckBox(uiTextGeneral(kTextFitsIn), this);
    limit->setChecked(OtherDialogMemory().skrawl.limit);
    limitRow->addWidget(limit);
    box->addLayout(limitRow);

    sizeBox = AddSizeBoxRows(this, box, settings, kWidthKey, kHeightKey);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(okCancelButtons(this));
    box->addLayout(buttonRow);

    // The remembered values are in place by now, but no slot has run, as the connections come
    // later; this call gives the controls their first state.
    updateEnabled();
    // clicked comes only from the user, unlike toggled, so a setChecked from code neither changes
    // the memory nor calls updateEnabled.
    connect(limit, &QCheckBox::clicked, this, &DialogPostSkrawlParam::onCheckLimit);
    connect(type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogPostSkrawlParam::onComboType);
}

int DialogPostSkrawlParam::postType() const {
    return type->currentIndex();
}

bool DialogPostSkrawlParam::isTransparent() const {
    return transparent->isChecked();
}

bool DialogPostSkrawlParam::sizeLimit(int& width, int& height) {
    if (!limit->isChecked()) return false;
    return ReadSizeBox(sizeBox, settings, width, height);
}

QSize DialogPostSkrawlParam::sizeHint() const {
    // Smaller than the rows need on purpose of layout: the layout's minimum size then decides, and
    // the dialog opens as small as its content allows.
    return QSize(1, 1);
}

void DialogPostSkrawlParam::resetRemembered() {
    // Clears placed along with the choices, so the next show centres again.
    OtherDialogMemory().skrawl = {};
}

void DialogPostSkrawlParam::onCheckLimit(bool checked) {
    OtherDialogMemory().skrawl.limit = checked;
    updateEnabled();
}

void DialogPostSkrawlParam::onComboType(int index) {
    OtherDialogMemory().skrawl.type = index;
    updateEnabled();
}

void DialogPostSkrawlParam::updateEnabled() {
    // For the workspace picture all four controls are off. For the canvas picture the two fields
    // also need the box switch. Disabling keeps the check marks, so going back to the canvas
    // brings the earlier choice back.
    const bool canvas = type->currentIndex() != kWorkspaceType;
    transparent->setEnabled(canvas);
    limit->setEnabled(canvas);
    sizeBox.width->setEnabled(canvas && limit->isChecked());
    sizeBox.height->setEnabled(canvas && limit->isChecked());
}

void DialogPostSkrawlParam::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (OtherDialogMemory().skrawl.placed) {
        // move and the pos() stored on hiding both count the window frame, so the dialog does not
        // creep by a title bar each time.
        move(OtherDialogMemory().skrawl.position);
    } else if (centreOn) {
        // window() gives the top-level window, so centreOn may be a widget inside it.
        neet::CenterOnMainWindow(*this, *centreOn->window());
    }
}

void DialogPostSkrawlParam::hideEvent(QHideEvent* event) {
    OtherDialogMemory().skrawl.position = pos();
    OtherDialogMemory().skrawl.placed = true;
    QDialog::hideEvent(event);
}
