#include "ui/dialogs/dialog_raster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "engine/document/document.h"
#include "engine/selection/selection.h"
#include "image/qt/window_util.h"
#include "text/messages/raster_text.h"
#include "ui/dialogs/kept_position.h"

namespace {

KeptPosition g_rasterPosition;
int g_rasterOutput = kRasterColor;
int g_rasterArea = kAreaCanvas;
bool g_rasterBlackWhite = false;
bool g_rasterSkipText = false;
bool g_rasterNoHalftone = false;

}  // namespace

WidgetRasterOption::WidgetRasterOption(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(new QLabel(text(kRasterTextOutput), this), 1);
    output = new QComboBox(this);
    output->addItems({text(kRasterTextColor), text(kRasterTextGray), text(kRasterTextMono)});
    outputRow->addWidget(output, 2);
    box->addLayout(outputRow);
    blackWhite = new QCheckBox(text(kRasterTextForceBlackWhite), this);
    box->addWidget(blackWhite);
    auto* areaRow = new QHBoxLayout;
    areaRow->addWidget(new QLabel(text(kRasterTextArea), this), 1);
    area = new QComboBox(this);
    areaRow->addWidget(area, 2);
    box->addLayout(areaRow);
    skipText = new QCheckBox(text(kRasterTextSkipText), this);
    box->addWidget(skipText);
    noHalftone = new QCheckBox(text(kRasterTextNoHalftone), this);
    box->addWidget(noHalftone);

    output->setCurrentIndex(g_rasterOutput);
    blackWhite->setChecked(g_rasterBlackWhite);
    skipText->setChecked(g_rasterSkipText);
    noHalftone->setChecked(g_rasterNoHalftone);
}

void WidgetRasterOption::updateForDocument(const neet::CMangaEngine* document) {
    area->clear();
    area->addItem(text(kRasterTextAreaFirst + kAreaCanvas));
    area->addItem(text(kRasterTextAreaFirst + kAreaTombo));
    if (!document || !document->comicGuide.spread) {
        area->addItem(text(kRasterTextAreaFirst + kAreaFinish));
        area->addItem(text(kRasterTextAreaFirst + kAreaSafe));
    }
    if (g_rasterArea >= area->count()) g_rasterArea = kAreaCanvas;
    bool enabled = true;
    if (document) {
        enabled = document->comicGuide.visible;
        const neet::CMangaSelection* selection = document->GetSelection(document->currentSelection);
        if ((selection && selection->IsSelected()) || !enabled) {
            g_rasterArea = kAreaCanvas;
            enabled = false;
        }
    }
    area->setEnabled(enabled);
    area->setCurrentIndex(g_rasterArea);
}

int WidgetRasterOption::outputIndex() const {
    return output->currentIndex();
}

int WidgetRasterOption::areaIndex() const {
    return area->isEnabled() ? area->currentIndex() : kAreaCanvas;
}

bool WidgetRasterOption::isForceBlackWhite() const {
    return blackWhite->isChecked();
}

bool WidgetRasterOption::isSkipText() const {
    return skipText->isChecked();
}

bool WidgetRasterOption::isNoHalftone() const {
    return noHalftone->isChecked();
}

void WidgetRasterOption::remember() const {
    g_rasterOutput = output->currentIndex();
    g_rasterArea = qMax(0, area->currentIndex());
    g_rasterBlackWhite = blackWhite->isChecked();
    g_rasterSkipText = skipText->isChecked();
    g_rasterNoHalftone = noHalftone->isChecked();
}

QString WidgetRasterOption::text(int id) const {
    return uiTextRaster(id);
}

void WidgetRasterOption::resetRemembered() {
    g_rasterOutput = kRasterColor;
    g_rasterArea = kAreaCanvas;
    g_rasterBlackWhite = false;
    g_rasterSkipText = false;
    g_rasterNoHalftone = false;
}

DialogRaster::DialogRaster(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(text(kRasterTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    option = new WidgetRasterOption(this);
    box->addWidget(option);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
}

QString DialogRaster::text(int id) const {
    return uiTextRaster(id);
}

QSize DialogRaster::sizeHint() const {
    return QSize(neet::ScaleUI(300), 1);
}

void DialogRaster::resetRemembered() {
    g_rasterPosition.Forget();
    WidgetRasterOption::resetRemembered();
}

void DialogRaster::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    g_rasterPosition.Restore(*this);
}

void DialogRaster::hideEvent(QHideEvent* event) {
    g_rasterPosition.Keep(*this);
    QDialog::hideEvent(event);
}
