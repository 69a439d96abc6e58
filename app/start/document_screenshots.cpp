#include "app/start/document_screenshots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "app/autosave/auto_save_state.h"
#include "app/form/main_window_form.h"
#include "app/start/filter_e_screenshots.h"
#include "app/start/filter_f_screenshots.h"
#include "app/start/filter_g_screenshots.h"
#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "app/window/main_window_docks.h"
#include "app/window/option_bars.h"
#include "app/window/refresh_flags.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/document/tool_options.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_effect.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/auto_save.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_border.h"
#include "ui/dialogs/dialog_export.h"
#include "ui/dialogs/dialog_layer_prop.h"
#include "ui/dialogs/dialog_save_options.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_bottom.h"
#include "ui/panels/layers/widget_layer_list.h"
#include "ui/panels/navi/widget_navi.h"

namespace {

// A wave across the middle of the canvas (moved down by `drop` pixels), as a hand would draw it.
void drawWave(WidgetCanvas* canvas, double drop = 0.0) {
    const QPointF centre(canvas->width() / 2.0, canvas->height() / 2.0 + drop);
    const double span = std::min(canvas->width(), canvas->height()) * 0.35;
    const int moves = 120;
    const auto at = [&](int i) {
        const double t = double(i) / moves;
        return centre + QPointF((t - 0.5) * 2.0 * span, std::sin(t * 6.2831853 * 2.0) * span * 0.4);
    };
    sendScreenshotMouse(canvas, QEvent::MouseButtonPress, at(0));
    for (int i = 1; i <= moves; ++i) sendScreenshotMouse(canvas, QEvent::MouseMove, at(i));
    sendScreenshotMouse(canvas, QEvent::MouseButtonRelease, at(moves));
}

// A straight drag from the left quarter to the right quarter of the canvas, slightly rising.
void dragAcross(WidgetCanvas* canvas) {
    const double w = canvas->width(), h = canvas->height();
    const QPointF from(w * 0.25, h * 0.55), to(w * 0.75, h * 0.45);
    const int moves = 20;
    sendScreenshotMouse(canvas, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= moves; ++i)
        sendScreenshotMouse(canvas, QEvent::MouseMove, from + (to - from) * (double(i) / moves));
    sendScreenshotMouse(canvas, QEvent::MouseButtonRelease, to);
}

void sendListMouse(QWidget* list, QEvent::Type type, QPoint p) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), list->mapToGlobal(p),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(list, &event);
}

// Beside the painted layer: a folder holding a clipped layer with a mask and a folder inside it,
// a masking layer, a hidden layer, and a layer at half opacity on top.
void buildLayerTree(WidgetCanvas* canvas, MainWindow* w) {
    neet::CMangaEngine* doc = canvas->engine();
    if (!doc) return;
    const int width = doc->GetWidth(), height = doc->GetHeight();
    auto add = [&](int32_t kind, const wchar_t* name, int32_t parent) {
        int32_t index = -1;
        neet::CMangaLayer* l = doc->layers.Append(&index);
        if (!l || !l->Init(kind, width, height, doc)) return l;
        l->SetId(doc->GetMaxLayerId() + 1);
        l->SetName(name);
        l->SetParentId(parent);
        return l;
    };
    neet::CMangaLayer* inner = add(neet::kLayerFolder, L"Inner folder", -1);
    neet::CMangaLayer* ink = add(neet::kLayer8bpp, L"Ink", -1);
    neet::CMangaLayer* shade = add(neet::kLayer32bpp, L"Shade", -1);
    neet::CMangaLayer* outer = add(neet::kLayerFolder, L"Characters", -1);
    neet::CMangaLayer* stencil = add(neet::kLayer8bpp, L"Stencil", -1);
    neet::CMangaLayer* hidden = add(neet::kLayer32bpp, L"Sketch", -1);
    neet::CMangaLayer* top = add(neet::kLayer32bpp, L"Colour notes", -1);
    if (!inner || !ink || !shade || !outer || !stencil || !hidden || !top) return;
    inner->SetParentId(outer->GetId());
    ink->SetParentId(outer->GetId());
    shade->SetParentId(outer->GetId());
    shade->SetClipping(1);
    shade->AddMask();
    stencil->SetMasking(1);
    hidden->SetVisible(0);
    top->SetAlpha(128);
    doc->RebuildParentIndices();
    for (int i = 0; i < doc->layers.GetCount(); ++i) doc->GetLayer(i)->RefreshAll(true);
    doc->SetActiveLayer(doc->layers.GetCount() - 1);
    w->refreshPanels(RefreshFlag::LAYER_R);
}

void grabLayerDock(MainWindow* w, const QString& path) {
    if (QDockWidget* dock = w->dock(kDockLayer)) {
        dock->raise();
        if (dock->isVisible()) dock->grab().save(path);
    }
}

// The middle of the outline drawBrokenOutline draws.
QPointF outlineCentre(WidgetCanvas* canvas) {
    return QPointF(canvas->width() / 2.0, canvas->height() / 2.0);
}

// A line from a to b as a hand would draw it.
void drawLine(WidgetCanvas* canvas, QPointF a, QPointF b) {
    const int moves = 40;
    sendScreenshotMouse(canvas, QEvent::MouseButtonPress, a);
    for (int k = 1; k <= moves; ++k)
        sendScreenshotMouse(canvas, QEvent::MouseMove, a + (b - a) * (double(k) / moves));
    sendScreenshotMouse(canvas, QEvent::MouseButtonRelease, b);
}

// A box around the canvas's middle whose left side breaks for 8 pixels around the middle.
void drawBrokenOutline(WidgetCanvas* canvas) {
    const QPointF c = outlineCentre(canvas);
    const double h = std::min(canvas->width(), canvas->height()) * 0.25;
    const QPointF corners[] = {c + QPointF(-h, -4), c + QPointF(-h, -h), c + QPointF(h, -h),
                               c + QPointF(h, h),   c + QPointF(-h, h),  c + QPointF(-h, 4)};
    for (size_t i = 0; i + 1 < std::size(corners); ++i)
        drawLine(canvas, corners[i], corners[i + 1]);
}

void clickAt(WidgetCanvas* canvas, QPointF p) {
    sendScreenshotMouse(canvas, QEvent::MouseButtonPress, p);
    sendScreenshotMouse(canvas, QEvent::MouseButtonRelease, p);
}

// The current layer's watercolour edge set to a type (4 pixels wide) and drawn.
void setWatercolourEdge(WidgetCanvas* canvas, int type) {
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    if (!layer) return;
    layer->GetEffect().SetType(type);
    layer->GetEffect().SetEdgeWidth(4);
    layer->OnUpdate();
    // The view's tiles hold the layer as it was drawn before the effect.
    canvas->canvas()->RebuildView();
    canvas->onUpdate();
}

using TSteps = std::vector<std::function<void()>>;

void runStep(MainWindow* w, std::shared_ptr<TSteps> steps, size_t index) {
    if (index >= steps->size()) return;
    QTimer::singleShot(600, w, [w, steps, index] {
        (*steps)[index]();
        runStep(w, steps, index + 1);
    });
}

}  // namespace

void scheduleDocumentScreenshots(MainWindow& window, const QString& folder) {
    MainWindow* w = &window;
    const QString file = QDir::tempPath() + "/screenshot-document.mdp";
    // Each step runs on its own tick, half a second after the one before, so that the canvas
    // thread and the window have painted.
    auto steps = std::make_shared<TSteps>();
    steps->push_back([w, folder] {
        // The dialog runs modally inside the New command; a tick from inside it takes its
        // picture and accepts it.
        QTimer::singleShot(700, w, [folder] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->grab().save(folder + "/new_dialog.png");
                dialog->accept();
            }
        });
        neet::CMangaManager::Instance().GetBrushManager()->brush.SetPreset(12, true, false, 0.0);
        w->form()->action_FileNew->trigger();
    });
    steps->push_back([w] {
        if (WidgetCanvas* canvas = w->currentCanvas()) drawWave(canvas);
    });
    steps->push_back([w, folder] {
        // The painted wave made a bitmap brush (Add Bitmap Brush (Canvas)); a document past 1024
        // pixels a side is refused instead, and the refusal is what the picture shows.
        QTimer::singleShot(700, w, [folder] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->grab().save(folder + "/brush_from_canvas_refused.png");
                box->accept();
            }
        });
        if (WidgetBrush* brush = w->brushPanel()) brush->bottom()->onAddCanvasMerged();
    });
    steps->push_back([w, folder] {
        if (QDockWidget* dock = w->dock(kDockBrush)) {
            dock->show();
            dock->raise();
            dock->grab().save(folder + "/dock_brush_from_canvas.png");
        }
    });
    steps->push_back([w] {
        // A blue wave beside the black one: the rim darkens and deepens a colour visibly.
        neet::CBrushManager* tools = neet::CMangaManager::Instance().GetBrushManager();
        const uint32_t fore = tools->GetForeColor();
        tools->SetForeColor(0xFF2F7FD8u);
        if (WidgetCanvas* canvas = w->currentCanvas()) {
            drawWave(canvas, std::min(canvas->width(), canvas->height()) * 0.12);
            setWatercolourEdge(canvas, 2);
        }
        tools->SetForeColor(fore);
    });
    steps->push_back([w, folder] {
        // The painted layer with the strong watercolour edge, then back to none.
        w->grab().save(folder + "/watercolour_edge.png");
        if (WidgetCanvas* canvas = w->currentCanvas()) setWatercolourEdge(canvas, 0);
    });
    steps->push_back([w, folder] {
        // The Filter menu open over the painted document, its entries as the state update
        // leaves them.
        QMenu* menu = w->form()->menu_Filter;
        w->updateFilterMenu();
        const QRect title = w->menuBar()->actionGeometry(menu->menuAction());
        menu->popup(w->menuBar()->mapToGlobal(title.bottomLeft()));
        QTimer::singleShot(300, w, [w, menu, folder] {
            w->grab().save(folder + "/menu_filter.png");
            menu->hide();
        });
    });
    steps->push_back([w] {
        w->updateFilterMenu();
        w->form()->action_FilterCloud->trigger();
    });
    steps->push_back([w, folder] {
        // The clouded canvas, then the cloud undone for the rest of the road.
        w->grab().save(folder + "/filter_cloud.png");
        w->updateEditMenu();
        w->form()->action_EditUndo->trigger();
    });
    steps->push_back([w] {
        if (WidgetCanvas* canvas = w->currentCanvas()) buildLayerTree(canvas, w);
    });
    steps->push_back([w, folder] { grabLayerDock(w, folder + "/dock_layer.png"); });
    steps->push_back([w, folder] {
        // A drag held over the folder's row: the dragged row fades and the folder glows.
        WidgetLayerList* list = w->layerPanel()->list();
        const int h = LayerListView::rowHeight();
        sendListMouse(list, QEvent::MouseMove, QPoint(list->width() / 2, h / 2));
        sendListMouse(list, QEvent::MouseButtonPress, QPoint(list->width() / 2, h / 2));
        sendListMouse(list, QEvent::MouseMove, QPoint(list->width() / 2, h + h / 2));
        sendListMouse(list, QEvent::MouseMove, QPoint(list->width() / 2, 2 * h + h / 2));
        list->repaint();
        grabLayerDock(w, folder + "/dock_layer_drag.png");
        // Released where it was pressed: nothing moves.
        sendListMouse(list, QEvent::MouseMove, QPoint(list->width() / 2, h / 2));
        sendListMouse(list, QEvent::MouseButtonRelease, QPoint(list->width() / 2, h / 2));
    });
    steps->push_back([w] {
        // The navigator with the view turned and zoomed in, so the frame is a small turned
        // outline on the wave, and both of its bars shown.
        WidgetCanvas* canvas = w->currentCanvas();
        WidgetNavi* navi = w->naviPanel();
        if (!canvas || !navi) return;
        if (QDockWidget* dock = w->dock(kDockNavi)) {
            dock->show();
            dock->raise();
        }
        for (int i = 0; i < 4; ++i) canvas->zoomIn();
        canvas->rotateViewRight();
        navi->syncRotationBar(true);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(navi, &enter);
        navi->picture()->updatePicture(true);
    });
    steps->push_back([w, folder] {
        if (QDockWidget* dock = w->dock(kDockNavi)) dock->grab().save(folder + "/dock_navi.png");
        WidgetCanvas* canvas = w->currentCanvas();
        if (canvas) {
            canvas->resetViewFlipRotation();
            canvas->zoomFit();
        }
        if (WidgetNavi* navi = w->naviPanel()) {
            navi->syncRotationBar(w->prefs().showNaviRot);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(navi, &leave);
        }
    });
    steps->push_back([w, folder] {
        // The export options as File > Export opens them, then with JPEG chosen; cancelled.
        QTimer::singleShot(700, w, [folder] {
            if (auto* dialog = qobject_cast<DialogExport*>(QApplication::activeModalWidget())) {
                dialog->grab().save(folder + "/export_dialog.png");
                dialog->formatBox()->setCurrentIndex(kExportJpeg);
                dialog->onFormat(kExportJpeg);
                dialog->grab().save(folder + "/export_dialog_jpeg.png");
                dialog->reject();
            }
            DialogExport::resetRemembered();
        });
        w->form()->action_FileExport->trigger();
    });
    steps->push_back([w, folder] {
        // The questions of a PNG and a JPEG save, as the save presets them.
        DialogPng png(w);
        png.setTransparent(true);
        png.show();
        png.grab().save(folder + "/png_dialog.png");
        png.hide();
        DialogJpeg jpeg(w);
        jpeg.setQuality(95);
        jpeg.show();
        jpeg.grab().save(folder + "/jpeg_dialog.png");
        jpeg.hide();
        // The PSD options of a document of one plain layer.
        DialogPsd psd(w);
        psd.updateForDocument(true);
        psd.show();
        psd.grab().save(folder + "/psd_dialog.png");
        psd.hide();
    });
    // The layer properties as Layer > Properties opens them: the painted 32-bit layer, then a
    // new 8-bit layer with its colour, palette and halftone rows; cancelled, the layer taken back.
    for (const bool mono : {false, true}) {
        steps->push_back([w, folder, mono] {
            WidgetCanvas* canvas = w->currentCanvas();
            if (!canvas) return;
            if (mono) canvas->controller()->Frame().AddLayer(3, false);
            const QString name = mono ? "/layer_properties_8bit.png" : "/layer_properties.png";
            QTimer::singleShot(700, w, [folder, name] {
                if (auto* dialog =
                        qobject_cast<DialogLayerProp*>(QApplication::activeModalWidget())) {
                    dialog->grab().save(folder + name);
                    dialog->reject();
                }
            });
            w->form()->action_LayerPropDialog->trigger();
            if (mono) w->form()->action_EditUndo->trigger();
        });
    }
    steps->push_back([w, folder] {
        w->grab().save(folder + "/canvas_painted.png");
        // Tool > Gradient and a drag across the canvas: one gradient over the painting.
        w->toolActionGradient->trigger();
        if (WidgetCanvas* canvas = w->currentCanvas()) dragAcross(canvas);
    });
    steps->push_back([w, folder] {
        w->grab().save(folder + "/canvas_gradient.png");
        w->form()->action_EditUndo->trigger();
        w->setBrushTool();
        w->form()->action_SelectAll->trigger();
    });
    // The marching ants run on the window's timers; a tick later they are drawn.
    steps->push_back([w, folder] {
        w->grab().save(folder + "/canvas_select_all.png");
        w->form()->action_EditUndo->trigger();
    });
    steps->push_back([w] { w->form()->action_EditUndo->trigger(); });
    steps->push_back([w, folder, file] {
        w->grab().save(folder + "/canvas_undo.png");
        w->form()->action_EditRedo->trigger();
        if (WidgetCanvas* canvas = w->currentCanvas()) {
            if (canvas->saveToFile(file, true, true)) w->form()->action_FileClose->trigger();
        }
    });
    steps->push_back([w, file] {
        if (w->canvasList().empty()) w->openFileInNewCanvas(file, false, false);
    });
    steps->push_back([w, folder, file] {
        w->grab().save(folder + "/canvas_reopened.png");
        w->form()->action_FileClose->trigger();
        // The document left behind as a crash leaves it, and the question the next start asks.
        AutoSaveState& autoSave = w->autoSave();
        const TAutoSavePaths paths = autoSave.filePaths(QStringLiteral("1"));
        QFile::copy(file, paths.mdp);
        neet::WriteAutoSavePath(paths.info.toStdWString(), file.toStdWString());
        QTimer::singleShot(700, w, [folder] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->grab().save(folder + "/recovery_question.png");
                box->button(QMessageBox::No)->click();
            }
        });
        autoSave.recover();
    });
    // A gap-closed bucket fill: an outline with a break on its left side, the bucket with "Close
    // the gap" at "+++", a click inside; then the wand's marching ants around the same inside.
    steps->push_back([w] {
        QTimer::singleShot(700, w, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        w->form()->action_FileNew->trigger();
    });
    steps->push_back([w] {
        if (WidgetCanvas* canvas = w->currentCanvas()) drawBrokenOutline(canvas);
    });
    steps->push_back([w] {
        w->setBucketTool();
        const OptionGapClose& gap = w->optionBars().bucket.gap;
        if (gap.check && !gap.check->isChecked()) gap.check->click();
        if (gap.level) gap.level->setCurrentIndex(2);
        neet::CBrushManager& options = *neet::CMangaManager::Instance().GetBrushManager();
        options.bucketGapClose = neet::GapCloseSize(2);
        // A colour apart from the outline's, so the fill shows.
        options.foreColor = 0xff3a86d8u;
        if (WidgetCanvas* canvas = w->currentCanvas()) clickAt(canvas, outlineCentre(canvas));
    });
    steps->push_back([w, folder] {
        w->grab().save(folder + "/canvas_gap_fill.png");
        w->setWandTool();
        if (WidgetCanvas* canvas = w->currentCanvas()) clickAt(canvas, outlineCentre(canvas));
    });
    // The ants march on the window's timers; a tick later they are drawn.
    steps->push_back([w, folder] { w->grab().save(folder + "/canvas_wand_ants.png"); });
    // Select > Draw Selection Border around the wand's selection: the dialog as it opens, then
    // a 16-pixel band on the boundary in a red apart from the fill's blue.
    steps->push_back([w, folder] {
        neet::CMangaManager::Instance().GetBrushManager()->foreColor = 0xffc0392bu;
        w->updateMenuStates();
        QTimer::singleShot(700, w, [folder] {
            if (auto* dialog = qobject_cast<DialogBorder*>(QApplication::activeModalWidget())) {
                dialog->widthBox()->setValue(16);
                dialog->grab().save(folder + "/select_border_dialog.png");
                dialog->accept();
            }
        });
        w->form()->action_SelectBorder->trigger();
    });
    steps->push_back([w, folder] { w->grab().save(folder + "/canvas_select_border.png"); });
    addFilterScreenshotStepsE(*steps, w, folder);
    addFilterScreenshotStepsF(*steps, w, folder);
    addFilterScreenshotStepsG(*steps, w, folder);
    steps->push_back([w, file] {
        QFile::remove(file);
        // The unsaved fill asks whether to save; the answer is no.
        QTimer::singleShot(700, w, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
        });
        w->close();
    });
    runStep(w, steps, 0);
}
