/*
 * Collects the options for rasterising a document and keeps them between uses. The widget loads
 * its choices from the shared export memory when built, and updateForDocument then fills the area
 * list to suit the document; that call must come before the area is read. remember() writes the
 * choices back, and the dialog merely wraps the widget with OK and Cancel.
 */
#include "ui/dialogs/dialog_raster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "engine/document/document.h"
#include "engine/selection/selection.h"
#include "image/qt/window_util.h"
#include "text/messages/raster_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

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
    // Left empty here, with a current index of -1, until updateForDocument adds the entries.
    area = new QComboBox(this);
    areaRow->addWidget(area, 2);
    box->addLayout(areaRow);
    skipText = new QCheckBox(text(kRasterTextSkipText), this);
    box->addWidget(skipText);
    noHalftone = new QCheckBox(text(kRasterTextNoHalftone), this);
    box->addWidget(noHalftone);

    output->setCurrentIndex(ExportMemory().raster.output);
    blackWhite->setChecked(ExportMemory().raster.blackWhite);
    skipText->setChecked(ExportMemory().raster.skipText);
    noHalftone->setChecked(ExportMemory().raster.noHalftone);
}

// Can be called again for another document, since the list is rebuilt each time. The entries must
// be added in the order of the area constants, because the list index itself is used as the area
// value.
void WidgetRasterOption::updateForDocument(const neet::CMangaEngine* document) {
    area->clear();
    area->addItem(text(kRasterTextAreaFirst + kAreaCanvas));
    area->addItem(text(kRasterTextAreaFirst + kAreaTombo));
    // A spread document gets two entries. Without a document the list is complete and stays
    // enabled.
    if (!document || !document->comicGuide.spread) {
        area->addItem(text(kRasterTextAreaFirst + kAreaFinish));
        area->addItem(text(kRasterTextAreaFirst + kAreaSafe));
    }
    // An index remembered from a longer list may not exist in this one: 3 against a list of two
    // entries falls back to the canvas.
    if (ExportMemory().raster.area >= area->count()) ExportMemory().raster.area = kAreaCanvas;
    bool enabled = true;
    if (document) {
        enabled = document->comicGuide.visible;
        const neet::CMangaSelection* selection = document->GetSelection(document->currentSelection);
        // A selection or a hidden comic guide forces the whole canvas and locks the list. The
        // remembered area is overwritten too, so the earlier choice does not return with the next
        // document.
        if ((selection && selection->IsSelected()) || !enabled) {
            ExportMemory().raster.area = kAreaCanvas;
            enabled = false;
        }
    }
    area->setEnabled(enabled);
    area->setCurrentIndex(ExportMemory().raster.area);
}

int WidgetRasterOption::outputIndex() const {
    return output->currentIndex();
}

int WidgetRasterOption::areaIndex() const {
    // A locked list counts as the canvas whatever its index says.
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
    ExportMemory().raster.output = output->currentIndex();
    // An area list that was never filled has index -1, which is stored as 0 so that the memory
    // holds a usable index.
    ExportMemory().raster.area = qMax(0, area->currentIndex());
    ExportMemory().raster.blackWhite = blackWhite->isChecked();
    ExportMemory().raster.skipText = skipText->isChecked();
    ExportMemory().raster.noHalftone = noHalftone->isChecked();
}

QString WidgetRasterOption::text(int id) const {
    return uiTextRaster(id);
}

// Affects widgets built later; one that already exists keeps what its boxes show.
void WidgetRasterOption::resetRemembered() {
    ExportMemory().raster = {};
}

// The area list is still empty after construction, so the option widget needs updateForDocument
// before the dialog is shown.
DialogRaster::DialogRaster(QWidget* parent)
    : DialogKeptPosition(parent, ExportMemory().rasterPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(text(kRasterTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    option = new WidgetRasterOption(this);
    box->addWidget(option);
    box->addWidget(okCancelButtons(this));
}

QString DialogRaster::text(int id) const {
    return uiTextRaster(id);
}

QSize DialogRaster::sizeHint() const {
    // The width is scaled to the interface, and the layout's minimum size supplies the height.
    return QSize(neet::ScaleUI(300), 1);
}

// Clears the window position and the option values together, as they are stored separately in the
// export memory.
void DialogRaster::resetRemembered() {
    ExportMemory().rasterPosition.Forget();
    WidgetRasterOption::resetRemembered();
}
