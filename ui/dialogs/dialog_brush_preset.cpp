/*
 * Lets the user choose a built-in brush preset by name and draws a sample stroke of it. The brush
 * under construction is the state that both halves share: a choice in the combo replaces it, and
 * the preview is rendered from it. The caller reads that brush after OK.
 */
#include "ui/dialogs/dialog_brush_preset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "image/qt/window_util.h"
#include "text/messages/brush_list_text.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 2500;
constexpr int kTextName = 2501;
constexpr int kMaxVisibleItems = 25;
constexpr int kPreviewWidth = 280;
constexpr int kPreviewHeight = 60;
constexpr int kScreenDpi = 96;

}  // namespace

DialogBrushPreset::DialogBrushPreset(QWidget* parent)
    : QDialog(parent), built(new neet::CBrushInfo) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);

    preview = new QLabel(this);
    preview->setFixedSize(neet::ScaleUI(kPreviewWidth), neet::ScaleUI(kPreviewHeight));
    box->addWidget(preview);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextGeneral(kTextName), this), 1);
    presets = new QComboBox(this);
    presets->setMaxVisibleItems(kMaxVisibleItems);
    // A preset's place in the combo is its preset number, which onComboSelect relies on, so the
    // items must not be sorted or filtered.
    for (int n = 0; n < neet::kPresetBrushCount; ++n) presets->addItem(presetBrushName(n));
    row->addWidget(presets, 2);
    box->addLayout(row);
    // The activated signal fires for a user's choice even when the item is already current. That
    // lets the user pick preset 0, which the combo shows from the start, and replace the default
    // brush.
    connect(presets, QOverload<int>::of(&QComboBox::activated), this,
            &DialogBrushPreset::onComboSelect);

    box->addWidget(okCancelButtons(this));
    // Needs the label at its final size, since the picture is made to fit it.
    updatePreview();
}

// Defined here, where CBrushInfo is a complete type, because the unique_ptr has to delete it.
DialogBrushPreset::~DialogBrushPreset() = default;

QSize DialogBrushPreset::sizeHint() const {
    return QSize(neet::ScaleUI(300), 1);
}

void DialogBrushPreset::onComboSelect(int index) {
    // The preset is made in a local brush, so a refused index leaves the present brush and its
    // preview as they were.
    neet::CBrushInfo chosen;
    if (!neet::MakePresetBrush(chosen, index)) return;
    chosen.name = presetBrushName(index).toStdWString();
    *built = chosen;
    updatePreview();
}

void DialogBrushPreset::paintEvent(QPaintEvent* event) {
    // The preview is a label of its own; the dialog draws nothing.
    QDialog::paintEvent(event);
}

void DialogBrushPreset::updatePreview() {
    neet::CImage32 picture;
    // The label's size is already scaled for the interface, so the stroke is drawn at that size
    // and not stretched. If the picture cannot be resized, the old preview stays.
    if (!picture.Resize(preview->width(), preview->height())) return;
    neet::CBrushEngine::RenderPreview(*built, picture, 0);
    QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
    neet::CopyToQImage(picture, image, kScreenDpi);
    preview->setPixmap(QPixmap::fromImage(image));
}
