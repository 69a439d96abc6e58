/*
 * Moves the comic tab's values between the settings and its controls, and turns the filled tab
 * into a new canvas. Restoring follows an order, because choosing a template overwrites other
 * controls. Creating initialises a document from the tab's size and resolution, lets the tab add
 * its guide and panels to it, and writes the keys back only once the document exists.
 */
#include "ui/dialogs/comic/new_comic_document.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>
#include <memory>

#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/new_dialog_keys.h"
#include "ui/dialogs/size_fields.h"

namespace {

const char* const kSizeKeys[4] = {"comicOuterWidth", "comicOuterHeight", "comicInnerWidth",
                                  "comicInnerHeight"};
const char* const kUnitKeys[4] = {"comicOuterWidthUnit", "comicOuterHeightUnit",
                                  "comicInnerWidthUnit", "comicInnerHeightUnit"};

}  // namespace

void restoreComicTab(WidgetNewComic& tab, const QSettings* settings) {
    int value = 0;
    QString text;
    // The template goes first: a changed index runs onTemplateSelect, which fills sizes, units and
    // bleed, and the remembered values below must overwrite those.
    if (ReadNewDialogInt(settings, "comicTemplate2", value) && value >= 0 &&
        value < tab.templateBox()->count())
        tab.templateBox()->setCurrentIndex(value);
    if (ReadNewDialogText(settings, "comicDpi", text)) tab.dpiBox()->setEditText(text);
    if (ReadNewDialogText(settings, "comicNuritashi", text)) tab.bleedField()->setText(text);
    if (ReadNewDialogInt(settings, "comicFrameWidth", value)) tab.frameWidthBox()->setValue(value);
    if (ReadNewDialogInt(settings, "comicBgIndex", value)) tab.setBgIndex(value);
    for (int i = 0; i < 4; ++i)
        if (ReadNewDialogText(settings, kSizeKeys[i], text)) tab.sizeField(i)->setText(text);
    for (int i = 0; i < 4; ++i)
        if (ReadNewDialogInt(settings, kUnitKeys[i], value)) tab.setUnit(i, value);
    tab.updateFrameControls();
    tab.updateCaption();
    // Setting texts from code emits no textEdited, so the pixel counts are refreshed here, after
    // resolution, texts and units are all in place.
    tab.updatePixelSizes();
}

WidgetCanvas* createComicDocument(WidgetNewComic& tab, QWidget* mainWindow, QSettings* settings) {
    auto canvas = std::make_unique<WidgetCanvas>(mainWindow);
    // An empty or zero size gives 0 from the tab, so the lower bound turns it into a one pixel
    // side.
    const int width = std::clamp(tab.canvasWidth(), 1, kNewImageMaxSide);
    const int height = std::clamp(tab.canvasHeight(), 1, kNewImageMaxSide);
    const neet::CMangaSettings* app =
        canvas->manager() ? canvas->manager()->GetSettings() : nullptr;
    const int kind = app ? app->GetNewColorLayerKind() : neet::kLayer32bpp;
    // On failure the unique_ptr destroys the canvas and the settings keep their former values.
    if (!canvas->isValid() || !canvas->canvas()->InitDocument(width, height, kind, tab.dpi()))
        return nullptr;
    canvas->updateMaterialButtons();
    // Needs the initialised document, whose resolution, size and current layer it reads. Its
    // result is not used, so a canvas lacking some panels is still returned.
    tab.setupDocument(canvas->view());
    canvas->canvas()->UpdateView();

    WriteNewDialogKey(settings, "comicTemplate2", tab.templateBox()->currentIndex());
    WriteNewDialogKey(settings, "comicDpi", tab.dpiBox()->currentText());
    WriteNewDialogKey(settings, "comicNuritashi", tab.bleedField()->text());
    WriteNewDialogKey(settings, "comicFrameWidth", tab.frameWidthBox()->value());
    WriteNewDialogKey(settings, "comicBgIndex", tab.bgIndex());
    for (int i = 0; i < 4; ++i) WriteNewDialogKey(settings, kSizeKeys[i], tab.sizeField(i)->text());
    for (int i = 0; i < 4; ++i)
        WriteNewDialogKey(settings, kUnitKeys[i], tab.unitBox(i)->currentIndex());
    return canvas.release();
}
