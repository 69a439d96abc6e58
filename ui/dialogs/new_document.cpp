/*
 * Carries values between the settings, the tabs of the New dialog and a new canvas. onFileNew
 * fills the dialog, runs it and then takes one of two ways: the template tab hands a path to a
 * callback and yields no canvas, while the other tabs go through createFromNewDialog, where the
 * current tab builds the canvas and the dialog's colour profiles are applied to it. The keys of
 * the standard tab and those shared by the tabs are written only once a document exists, so a
 * failed creation leaves them as they were.
 */
#include "ui/dialogs/new_document.h"

#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <algorithm>
#include <memory>

#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "text/messages/new_image_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/anime/widget_new_anime.h"
#include "ui/dialogs/color/widget_select_profile.h"
#include "ui/dialogs/comic/new_comic_document.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/dialog_new_image.h"
#include "ui/dialogs/new_dialog_keys.h"
#include "ui/dialogs/size_fields.h"
#include "ui/dialogs/widget_new_file.h"

namespace {

// A colour channel of the remembered background, held to a byte.
void readChannel(const QSettings* settings, const char* name, int shift, uint32_t& color) {
    int value = 0;
    // An absent key leaves this byte of color as the caller preset it, so a partly stored colour
    // keeps 255 in its missing channels.
    if (!ReadNewDialogInt(settings, name, value)) return;
    value = std::clamp(value, 0, 255);
    // Clears the channel's byte, then fills it: with shift 8, a value of 32 turns 0xFFFFFFFF into
    // 0xFFFF20FF, and a stored 300 has already become 255.
    color = (color & ~(0xFFu << shift)) | (uint32_t(value) << shift);
}

void restoreStandard(WidgetNewStandard& tab, const QSettings* settings,
                     const QString& historyPath) {
    int value = 0;
    QString text;
    if (ReadNewDialogInt(settings, "width", value)) tab.setWidthPixels(value);
    if (ReadNewDialogInt(settings, "height", value)) tab.setHeightPixels(value);
    if (ReadNewDialogInt(settings, "dpi", value)) tab.setDpi(value);
    if (ReadNewDialogInt(settings, "layer", value)) tab.setLayerIndex(value);
    if (ReadNewDialogInt(settings, "widthUnit", value)) tab.setWidthUnit(value);
    if (ReadNewDialogInt(settings, "heightUnit", value)) tab.setHeightUnit(value);
    if (ReadNewDialogText(settings, "widthStr", text)) tab.setWidthText(text);
    if (ReadNewDialogText(settings, "heightStr", text)) tab.setHeightText(text);
    // Set through a static function, so the index is not tied to this one tab. Without the key it
    // stays what it was, and setBackground below takes whatever bgIndex() then gives.
    if (ReadNewDialogInt(settings, "bgIndex", value)) WidgetNewStandard::setBgIndex(value);
    // Opaque white, the colour used when no channel is stored. The top byte stays 0xFF, as no
    // channel below has shift 24.
    uint32_t color = 0xFFFFFFFFu;
    readChannel(settings, "bgColorR", 16, color);
    readChannel(settings, "bgColorG", 8, color);
    readChannel(settings, "bgColorB", 0, color);
    if (!historyPath.isEmpty()) {
        tab.loadHistory(historyPath);
        tab.updateHistoryList();
    }
    tab.setBackground(tab.bgIndex(), color);
}

// The new document of the canvas: false when it cannot be had.
bool newDocument(WidgetCanvas& canvas, int width, int height, int dpi, int kind) {
    // The validity test must come first, since the right side goes through the canvas pointer.
    if (!canvas.isValid() || !canvas.canvas()->InitDocument(width, height, kind, dpi)) return false;
    canvas.updateMaterialButtons();
    return true;
}

// Makes the canvas and its document first, and writes the keys and the history after that. Until
// release() the canvas belongs to the unique_ptr, so the early return deletes it together with its
// place under mainWindow.
WidgetCanvas* createStandard(WidgetNewStandard& tab, QWidget* mainWindow, QSettings* settings,
                             const QString& historyPath) {
    auto canvas = std::make_unique<WidgetCanvas>(mainWindow);
    // A side of 0 or less (a typed "0", a damaged key) becomes 1, as the engine would make it.
    const int width = std::clamp(tab.widthPixels(), 1, kNewImageMaxSide);
    // The number keys below store these clamped sides, while widthStr and heightStr store the
    // tab's own text: a height of 0 is remembered as 1 under "height".
    const int height = std::clamp(tab.heightPixels(), 1, kNewImageMaxSide);
    const int dpi = tab.dpi();
    const neet::CMangaSettings* appSettings =
        canvas->manager() ? canvas->manager()->GetSettings() : nullptr;
    // The program's settings choose the exact layer kind for colour and for gray. Without a
    // manager or its settings, the fixed kinds stand in. A layer index other than 1 means colour.
    int kind = appSettings ? appSettings->GetNewColorLayerKind() : neet::kLayer32bpp;
    if (tab.layerIndex() == 1)
        kind = appSettings ? appSettings->GetNewGrayLayerKind() : neet::kLayer8bpp;
    if (!newDocument(*canvas, width, height, dpi, kind)) return nullptr;

    neet::CMangaEngine* document = canvas->engine();
    const int background = tab.bgIndex();
    // Index 0 shows the checker and index 1 a plain colour. With any index but 1, bgColor stays as
    // InitDocument left it.
    document->checkerBG = background == 0;
    if (background == 1) document->bgColor = tab.bgColor();
    // The background was changed after the document was set up, so the view is brought up to date
    // afterwards.
    canvas->canvas()->UpdateView();

    WriteNewDialogKey(settings, "width", width);
    WriteNewDialogKey(settings, "height", height);
    WriteNewDialogKey(settings, "widthUnit", tab.widthUnit());
    WriteNewDialogKey(settings, "heightUnit", tab.heightUnit());
    WriteNewDialogKey(settings, "widthStr", tab.widthText());
    WriteNewDialogKey(settings, "heightStr", tab.heightText());
    WriteNewDialogKey(settings, "dpi", dpi);
    WriteNewDialogKey(settings, "layer", tab.layerIndex());
    WriteNewDialogKey(settings, "bgIndex", background);
    // With another background the colour keys are left alone, so the last plain colour is still
    // there for the next dialog.
    if (background == 1) {
        // The same shifts as in restoreStandard, the other way round: 0xFF336699 is stored as 51,
        // 102 and 153. The top byte is not stored.
        WriteNewDialogKey(settings, "bgColorR", int((document->bgColor >> 16) & 0xFF));
        WriteNewDialogKey(settings, "bgColorG", int((document->bgColor >> 8) & 0xFF));
        WriteNewDialogKey(settings, "bgColorB", int(document->bgColor & 0xFF));
    }
    // The entry is added before the save, so that it can be part of the file written.
    tab.addHistory();
    if (!historyPath.isEmpty()) tab.saveHistory(historyPath);
    // Ownership passes to the caller here, beside the parent's.
    return canvas.release();
}

// OK on the template tab: the chosen picture opens as an untitled document of its own window.
// With no picture in the folder nothing opens.
void openFromTemplate(DialogNew& dialog, QSettings* settings, const TNewTemplates& templates) {
    const WidgetNewFile* tab = dialog.templateTab();
    const QString path = tab->chosenPath();
    if (!path.isEmpty() && templates.open) templates.open(path);
    // The tab is remembered even when nothing opened. The index is written only with a picture, so
    // an empty folder does not overwrite the earlier choice.
    WriteNewDialogKey(settings, "tabIndex", DialogNew::kTemplateTab);
    if (!path.isEmpty()) WriteNewDialogKey(settings, "templateIndex", tab->chosenIndex());
    WriteNewDialogKey(settings, "profileRGB", dialog.profileRGB());
    WriteNewDialogKey(settings, "profileCMYK", dialog.profileCMYK());
}

}  // namespace

void restoreNewDialog(DialogNew& dialog, QSettings* settings, const QString& historyPath) {
    int tabIndex = 0;
    if (ReadNewDialogInt(settings, "tabIndex", tabIndex)) dialog.setRememberedTab(tabIndex);
    // The animation tab keeps its number whichever tabs come before it.
    if (tabIndex == WidgetNewAnime::kTabNumber)
        dialog.setRememberedTab(dialog.tabWidget()->indexOf(dialog.animeTab()));
    restoreNewAnime(*dialog.animeTab(), settings);
    QString path;
    // One string serves both reads, because a setter runs only after its own read has filled it.
    if (ReadNewDialogText(settings, "profileRGB", path)) dialog.setProfileRGB(path);
    if (ReadNewDialogText(settings, "profileCMYK", path)) dialog.setProfileCMYK(path);
    restoreStandard(*dialog.standardTab(), settings, historyPath);
    restoreComicTab(*dialog.comicTab(), settings);
}

WidgetCanvas* createFromNewDialog(DialogNew& dialog, QWidget* mainWindow, QSettings* settings,
                                  const QString& historyPath) {
    // These tabs are recognised by their widgets and not by number, since their places can shift
    // with the tabs before them.
    const bool animeTab = dialog.tabWidget()->currentWidget() == dialog.animeTab();
    const bool comicTab = dialog.tabWidget()->currentWidget() == dialog.comicTab();
    // Tabs without a document of their own make nothing.
    if (dialog.currentTab() != 0 && !animeTab && !comicTab) return nullptr;
    WidgetCanvas* canvas =
        animeTab   ? createNewAnime(*dialog.animeTab(), mainWindow, settings)
        : comicTab ? createComicDocument(*dialog.comicTab(), mainWindow, settings)
                   : createStandard(*dialog.standardTab(), mainWindow, settings, historyPath);
    // Leaves before the shared keys are written, so a failed creation changes neither the
    // remembered tab nor the profiles.
    if (!canvas) return nullptr;
    // The chooser belongs to the dialog and not to a tab, so its profiles are applied here,
    // whichever tab made the document.
    if (neet::CMangaICCProfiles* icc =
            canvas->engine() ? canvas->engine()->GetICCProfiles() : nullptr)
        dialog.profileChooser()->applyToDocument(*icc);
    // Stored as kTabNumber and not as the tab's present place, which is the value restoreNewDialog
    // looks for when it turns the number back into a place.
    WriteNewDialogKey(settings, "tabIndex",
                      animeTab ? WidgetNewAnime::kTabNumber : dialog.currentTab());
    WriteNewDialogKey(settings, "profileRGB", dialog.profileRGB());
    WriteNewDialogKey(settings, "profileCMYK", dialog.profileCMYK());
    return canvas;
}

WidgetCanvas* onFileNew(QWidget* mainWindow, QSettings* settings, const QString& historyPath,
                        const TNewTemplates& templates) {
    // Held here in spite of its parent, so that each return deletes it. Left to the parent, a
    // dialog would pile up for each use of the command.
    auto dialog = std::make_unique<DialogNew>(mainWindow, templates.folder);
    if (templates.showFolder) dialog->templateTab()->setFolderOpener(templates.showFolder);
    restoreNewDialog(*dialog, settings, historyPath);
    if (dialog->exec() != QDialog::Accepted) return nullptr;
    // Handled before createFromNewDialog, which returns null for a tab without a document of its
    // own; that null would bring up the failure message below.
    if (dialog->currentTab() == DialogNew::kTemplateTab) {
        openFromTemplate(*dialog, settings, templates);
        return nullptr;
    }
    // Asked only of the tab in use: a size typed on the standard tab means nothing when another
    // tab makes the document.
    const bool reduced = dialog->tabWidget()->currentWidget() == dialog->standardTab() &&
                         dialog->standardTab()->sizeReduced();
    WidgetCanvas* canvas = createFromNewDialog(*dialog, mainWindow, settings, historyPath);
    if (!canvas) {
        QMessageBox::warning(mainWindow, QString(), uiTextTool(kToolTextProcessFailed));
        return nullptr;
    }
    const neet::CMangaEngine* document = canvas->engine();
    if (reduced && document) {
        // The arguments fill the text in order: the limit, then the width and height read back
        // from the document, which are the sides it really got.
        QMessageBox::information(mainWindow, QString(),
                                 uiTextNewImage(kNewImageTextSizeReduced)
                                     .arg(kNewImageMaxSide)
                                     .arg(document->GetWidth())
                                     .arg(document->GetHeight()));
    }
    return canvas;
}
