// The layer properties and buttons bars over the real window's current document: the opacity
// trackbar's drag and release, its floor and presets, the blend list of folders and layers, the
// clipping box on the bottom layer, the flag boxes on several selected layers, the add buttons'
// place from Shift, Ctrl and "Add Below", the buttons' enables at the layer limit, and both bars
// showing the current layer at once after New, Open, a tab switch and a closed tab.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "base/numeric/math_util.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/pixel/blend.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "tests/formats/psd/psd_test_util.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/panels/layers/widget_layer_bottom.h"
#include "ui/panels/layers/widget_layer_panel.h"
#include "ui/widgets/widget_trackbar.h"

namespace documents_test {
namespace {

class LayerBarsTest : public DocumentWindowTest {
protected:
    WidgetLayerPanel& Bar() { return *window->layerPropertiesBar(); }
    WidgetLayerBottom& Buttons() { return *window->layerBottom(); }
    neet::CMangaEngine& Doc(WidgetCanvas* canvas) { return *canvas->engine(); }
    neet::CMangaLayer& Current(WidgetCanvas* canvas) {
        return *canvas->engine()->layers.GetCurrentItem();
    }

    // A mouse event on the trackbar at a fraction of its width.
    void Slide(QEvent::Type type, double fraction) {
        WidgetTrackbarSimple* bar = Bar().opacityBar();
        const QPoint at(int(fraction * (bar->width() - 1)), bar->height() / 2);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    // A click on the bar's button of the action, with the modifiers held.
    void ClickButton(QAction* action, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* button = Buttons().toolBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, modifiers);
        // A plain event after it leaves no modifier held for what follows.
        QTest::mouseMove(button);
        Settle();
    }

    // A click on the box's indicator; its row may be wider than its text.
    void ClickBox(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
        Settle();
    }

    // Three 32-bit layers above the first, the top one current.
    WidgetCanvas* ThreeLayerDocument() {
        WidgetCanvas* canvas = NewDocument(48, 32, 72);
        if (!canvas) return nullptr;
        for (int i = 0; i < 3; ++i) window->runLayerCommand(neet::kAddColour, false);
        return canvas;
    }
};

TEST_F(LayerBarsTest, WithoutADocumentEverythingIsDisabled) {
    Bar().updateFromLayer();
    Buttons().updatePanel();
    EXPECT_FALSE(Bar().blendCombo()->isEnabled());
    EXPECT_EQ(Bar().blendCombo()->currentIndex(), 0);
    EXPECT_FALSE(Bar().opacityBar()->isEnabled());
    EXPECT_EQ(Bar().opacityLabel()->text(), "---");
    for (QCheckBox* box : {Bar().protectBox(), Bar().clippingBox(), Bar().lockBox(),
                           Bar().showActiveBox(), Bar().referenceBox(), Bar().addBelowBox()})
        EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
    for (QAction* action : Buttons().toolBar()->actions())
        if (!action->isSeparator()) EXPECT_FALSE(action->isEnabled());
    // The slots do nothing and nothing breaks.
    Bar().onLock();
    Bar().onActAlpha(4);
    Bar().modeChange(3);
    Slide(QEvent::MouseButtonPress, 0.5);
    Slide(QEvent::MouseButtonRelease, 0.5);
    EXPECT_EQ(Bar().opacityLabel()->text(), "---");
}

TEST_F(LayerBarsTest, DraggingOpacityChangesOnlyTheLabelAndTheReleaseIsOneStep) {
    WidgetCanvas* canvas = ThreeLayerDocument();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(Bar().opacityLabel()->text(), "100 %");
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();

    Slide(QEvent::MouseButtonPress, 0.9);
    const QString pressed = Bar().opacityLabel()->text();
    EXPECT_NE(pressed, "100 %");
    Slide(QEvent::MouseMove, 0.5);
    const QString moved = Bar().opacityLabel()->text();
    EXPECT_NE(moved, pressed);
    // Nothing reached the document while dragging.
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);

    Slide(QEvent::MouseButtonRelease, 0.5);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Opacity");
    const int alpha = Current(canvas).GetAlpha();
    EXPECT_EQ(int(Bar().opacityBar()->model().knobAt(0)), alpha);
    EXPECT_EQ(Bar().opacityLabel()->text(), moved);
    EXPECT_EQ(WidgetLayerPanel::percentText(alpha), moved);
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));

    // The floor: all the way left is opacity 3, 1 %.
    Slide(QEvent::MouseButtonPress, 0.0);
    Slide(QEvent::MouseMove, -0.5);
    EXPECT_EQ(Bar().opacityLabel()->text(), "1 %");
    Slide(QEvent::MouseButtonRelease, -0.5);
    EXPECT_EQ(Current(canvas).GetAlpha(), WidgetLayerPanel::kMinOpacity);

    // Several selected layers take it as one "Opacity2" step.
    neet::CMangaEngine& e = Doc(canvas);
    for (int i : {1, 2}) e.layers.SetSelected(i, true);
    e.layers.FixSelection();
    Slide(QEvent::MouseButtonPress, 0.5);
    Slide(QEvent::MouseMove, 1.5);
    Slide(QEvent::MouseButtonRelease, 1.5);
    EXPECT_EQ(NewestStepLabel(canvas), "Opacity2");
    for (int i : {1, 2, 3}) EXPECT_EQ(e.GetLayer(i)->GetAlpha(), 255) << i;
}

TEST_F(LayerBarsTest, PresetsAndTheCustomPercent) {
    WidgetCanvas* canvas = ThreeLayerDocument();
    ASSERT_NE(canvas, nullptr);
    const QList<QAction*> actions = Bar().presetActions();
    ASSERT_EQ(actions.size(), 12);
    EXPECT_EQ(actions[0]->text(), "10 %");
    EXPECT_EQ(actions[9]->text(), "100 %");
    EXPECT_EQ(actions[11]->text(), "Custom...");
    // The presets reach below the trackbar's floor.
    const struct {
        int action;
        int alpha;
    } cases[] = {{0, 26}, {4, 128}, {9, 255}, {10, 168}};
    for (const auto& c : cases) {
        actions[c.action]->trigger();
        EXPECT_EQ(Current(canvas).GetAlpha(), c.alpha) << c.action;
        EXPECT_EQ(NewestStepLabel(canvas), "Opacity");
    }
    // The custom percent is the window's setting, 66 until the dialog sets another.
    EXPECT_EQ(Bar().customOpacity(), 66);
    window->prefs().layerCustomOpacity = 40;
    actions[10]->trigger();
    EXPECT_EQ(Current(canvas).GetAlpha(), neet::PercentToByte(40));
    EXPECT_EQ(Bar().opacityLabel()->text(), "40 %");
}

TEST_F(LayerBarsTest, BlendListOfFoldersStartsWithPassThrough) {
    WidgetCanvas* canvas = ThreeLayerDocument();
    ASSERT_NE(canvas, nullptr);
    QComboBox* combo = Bar().blendCombo();
    ASSERT_EQ(combo->count(), 22);
    EXPECT_EQ(combo->itemText(0), "Normal");
    EXPECT_EQ(combo->itemText(3), "Emission");
    EXPECT_EQ(combo->currentIndex(), 0);
    emit combo->activated(3);
    EXPECT_EQ(Current(canvas).GetBlendMode(), 4);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer Property (Blend)");
    EXPECT_EQ(combo->currentIndex(), 3);

    window->runLayerCommand(neet::kAddFolder, false);
    ASSERT_TRUE(Current(canvas).IsFolder());
    ASSERT_EQ(combo->count(), 23);
    EXPECT_EQ(combo->itemText(0), "Pass Through");
    EXPECT_EQ(combo->itemText(1), "Normal");
    EXPECT_EQ(combo->currentIndex(), 0);
    emit combo->activated(3);
    EXPECT_EQ(Current(canvas).GetBlendMode(), 3);
    EXPECT_EQ(combo->currentIndex(), 3);

    // The list every other combo gets has no "Pass Through".
    QComboBox other;
    WidgetLayerPanel::addLayerBlend(&other);
    EXPECT_EQ(other.count(), 22);
    EXPECT_EQ(other.itemText(0), "Normal");
}

TEST_F(LayerBarsTest, NoClippingOnTheBottomLayer) {
    WidgetCanvas* canvas = ThreeLayerDocument();
    ASSERT_NE(canvas, nullptr);
    Doc(canvas).SetActiveLayer(0);
    Bar().updateFromLayer();
    EXPECT_FALSE(Bar().clippingBox()->isEnabled());
    Doc(canvas).SetActiveLayer(2);
    Bar().updateFromLayer();
    ASSERT_TRUE(Bar().clippingBox()->isEnabled());
    ClickBox(Bar().clippingBox());
    EXPECT_TRUE(Current(canvas).GetClipping());
    EXPECT_EQ(NewestStepLabel(canvas), "Clipping");
    EXPECT_TRUE(Bar().clippingBox()->isChecked());
}

TEST_F(LayerBarsTest, LockOnThreeSelectedIsOneStepWhateverTheBoxShowed) {
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        WidgetCanvas* canvas = ThreeLayerDocument();
        ASSERT_NE(canvas, nullptr);
        neet::CMangaEngine& e = Doc(canvas);
        for (int i : {1, 2}) e.layers.SetSelected(i, true);
        e.layers.FixSelection();
        Bar().updateFromLayer();
        Settle();
        Bar().lockBox()->setChecked(shown);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        ClickBox(Bar().lockBox());
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), "Locked2");
        for (int i : {1, 2, 3}) EXPECT_TRUE(e.GetLayer(i)->GetLocked()) << i;
        EXPECT_FALSE(e.GetLayer(0)->GetLocked());
        EXPECT_TRUE(Bar().lockBox()->isChecked());
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
        CloseAll();
    }
}

TEST_F(LayerBarsTest, AddButtonsPlaceTheLayerByShiftCtrlAndAddBelow) {
    WidgetCanvas* canvas = ThreeLayerDocument();
    ASSERT_NE(canvas, nullptr);
    // Shift or Ctrl against the box: below exactly when one of them holds.
    const struct {
        Qt::KeyboardModifiers keys;
        bool box;
        bool below;
    } cases[] = {
        {Qt::NoModifier, false, false},     {Qt::ShiftModifier, false, true},
        {Qt::ControlModifier, false, true}, {Qt::NoModifier, true, true},
        {Qt::ShiftModifier, true, false},   {Qt::ControlModifier, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.keys)) + (c.box ? " box" : ""));
        neet::CMangaEngine& e = Doc(canvas);
        e.SetActiveLayer(2);
        const int32_t oldId = Current(canvas).GetId();
        Bar().addBelowBox()->setChecked(c.box);
        ClickButton(Buttons().add8Action(), c.keys);
        ASSERT_TRUE(Current(canvas).Is8bpp());
        const int added = e.layers.GetCurrent();
        const int old = e.GetLayerIndexById(oldId);
        EXPECT_EQ(added, c.below ? old - 1 : old + 1);
        EXPECT_EQ(WidgetLayerBottom::addsBelow(c.keys != Qt::NoModifier, c.box), c.below);
    }
    // Each button adds its kind.
    Bar().addBelowBox()->setChecked(false);
    ClickButton(Buttons().addAction());
    EXPECT_TRUE(Current(canvas).Is32bpp());
    ClickButton(Buttons().add1Action());
    EXPECT_TRUE(Current(canvas).Is1bpp());
    ClickButton(Buttons().addFolderAction());
    EXPECT_TRUE(Current(canvas).IsFolder());
    EXPECT_EQ(Current(canvas).GetBlendMode(), 1);
}

TEST_F(LayerBarsTest, ButtonsFollowTheDocument) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    WidgetLayerBottom& b = Buttons();
    const std::vector<QAction*> actions = {
        b.addAction(),       b.add8Action(),  b.add1Action(),  b.addFolderAction(),
        b.duplicateAction(), b.mergeAction(), b.removeAction()};
    const auto enabled = [&] {
        b.updatePanel();
        std::string bits;
        for (QAction* action : actions) bits += action->isEnabled() ? '1' : '0';
        return bits;
    };
    // One layer: nothing to merge into, and the last layer stays.
    EXPECT_EQ(enabled(), "1111100");
    ClickButton(b.addAction());
    EXPECT_EQ(enabled(), "1111111");

    neet::CMangaEngine& e = Doc(canvas);
    while (e.layers.GetCount() < neet::kDocumentMaxLayers) {
        int index = 0;
        ASSERT_NE(e.Add8bppLayer(0, &index, true, false), nullptr);
    }
    EXPECT_EQ(enabled(), "0000011");
    // Called straight, the add slot still adds nothing.
    const size_t steps = HistorySteps(canvas).size();
    b.onAdd();
    EXPECT_EQ(e.layers.GetCount(), neet::kDocumentMaxLayers);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    // Deleting one brings the adds back.
    window->prefs().layerRemoveWarning = false;
    ClickButton(b.removeAction());
    EXPECT_EQ(e.layers.GetCount(), neet::kDocumentMaxLayers - 1);
    EXPECT_EQ(enabled().substr(0, 4), "1111");
}

// What the two bars show: the buttons' enables, then the blend list's and the opacity's state.
std::string BarsShown(WidgetLayerPanel& bar, WidgetLayerBottom& buttons) {
    std::string shown;
    for (QAction* action :
         {buttons.addAction(), buttons.addFolderAction(), buttons.duplicateAction(),
          buttons.mergeAction(), buttons.removeAction()})
        shown += action->isEnabled() ? '1' : '0';
    shown += bar.blendCombo()->isEnabled() ? " blend " : " no blend ";
    shown += bar.blendCombo()->currentText().toStdString();
    shown += bar.opacityBar()->isEnabled() ? " opacity " : " no opacity ";
    shown += bar.opacityLabel()->text().toStdString();
    return shown;
}

class LayerBarsFollowTest : public LayerBarsTest {
protected:
    void SetUp() override {
        LayerBarsTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        LayerBarsTest::TearDown();
    }
    std::string Shown() { return BarsShown(Bar(), Buttons()); }
    // What the bars show once told again to read the current layer, as a click on its row does.
    std::string ShownAfterRefresh() {
        Bar().updateFromLayer();
        Buttons().updatePanel();
        return Shown();
    }
    // The bars as they are with no document, whatever they showed before.
    void ShowNothing() {
        CloseAll();
        ASSERT_TRUE(window->canvasList().empty());
        Bar().updateFromLayer();
        Buttons().updatePanel();
        ASSERT_EQ(Shown().substr(0, 5), "00000");
    }
    // File > New from the menu, the dialog accepted with a small document.
    void NewByMenu() {
        QSettings* config = window->config();
        config->setValue("newDialog/tabIndex", 0);
        config->setValue("newDialog/widthUnit", 0);
        config->setValue("newDialog/heightUnit", 0);
        config->setValue("newDialog/width", 40);
        config->setValue("newDialog/height", 30);
        config->setValue("newDialog/widthStr", "40");
        config->setValue("newDialog/heightStr", "30");
        config->setValue("newDialog/dpi", 72);
        config->setValue("newDialog/layer", 0);
        config->setValue("newDialog/bgIndex", 0);
        script->accept();
        ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileNew));
    }
    void OpenByMenu(const QString& path) {
        chooser.answers << path;
        ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileOpen));
        EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    }
    // An MDP of three layers, the middle one current at half opacity, multiplying.
    QString WriteMdp() {
        WidgetCanvas* canvas = NewDocument(40, 30, 72);
        if (!canvas) return QString();
        neet::CMangaEngine& e = Doc(canvas);
        for (int i = 0; i < 2; ++i) window->runLayerCommand(neet::kAddColour, false);
        e.layers.SetCurrent(1);
        e.GetLayer(1)->SetAlpha(128);
        e.GetLayer(1)->SetBlendMode(neet::kBlendMul);
        const QString path = TempPath("three.mdp");
        EXPECT_TRUE(canvas->saveToFile(path, true, false));
        return path;
    }
    QString WritePng() {
        QImage image(9, 7, QImage::Format_ARGB32);
        image.fill(qRgba(10, 200, 30, 255));
        const QString path = TempPath("green.png");
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString WritePsd() {
        const psd_test_util::TBytes bytes = psd_test_util::SmallLayeredPsd();
        const QString path = TempPath("layered.psd");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    QueuedOpenChooser chooser;
};

TEST_F(LayerBarsFollowTest, TheBarsShowTheCurrentLayerAtOnceAfterNewOpenSwitchAndClose) {
    const QString mdp = WriteMdp();
    const QString png = WritePng();
    const QString psd = WritePsd();
    ASSERT_FALSE(mdp.isEmpty());
    QMdiArea* area = window->documentArea();
    ASSERT_NE(area, nullptr);
    // A click on the tab of the document window, as a user switches documents.
    const auto clickTab = [&](int index) {
        QTabBar* tabs = area->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_LT(index, tabs->count());
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
        Settle();
    };
    const struct {
        const char* step;
        std::function<void()> before;  // what is open before the step, the bars then stale
        std::function<void()> run;
        const char* shown;  // the buttons' enables, then blend and opacity
        int documents;
    } cases[] = {
        {"new", [] {}, [&] { NewByMenu(); }, "11100 blend Normal opacity 100 %", 1},
        {"open mdp", [] {}, [&] { OpenByMenu(mdp); }, "11111 blend Multiply opacity 50 %", 1},
        {"open png", [] {}, [&] { OpenByMenu(png); }, "11100 blend Normal opacity 100 %", 1},
        {"open psd", [] {}, [&] { OpenByMenu(psd); }, "11101 blend Normal opacity 100 %", 1},
        // The MDP's window behind the new one: its tab brings its layers back.
        {"tab switch",
         [&] {
             OpenByMenu(mdp);
             NewByMenu();
         },
         [&] { clickTab(0); }, "11111 blend Multiply opacity 50 %", 2},
        // Closing the new document's window leaves the MDP's current.
        {"close",
         [&] {
             OpenByMenu(mdp);
             NewByMenu();
         },
         [&] {
             ASSERT_TRUE(
                 ClickMenuEntry(window->form()->menu_File, window->form()->action_FileClose));
         },
         "11111 blend Multiply opacity 50 %", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ShowNothing();
        c.before();
        // The bars show the window made last, not the one the step makes current.
        Bar().updateFromLayer();
        Buttons().updatePanel();
        c.run();
        ASSERT_EQ(int(window->canvasList().size()), c.documents);
        const std::string shown = Shown();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(shown, ShownAfterRefresh());
        CloseAll();
    }
    // The last window closed: nothing to act on.
    NewByMenu();
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileClose));
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(Shown(), "00000 no blend Normal no opacity ---");
}

}  // namespace
}  // namespace documents_test
