/*
 * Runs the window's settings and print dialogs. A settings command copies stored values into the
 * dialog's controls, waits for it to close, and writes back only when it was accepted; the colour
 * dialog differs, as it changes the document's profiles while open and a cancel restores a saved
 * copy. After a write the affected canvases and panels are refreshed. Printing renders the
 * document into one picture kept for the process, shows and draws that picture without copying it,
 * and then lets the system take its memory back.
 */
#include "app/window/settings_commands.h"

#include <sys/mman.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSlider>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/start/app_state.h"
#include "app/start/monitor_profile.h"
#include "app/start/settings_names.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "base/system/heap_probe.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/engine/painter_helpers.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_options.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/color/dialog_cms.h"
#include "ui/dialogs/prefs/dialog_about.h"
#include "ui/dialogs/prefs/dialog_env.h"
#include "ui/dialogs/prefs/dialog_grid.h"
#include "ui/dialogs/prefs/dialog_guide.h"
#include "ui/dialogs/prefs/dialog_pen.h"
#include "ui/dialogs/print/dialog_print.h"
#include "ui/dialogs/print/print_layout.h"
#include "ui/panels/brush/edit/brush_gamma.h"
#include "ui/panels/navi/widget_navi.h"

namespace {

constexpr int kTextNoPrinter = 70;
constexpr int kTextNoMemory = 700;
constexpr uint32_t kPrintBackground = 0xFFFFFFFFu;
constexpr uint32_t kGuideColour = 0xFF00E0E0u;

neet::CMangaSettings* Settings() {
    return neet::CMangaManager::Instance().GetSettings();
}

// The rotation list: 90, 45, 30, 15; any other step shows as 90.
int RotationIndex(int step) {
    return step == 45 ? 1 : step == 30 ? 2 : step == 15 ? 3 : 0;
}
// Inverse of RotationIndex for the listed steps; a stored 60 shows as entry 0, so accepting the
// preferences turns it into 90.
int RotationStep(int index) {
    return index == 1 ? 45 : index == 2 ? 30 : index == 3 ? 15 : 90;
}

}  // namespace

// Without a data folder the profile path stays empty rather than becoming "/" plus a name, which
// would point at the root of the file system.
void buildColorProfileList(const MainWindow& window) {
    const QString own =
        window.dataFolderPath().isEmpty()
            ? QString()
            : window.dataFolderPath() + QLatin1Char('/') + SettingsNames::iccProfile();
    neet::AppColorProfileList().Build(neet::IccProfileFolders(own.toStdWString()));
    publishMonitorProfile(window.dataFolderPath().isEmpty() ? QString()
                                                            : AppState::instance()->tmpFolder());
}

void editGridSettings(MainWindow& window) {
    neet::CMangaSettings* app = Settings();
    if (!app) return;
    DialogGrid dialog;
    // The dialog works on its own copy of the values, so a cancel leaves the stored grid as it
    // was.
    dialog.setValues(GridDialogValues(app->grid));
    if (dialog.exec() != QDialog::Accepted) return;
    ApplyGridDialogValues(dialog.values(), app->grid);
    if (WidgetCanvas* canvas = window.currentCanvas()) canvas->relayout();
    window.updateViewMenu();
}

void addGuideFromDialog(MainWindow& window) {
    WidgetCanvas* canvas = window.currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e || !canvas->controller()) return;
    DialogGuide dialog(e->GetDpi(), &window);
    if (dialog.exec() != QDialog::Accepted) return;
    neet::CMangaGuide guide;
    guide.direction = dialog.isHorizontal();
    guide.position = dialog.position();
    guide.color = kGuideColour;
    if (!canvas->controller()->Frame().AddGuide(guide)) return;
    // The new guide would stay unseen while guides are hidden, so adding one shows them.
    if (neet::CMangaSettings* app = Settings()) app->guidesShown = true;
    canvas->updateTitle();
    window.refreshPanels(RefreshFlag::CHILD);
    window.updateViewMenu();
}

void runColorManagement(MainWindow& window) {
    WidgetCanvas* canvas = window.currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    neet::CMangaICCProfiles* s = e ? e->GetICCProfiles() : nullptr;
    if (!s) return;
    // Taken before the dialog gets the profiles, because it edits them in place and this copy is
    // the way back on a cancel.
    const TSavedColorSettings saved = saveColorSettings(*s);
    auto applied = [&window, canvas]() {
        canvas->relayout();
        canvas->onUpdateDirty();
        window.refreshPanels(RefreshFlag::COLOR | RefreshFlag::NAVI);
    };
    DialogCMS dialog(s, neet::AppColorProfileList(), applied);
    dialog.iccFolder = AppState::instance()->iccProfileFolder();
    if (dialog.exec() == QDialog::Accepted) {
        canvas->setModified(true);
        AppState::instance()->useMonitorProfile = dialog.monitorBox->isChecked();
    } else {
        restoreColorSettings(*s, saved);
    }
    // Needed after a cancel too, since the canvas may still show the colours tried in the dialog.
    canvas->onUpdateDirty();
    window.refreshAfterColorProfileChange();
}

// The values live in several places, among them the engine's settings, the manager, the window's
// preferences and the application state. An option needs a line both before and after the dialog:
// with only the first the user's change is lost, and with only the second accepting overwrites the
// stored value with the control's default.
void runPreferences(MainWindow& window) {
    neet::CMangaSettings* app = Settings();
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    MainWindowPrefs& p = window.prefs();
    AppState* state = AppState::instance();
    if (!app) return;
    DialogEnv dialog;
    WidgetEnvUI& ui = *dialog.pageUI;
    WidgetEnvLayer& layer = *dialog.pageLayer;
    WidgetEnvEtc& etc = *dialog.pageEtc;
    ui.wheelInvert->setChecked(app->wheelReverse);
    ui.wheelSmooth->setChecked(app->wheelSmooth);
    ui.sensitivity->setValue(app->wheelSmoothSens);
    ui.rotation->setCurrentIndex(RotationIndex(app->rotateStep));
    ui.zoomType->setCurrentIndex(std::clamp(app->zoomType, 0, 2));
    ui.zoomDir->setCurrentIndex(std::clamp(app->zoomDir, 0, 1));
    ui.naviRotation->setChecked(p.showNaviRot);
    ui.fullPath->setChecked(state->fullPathInTitle);
    ui.memory->setChecked(p.showCanvasUsingMemory);
    ui.keshelButton->setChecked(p.showKeshelButton);
    ui.skrawlButton->setChecked(p.showSkrawlButton);
    ui.touchRotate->setChecked(manager.IsMultiTouchRotate());
    ui.fingerPaint->setChecked(manager.IsSingleTouchPaint());
    ui.rotateSnap->setChecked(app->rotateSnap);
    ui.twoFingerUndo->setChecked(app->doubleTapUndo);
    ui.threeFingerRedo->setChecked(app->tripleTapRedo);
    layer.folderType->setCurrentIndex(std::clamp(app->layerFolderType, 0, 1));
    layer.thumbMin->setChecked(app->layerThumbMin);
    layer.removeWarning->setChecked(p.layerRemoveWarning);
    etc.antiAlias->setChecked(p.initAA);
    etc.undoLayerVisible->setChecked(app->undoLayerVisible);
    etc.referenceSync->setChecked(state->referenceSync);
    etc.hand->setCurrentIndex(app->rightHanded ? 0 : 1);
    etc.selection->setCurrentIndex(neet::UseAltModifier() ? 1 : 0);
    etc.thumbEnable->setChecked(p.autoThumb);
    etc.thumbFolder->setText(p.autoThumbFolder);
    etc.thumbSide->setCurrentText(QString::number(p.autoThumbMax));
    etc.autoSave->setChecked(p.autoSave);
    etc.autoSaveHistory->setChecked(p.autoSaveHistory);
    // Any host other than the secondary one shows as the primary, and accepting then stores the
    // primary.
    etc.server->setCurrentIndex(p.webViewDomain == secondaryServiceHost() ? 1 : 0);
    // Kept to compare after the write, so that cursors are loaded again only when the hand really
    // changed.
    const bool handBefore = app->rightHanded;
    if (dialog.exec() != QDialog::Accepted) return;

    app->wheelReverse = ui.wheelInvert->isChecked();
    app->wheelSmooth = ui.wheelSmooth->isChecked();
    app->SetWheelSmoothSens(ui.sensitivity->value());
    app->SetRotateStep(RotationStep(ui.rotation->currentIndex()));
    app->zoomType = ui.zoomType->currentIndex();
    app->zoomDir = ui.zoomDir->currentIndex();
    p.showNaviRot = ui.naviRotation->isChecked();
    state->fullPathInTitle = ui.fullPath->isChecked();
    p.showCanvasUsingMemory = ui.memory->isChecked();
    p.showKeshelButton = ui.keshelButton->isChecked();
    p.showSkrawlButton = ui.skrawlButton->isChecked();
    manager.SetMultiTouchRotate(ui.touchRotate->isChecked());
    manager.SetSingleTouchPaint(ui.fingerPaint->isChecked());
    app->rotateSnap = ui.rotateSnap->isChecked();
    app->doubleTapUndo = ui.twoFingerUndo->isChecked();
    app->tripleTapRedo = ui.threeFingerRedo->isChecked();
    app->layerFolderType = layer.folderType->currentIndex();
    app->layerThumbMin = layer.thumbMin->isChecked();
    p.layerRemoveWarning = layer.removeWarning->isChecked();
    p.initAA = etc.antiAlias->isChecked();
    app->undoLayerVisible = etc.undoLayerVisible->isChecked();
    state->referenceSync = etc.referenceSync->isChecked();
    app->rightHanded = etc.hand->currentIndex() != 1;
    neet::SetUseAltModifier(false);
    if (etc.selection->currentIndex() == 1) neet::SetUseAltModifier(true);
    // Read back from the engine, so the saved preference holds the state that is really in force.
    p.selectSubAlt = neet::UseAltModifier();
    p.autoThumb = etc.thumbEnable->isChecked();
    p.autoThumbFolder = thumbnailFolderName(etc.thumbFolder->text());
    p.autoThumbMax = thumbnailLongestSide(etc.thumbSide->currentText());
    p.autoSave = etc.autoSave->isChecked();
    p.autoSaveHistory = etc.autoSaveHistory->isChecked();
    p.webViewDomain =
        etc.server->currentIndex() == 1 ? secondaryServiceHost() : primaryServiceHost();

    // Comes after all the writes above, so that open documents take the new values and not a
    // mixture.
    manager.ApplySettingsToDocuments();
    if (WidgetCanvas* canvas = window.currentCanvas()) {
        if (neet::CMangaEngine* e = canvas->engine()) e->UpdateAllThumbnails();
        window.updateCanvasTitle(canvas);
        canvas->relayout();
    }
    if (app->rightHanded != handBefore) {
        // Every canvas in the window's list loads its cursors again, while the title and layout
        // above are renewed for the current one only.
        for (WidgetCanvas* canvas : window.canvasList()) canvas->loadCursors();
        neet::SetPreviewPenMode(app->rightHanded ? 1 : 0);
    }
    if (WidgetNavi* navi = window.naviPanel()) navi->syncRotationBar(p.showNaviRot);
    window.refreshPanels(RefreshFlag::LAYER | RefreshFlag::BRUSHLIST);
}

void applyTabletApi(int choice) {
    neet::CMangaSettings* app = Settings();
    if (!app) return;
    // Mode 1 is set first and stays when the choice is negative; 0 or more then replaces it.
    app->SetTabletMode(1);
    if (choice >= 0) app->SetTabletMode(choice);
}

void runBrushPreferences(MainWindow& window) {
    neet::CMangaSettings* app = Settings();
    neet::CBrushManager* tools = neet::CMangaManager::Instance().GetBrushManager();
    MainWindowPrefs& p = window.prefs();
    if (!app || !tools) return;
    DialogEnvBrush dialog;
    dialog.penApi->setCurrentIndex(std::clamp(app->GetTabletMode(), 0, 2));
    dialog.wintabPressure->setChecked(app->wintabSens);
    dialog.coordinates->setCurrentIndex(std::clamp(p.brushCoord, 0, 1));
    dialog.gamma->setValue(tools->pressureGamma);
    dialog.rightButton->setCurrentIndex(app->rightSpoit ? 1 : 0);
    dialog.huion->setChecked(p.huion);
    if (dialog.exec() != QDialog::Accepted) return;
    window.setTabletApiChoice(dialog.penApi->currentIndex());
    applyTabletApi(window.tabletApiChoice());
    app->wintabSens = dialog.wintabPressure->isChecked();
    p.brushCoord = dialog.coordinates->currentIndex();
    app->rightSpoit = dialog.rightButton->currentIndex() == 1;
    p.huion = dialog.huion->isChecked();
    // The two switches run opposite: with huion ticked the fix is 0, without it 1.
    tools->penDriverFix = p.huion ? 0 : 1;
    const double g = dialog.gamma->value();
    // NaN compares false with both bounds and would pass through the clamp, so a value that is not
    // finite leaves the old gamma in place.
    if (std::isfinite(g))
        tools->pressureGamma =
            std::clamp(g, WidgetBrushGamma::kMinGamma, WidgetBrushGamma::kMaxGamma);
}

void selectTabletApi(MainWindow& window) {
    DialogTabletAPI dialog;
    dialog.setChoice(window.tabletApiChoice());
    // Zero is QDialog::Rejected, so a closed or cancelled dialog changes nothing.
    if (dialog.exec() == 0) return;
    window.setTabletApiChoice(dialog.choice());
    applyTabletApi(window.tabletApiChoice());
}

void runAbout(MainWindow& window) {
    DialogAbout dialog(&window);
    dialog.openDebug = [&window]() { window.showDebugWindow(); };
    dialog.openBenchmark = [&window]() { window.showBenchmarkWindow(); };
    dialog.openRasterTests = [&window]() { window.showRasterTestWindow(); };
    dialog.exec();
}

void showLastStroke(MainWindow& window) {
    WidgetCanvas* canvas = window.currentCanvas();
    if (!canvas) return;
    DialogLastStroke dialog(canvas);
    dialog.textView()->clear();
    dialog.textView()->setPlainText(lastStrokeText(canvas->rawTabletSamples()));
    dialog.exec();
}

// Prints through the caller's printer when one is given, otherwise through one owned by this call.
// The printer is settled first, since the dialog and the target rectangle need its paper size and
// resolution; then the document is rendered, the dialog asks for the placement, and the page is
// drawn.
void runPrint(MainWindow& window, WidgetCanvas* canvas, QPrinter* given) {
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e) return;
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = given;
    if (!printer) {
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            for (const QPrinterInfo& candidate : QPrinterInfo::availablePrinters()) {
                if (!candidate.isNull()) {
                    info = candidate;
                    break;
                }
            }
        }
        if (info.isNull()) {
            QMessageBox::warning(&window, QString(), uiTextTool(kTextNoPrinter));
            return;
        }
        own = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer = own.get();
    }
    // The page's corner is the paper's corner, so the target rectangle is measured on the paper.
    printer->setFullPage(true);
    const int dpi = printer->resolution();
    const QRect paperRect = printer->pageLayout().fullRectPixels(dpi);
    const int paperW = paperRect.width();
    const int paperH = paperRect.height();
    if (paperW <= 0 || paperH <= 0 || dpi <= 0) {
        QMessageBox::warning(&window, QString(), uiTextTool(kTextNoPrinter));
        return;
    }

    // The whole document over white; the picture is printed straight from its pixels, so the
    // render is the only large block, and it is asked for before anything is drawn.
    const int w = e->GetWidth();
    const int h = e->GetHeight();
    neet::CImage32& image = keptPrintPicture();
    bool opaque = false;
    if (!renderForPrint(*e, image, &opaque)) {
        releasePrintPicture();
        QMessageBox::warning(&window, QString(), uiTextTool(kTextNoMemory));
        return;
    }
    // Printed or cancelled, the pages are offered back until the next print.
    struct TRest {
        // Declared before the picture and the dialog, so it is destroyed after them: they may
        // still use the pixels that restPrintPicture gives up. It also covers each return below.
        ~TRest() { restPrintPicture(); }
    } rest;
    const QImage picture = printImageOf(image, opaque);

    DialogPrint dialog(QRect(0, 0, paperW, paperH), dpi, picture, e->GetDpi());
    if (dialog.exec() != QDialog::Accepted) return;
    QRect target;
    if (!printTargetRect(paperW, paperH, dialog.mode(), printScaleFromText(dialog.scaleText()), dpi,
                         w, h, e->GetDpi(), target))
        return;
    printPicture(*printer, picture, target);
}

// Fills the image at the document's full size and returns false when the size is not positive, the
// memory cannot be had or the render fails. The caller must not use the image after false.
bool renderForPrint(neet::CMangaEngine& e, neet::CImage32& image, bool* opaque) {
    const int w = e.GetWidth();
    const int h = e.GetHeight();
    if (w <= 0 || h <= 0) return false;
    // A second print at the same size reuses the pixels and skips both the probe and the
    // allocation; their old contents do not matter, as the whole picture is rendered anew.
    const bool kept =
        image.Width() == w && image.Height() == h && image.HasPixels() && !image.UsesInlineBuffer();
    if (!kept) {
        // A picture of another size goes first, so that the probe sees its memory free.
        image.Resize(1, 1);
        // Widened before multiplying: 30000 by 30000 pixels need 3600000000 bytes, more than a
        // 32-bit int can hold.
        const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4u;
        if (!neet::CanAllocateNow(bytes)) return false;
        if (!image.Resize(w, h) || image.Width() != w || image.Height() != h) return false;
        // Fresh pages, first touched by the band jobs: large pages fault far less often.
        neet::AdviseLargePages(image);
    }
    neet::CMangaDrawOption option;
    WidgetCanvas::defaultExportOptions(e, option);
    option.SetBackground(e, kPrintBackground);
    // Bands on the thread pool: a large print is one render of the whole document.
    return neet::CMangaEngine::RenderToFlatImageParallel(image, &e, option, nullptr, opaque);
}

// The QImage only points at the image's pixels, so the image must outlive it and must not be
// resized meanwhile. RGB32 ignores the alpha byte and spares the blending that ARGB32 needs, which
// fits only a picture without transparency.
QImage printImageOf(const neet::CImage32& image, bool opaque) {
    return QImage(reinterpret_cast<const uchar*>(image.Pixels()), image.Width(), image.Height(),
                  image.BytesPerRow(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

neet::CImage32& keptPrintPicture() {
    // One picture for the process: prints run one at a time on the window's thread.
    static neet::CImage32 picture;
    return picture;
}

// Offers the picture's memory to the system without freeing it. The size and address stay valid,
// so the next print of that size can write into it again, but until then the old pixels may read
// as zeros.
void restPrintPicture() {
#if defined(__linux__) && defined(MADV_FREE)
    // Whole large pages only: a partly offered one would be split.
    neet::CImage32& image = keptPrintPicture();
    constexpr uintptr_t kPage = uintptr_t(2) << 20;
    if (!image.HasPixels() || image.UsesInlineBuffer()) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(image.pixels);
    const uintptr_t bytes = uintptr_t(image.bytesPerRow) * uintptr_t(image.height);
    // The start is rounded up and the end down to 2 MiB borders, so no neighbouring memory is
    // touched. A block from 5 to 15 MiB offers 6 to 14, which is 8 MiB.
    const uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (start + bytes) & ~(kPage - 1);
    // A block with no whole large page inside gives an end at or before the beginning; the test
    // keeps the unsigned difference from wrapping.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_FREE);
#endif
}

// Shrinking to one pixel gives the large block back; the next renderForPrint then goes through the
// memory probe again.
void releasePrintPicture() {
    keptPrintPicture().Resize(1, 1);
}

// Scales the whole picture into the target, given in printer pixels from the paper's corner. False
// means the printer could not be opened or the painting could not be ended; success is known only
// after end, which completes the job.
bool printPicture(QPrinter& printer, const QImage& picture, const QRect& target) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.drawImage(QRectF(target), picture, QRectF(picture.rect()));
    return painter.end();
}
