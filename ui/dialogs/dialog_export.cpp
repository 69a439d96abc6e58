/*
 * Collects the options of a still-image export and keeps its controls in step with one another.
 * Format, limit box and quality are written to the process-wide memory as soon as the user changes
 * them, so they survive Cancel. The limit's width and height go to the settings only through
 * storeSize, which the caller runs after OK. The black-or-white box is not remembered and starts
 * unchecked in each dialog.
 */
#include "ui/dialogs/dialog_export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "text/messages/raster_text.h"
#include "text/messages/save_option_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/dialogs/size_box_rows.h"

namespace {

constexpr int kTextExportTitle = 100;
constexpr int kTextFitsIn = 101;
constexpr int kTextFileFormat = 102;

const char* const kWidthKey = "exportDialog/width";
const char* const kHeightKey = "exportDialog/height";

}  // namespace

DialogExport::DialogExport(QWidget* parent, QSettings* settings, bool colouredMono)
    : DialogKeptPosition(parent, ExportMemory().exportPicture.position), settings(settings) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextExportTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(uiTextGeneral(kTextFileFormat), this), 1);
    format = new QComboBox(this);
    // The items must keep the order of EExportFormat, because the combo's index is used as the
    // format: index 2 is JPEG and brings up the quality rows.
    format->addItems({"PNG", "PNG (" + uiTextSaveOption(kSaveOptionTransparentPng) + ")", "JPEG",
                      "BMP", "GIF", "GIF (" + uiTextSaveOption(kSaveOptionTransparentGif) + ")"});
    formatRow->addWidget(format, 2);
    box->addLayout(formatRow);

    limit = new QCheckBox(uiTextGeneral(kTextFitsIn), this);
    box->addWidget(limit);
    sizeBox = AddSizeBoxRows(this, box, settings, kWidthKey, kHeightKey);

    blackWhite = new QCheckBox(uiTextRaster(kRasterTextForceBlackWhite), this);
    // While the box is disabled the user cannot check it, so isForceBlackWhite stays false for a
    // document without coloured mono layers.
    blackWhite->setEnabled(colouredMono);
    box->addWidget(blackWhite);

    jpeg = new QWidget(this);
    auto* jpegBox = new QVBoxLayout(jpeg);
    jpegBox->setContentsMargins(0, 0, 0, 0);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(uiTextSaveOption(kSaveOptionQuality), jpeg), 2);
    slider = new QSlider(Qt::Horizontal, jpeg);
    // Set before the remembered quality is loaded, as a slider clamps to its range and Qt's
    // default top of 99 would turn 100 into 99.
    slider->setRange(1, 100);
    qualityRow->addWidget(slider, 3);
    number = new QLabel(jpeg);
    qualityRow->addWidget(number, 1);
    jpegBox->addLayout(qualityRow);
    jpegBox->addWidget(new QLabel(uiTextSaveOption(kSaveOptionJpegNote), jpeg));
    jpegBox->addWidget(new QLabel(uiTextSaveOption(kSaveOptionPngAdvice), jpeg));
    box->addWidget(jpeg);

    box->addWidget(okCancelButtons(this));

    // The remembered choices are loaded before the signals are connected. The activated and
    // clicked signals do not fire for changes made in code, so the size fields, the quality number
    // and the JPEG rows are brought into line by hand.
    format->setCurrentIndex(ExportMemory().exportPicture.format);
    limit->setChecked(ExportMemory().exportPicture.limit);
    sizeBox.width->setEnabled(ExportMemory().exportPicture.limit);
    sizeBox.height->setEnabled(ExportMemory().exportPicture.limit);
    slider->setValue(ExportMemory().exportPicture.quality);
    number->setText(QString::number(slider->value()));
    connect(format, QOverload<int>::of(&QComboBox::activated), this, &DialogExport::onFormat);
    connect(limit, &QCheckBox::clicked, this, &DialogExport::onCheckLimit);
    connect(slider, &QSlider::valueChanged, this, &DialogExport::onJpegSliderChanged);
    updateFormatControls();
}

int DialogExport::formatIndex() const {
    return format->currentIndex();
}

bool DialogExport::storeSize(int& width, int& height) {
    // With the limit off, width and height are left as the caller passed them, so they mean
    // something only after a true result.
    if (!limit->isChecked()) return false;
    return ReadSizeBox(sizeBox, settings, width, height);
}

bool DialogExport::isForceBlackWhite() const {
    return blackWhite->isChecked();
}

int DialogExport::quality() const {
    // The slider's value is returned for any format, even while its row is hidden.
    return slider->value();
}

QSize DialogExport::sizeHint() const {
    // A height of 1 leaves the real height to the layout, so the window can shrink when the JPEG
    // rows go.
    return QSize(neet::ScaleUI(250), 1);
}

void DialogExport::resetRemembered() {
    ExportMemory().exportPicture = {};
}

void DialogExport::onFormat(int index) {
    ExportMemory().exportPicture.format = index;
    updateFormatControls();
}

void DialogExport::onCheckLimit(bool checked) {
    ExportMemory().exportPicture.limit = checked;
    sizeBox.width->setEnabled(checked);
    sizeBox.height->setEnabled(checked);
}

void DialogExport::onJpegSliderChanged(int position) {
    number->setText(QString::number(position));
    ExportMemory().exportPicture.quality = position;
}

void DialogExport::updateFormatControls() {
    jpeg->setVisible(format->currentIndex() == kExportJpeg);
    // Hiding or showing the JPEG rows changes the height needed, and the window does not shrink to
    // it by itself.
    adjustSize();
}
