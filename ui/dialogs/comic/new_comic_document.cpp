#include "ui/dialogs/comic/new_comic_document.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>
#include <memory>

#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/size_fields.h"

namespace {

QString key(const char* name) {
    return QStringLiteral("newDialog/") + QLatin1String(name);
}

bool readInt(const QSettings* settings, const char* name, int& out) {
    if (!settings || !settings->contains(key(name))) return false;
    bool ok = false;
    const int value = settings->value(key(name)).toInt(&ok);
    if (ok) out = value;
    return ok;
}

bool readText(const QSettings* settings, const char* name, QString& out) {
    if (!settings || !settings->contains(key(name))) return false;
    out = settings->value(key(name)).toString();
    return true;
}

const char* const kSizeKeys[4] = {"comicOuterWidth", "comicOuterHeight", "comicInnerWidth",
                                  "comicInnerHeight"};
const char* const kUnitKeys[4] = {"comicOuterWidthUnit", "comicOuterHeightUnit",
                                  "comicInnerWidthUnit", "comicInnerHeightUnit"};

}  // namespace

void restoreComicTab(WidgetNewComic& tab, const QSettings* settings) {
    int value = 0;
    QString text;
    if (readInt(settings, "comicTemplate2", value) && value >= 0 &&
        value < tab.templateBox()->count())
        tab.templateBox()->setCurrentIndex(value);
    if (readText(settings, "comicDpi", text)) tab.dpiBox()->setEditText(text);
    if (readText(settings, "comicNuritashi", text)) tab.bleedField()->setText(text);
    if (readInt(settings, "comicFrameWidth", value)) tab.frameWidthBox()->setValue(value);
    if (readInt(settings, "comicBgIndex", value)) tab.setBgIndex(value);
    for (int i = 0; i < 4; ++i)
        if (readText(settings, kSizeKeys[i], text)) tab.sizeField(i)->setText(text);
    for (int i = 0; i < 4; ++i)
        if (readInt(settings, kUnitKeys[i], value)) tab.setUnit(i, value);
    tab.updateFrameControls();
    tab.updateCaption();
    tab.updatePixelSizes();
}

WidgetCanvas* createComicDocument(WidgetNewComic& tab, QWidget* mainWindow, QSettings* settings) {
    auto canvas = std::make_unique<WidgetCanvas>(mainWindow);
    const int width = std::clamp(tab.canvasWidth(), 1, kNewImageMaxSide);
    const int height = std::clamp(tab.canvasHeight(), 1, kNewImageMaxSide);
    const neet::CMangaEngine* engine = canvas->engine();
    const neet::CMangaSettings* app = engine ? engine->settings : nullptr;
    const int kind = app ? app->GetNewColorLayerKind() : neet::kLayer32bpp;
    if (!canvas->isValid() || !canvas->canvas()->InitDocument(width, height, kind, tab.dpi()))
        return nullptr;
    canvas->updateMaterialButtons();
    tab.setupDocument(canvas->view());
    canvas->canvas()->UpdateView();

    if (settings) {
        auto write = [settings](const char* name, const QVariant& v) {
            settings->setValue(key(name), v);
        };
        write("comicTemplate2", tab.templateBox()->currentIndex());
        write("comicDpi", tab.dpiBox()->currentText());
        write("comicNuritashi", tab.bleedField()->text());
        write("comicFrameWidth", tab.frameWidthBox()->value());
        write("comicBgIndex", tab.bgIndex());
        for (int i = 0; i < 4; ++i) write(kSizeKeys[i], tab.sizeField(i)->text());
        for (int i = 0; i < 4; ++i) write(kUnitKeys[i], tab.unitBox(i)->currentIndex());
    }
    return canvas.release();
}
