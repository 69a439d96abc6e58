// The brush editor through the real main window: opening from the Brush menu (a toggle), a
// double click and activation while shown; the kind lists; live edits that reach the next stroke
// and the panels; the width rules; the kind presets; Cancel, Escape, closing and Revert; the
// option rows; the pressure curve; the post-processing and texture pages; and an editor that
// never writes an entry the list moved or removed.
#include <tinyxml.h>
#include <zlib.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRunnable>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimerEvent>
#include <atomic>
#include <cmath>
#include <string>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "base/system/clock.h"
#include "base/system/resource_folders.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/brush/brush_xml.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "tests/app/documents/documents_support.h"
#include "text/language/ui_language.h"
#include "ui/panels/brush/edit/brush_edit_pages.h"
#include "ui/panels/brush/edit/brush_edit_preview.h"
#include "ui/panels/brush/edit/brush_gamma.h"
#include "ui/panels/brush/edit/brush_material_gallery.h"
#include "ui/panels/brush/edit/dialog_brush_edit.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/widgets/widget_trackbar.h"

namespace documents_test {

// The editor tests' clock: moved only by the test (other threads read it too).
std::atomic<int64_t> gEditorNow{100000};
int64_t EditorNow() {
    return gEditorNow.load();
}
// A clock that moves 20 ms on at each reading on the interface thread.
int64_t SteppingNow() {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) return gEditorNow += 20;
    return gEditorNow.load();
}

namespace {

std::string BrushXml(const neet::CBrushInfo& brush) {
    TiXmlElement element("Brush");
    neet::WriteBrushProperties(&element, brush, true, true);
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

class BrushEditorWindow : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QDockWidget* dock = window->dock(kDockBrush);
        ASSERT_NE(dock, nullptr);
        dock->show();
        Settle();
        neet::SetTimeSource(EditorNow);
    }
    void TearDown() override {
        neet::SetTimeSource(nullptr);
        DocumentWindowTest::TearDown();
    }
    WidgetBrushList* List() { return window->brushPanel()->list(); }
    std::vector<neet::CBrushInfo>& Brushes() {
        return List()->brushes(WidgetBrushList::kModeBrush);
    }
    neet::CBrushInfo* Current() { return List()->currentBrushInfo(); }
    DialogBrushEdit* Editor() { return DialogBrushEdit::instance(); }
    // The current entry turned into the kind (by the model's own kind change), then the editor
    // opened on it from the Brush menu.
    DialogBrushEdit* OpenOn(int kind) {
        List()->setCurrentIndex(0);
        neet::CBrushInfo* b = Current();
        if (b->kind != kind) b->SetType(kind);
        if (Editor() && Editor()->isVisible()) Editor()->hide();
        Trigger(window->form()->action_BrushEdit);
        Settle();
        return Editor();
    }
    void Activate(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        Settle();
    }
    void Tick() {
        QTimerEvent event(Editor()->timerId());
        QApplication::sendEvent(Editor(), &event);
    }
};

TEST_F(BrushEditorWindow, TheMenuTogglesAndActivationReloadsWhileShown) {
    QAction* edit = window->form()->action_BrushEdit;
    EXPECT_TRUE(edit->isCheckable());
    Trigger(edit);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_TRUE(edit->isChecked());
    EXPECT_EQ(Editor()->target(), Current());
    EXPECT_EQ(Editor()->nameEdit()->text(), QString::fromStdWString(Current()->name));
    EXPECT_EQ(Editor()->windowTitle(), "Edit Brush");

    // Choosing another brush while shown reloads it.
    List()->setCurrentIndex(2);
    Settle();
    EXPECT_EQ(Editor()->target(), &Brushes()[2]);
    EXPECT_EQ(Editor()->nameEdit()->text(), QString::fromStdWString(Brushes()[2].name));

    Trigger(edit);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_FALSE(edit->isChecked());
    // Hidden, a change of brush does not reload.
    List()->setCurrentIndex(3);
    Settle();
    EXPECT_EQ(Editor()->target(), &Brushes()[2]);
}

TEST_F(BrushEditorWindow, ADoubleClickOnARowOpensTheEditorOnThatEntry) {
    const int h = List()->view().rowHeight();
    QScrollBar* bar = List()->scrollBar();
    bar->setValue(0);
    const QPoint row1(30, h + h / 2);
    QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, row1);
    QTest::mouseDClick(List(), Qt::LeftButton, Qt::NoModifier, row1);
    Settle();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Editor()->target(), Current());
    EXPECT_TRUE(window->form()->action_BrushEdit->isChecked());
}

TEST_F(BrushEditorWindow, TheGearOfARowOpensTheEditor) {
    const int h = List()->view().rowHeight();
    List()->scrollBar()->setValue(0);
    const QPoint gear(List()->view().width() - 6, h + h / 2);
    QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, gear);
    Settle();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Editor()->target(), Current());
    EXPECT_TRUE(window->form()->action_BrushEdit->isChecked());
}

TEST_F(BrushEditorWindow, KindListsFollowTheBrush) {
    const struct {
        int kind;
        int count;
        int position;
        QString text;
    } cases[] = {{neet::kBrushPen, 9, 0, "Pen"},
                 {neet::kBrushEdge2, 9, 7, "Edge Pen2"},
                 {neet::kBrushMix, 9, 8, "Mix"},
                 {neet::kBrushScatter, 7, 2, "Scatter"},
                 {neet::kBrushRoller, 7, 6, "Roller (Ribbon)"},
                 {neet::kBrushScript, 1, 0, "Brush Script"}};
    for (const auto& c : cases) {
        DialogBrushEdit* e = OpenOn(c.kind);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kindCombo()->count(), c.count) << c.kind;
        EXPECT_EQ(e->kindCombo()->currentIndex(), c.position) << c.kind;
        EXPECT_EQ(e->kindCombo()->currentText(), c.text) << c.kind;
        EXPECT_EQ(e->tabs()->count(), 4) << c.kind;
        const bool tips = c.kind == neet::kBrushScatter || c.kind == neet::kBrushRoller;
        EXPECT_EQ(e->tipCombo()->isVisible(), tips) << c.kind;
        EXPECT_EQ(e->galleryButton()->isVisible(), tips) << c.kind;
        EXPECT_EQ(e->opacityByPressure()->isEnabled(), c.kind != neet::kBrushScript) << c.kind;
    }
    // A script brush cannot change its kind.
    DialogBrushEdit* e = OpenOn(neet::kBrushScript);
    Activate(e->kindCombo(), 0);
    EXPECT_EQ(Current()->kind, neet::kBrushScript);

    // The eraser tool's brush offers only "Eraser", and choosing it changes nothing.
    Editor()->hide();
    window->setEraserTool();
    Settle();
    Trigger(window->form()->action_BrushEdit);
    ASSERT_TRUE(Editor()->isVisible());
    ASSERT_EQ(Editor()->kindCombo()->count(), 1);
    EXPECT_EQ(Editor()->kindCombo()->itemText(0), "Eraser");
    const std::string before = BrushXml(*Current());
    Activate(Editor()->kindCombo(), 0);
    EXPECT_EQ(BrushXml(*Current()), before);
    window->setBrushTool();
}

TEST_F(BrushEditorWindow, AUnifiedBrushShowsItsSetsAndKeepsThem) {
    List()->setCurrentIndex(0);
    neet::CBrushInfo* b = Current();
    b->SetType(neet::kBrushUnified);
    b->GetParam(0).uEnabled = 1;
    b->GetParam(1).uEnabled = 0;
    b->GetParam(2).uEnabled = 1;
    Trigger(window->form()->action_BrushEdit);
    DialogBrushEdit* e = Editor();
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->tabs()->count(), 0);
    EXPECT_FALSE(e->tabs()->isVisible());
    EXPECT_FALSE(e->sizeByPressure()->isVisible());
    EXPECT_TRUE(e->setPreview(0)->isVisible());
    EXPECT_FALSE(e->setPreview(1)->isVisible());
    EXPECT_TRUE(e->setPreview(2)->isVisible());
    EXPECT_FALSE(e->kindCombo()->isEnabled());
    // Whatever the combo is made to report, the brush stays unified with its sets.
    const std::string before = BrushXml(*b);
    for (int i = 0; i < e->kindCombo()->count(); ++i) Activate(e->kindCombo(), i);
    e->onTypeSelect();
    EXPECT_EQ(b->kind, neet::kBrushUnified);
    EXPECT_EQ(BrushXml(*b), before);
    QTest::mouseClick(e->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(b->kind, neet::kBrushUnified);
}

TEST_F(BrushEditorWindow, EditsReachTheNextStrokeAndThePanels) {
    WidgetCanvas* canvas = NewDocument(120, 80, 72);
    ASSERT_NE(canvas, nullptr);
    DialogBrushEdit* e = OpenOn(neet::kBrushPen);
    ASSERT_NE(e, nullptr);
    QLineEdit* width = e->widthEdit();
    width->selectAll();
    QTest::keyClick(width, Qt::Key_Backspace);
    QTest::keyClicks(width, "24");
    EXPECT_EQ(Current()->curR, 24);
    EXPECT_EQ(Current()->R, 24);
    EXPECT_EQ(window->brushControlPanel()->sizeField()->text(), "24");
    e->opacityByPressure()->click();
    const bool pressTrans = Current()->GetParam(0).uOpacityControl.inputs[neet::kControlPressure];
    EXPECT_EQ(pressTrans, e->opacityByPressure()->isChecked());

    const neet::CBrushInfo edited(*Current());
    const TDocumentCopy before = CopyDocument(canvas);
    Stroke(canvas, QPointF(10, 40), QPointF(110, 40), 12);
    const TDocumentCopy painted = CopyDocument(canvas);
    ASSERT_NE(painted.pixels, before.pixels);

    // The same stroke with a copy of the edited brush handed to the engine directly.
    WidgetCanvas* reference = NewDocument(120, 80, 72);
    ASSERT_NE(reference, nullptr);
    neet::CBrushInfo copy(edited);
    neet::CBrushManager* m = neet::CMangaManager::Instance().GetBrushManager();
    m->SetBrush(&copy);
    m->tipCaches.LoadBrushImages(copy);
    Stroke(reference, QPointF(10, 40), QPointF(110, 40), 12);
    EXPECT_EQ(CopyDocument(reference).pixels, painted.pixels);
    m->SetBrush(nullptr);
    List()->setCurrentIndex(0);
}

TEST_F(BrushEditorWindow, WidthRulesOfTheTrackbarAndTheField) {
    DialogBrushEdit* e = OpenOn(neet::kBrushPen);
    const struct {
        double bar, stored;
    } bars[] = {{14.6, 14.6}, {14.99, 14.99}, {15, 15}, {15.5, 16}, {150.4, 150}};
    for (const auto& c : bars) {
        e->setWidthFromBar(c.bar);
        EXPECT_DOUBLE_EQ(Current()->curR, c.stored) << c.bar;
        EXPECT_DOUBLE_EQ(Current()->R, c.stored) << c.bar;
    }
    const struct {
        const char* typed;
        double stored;
        const char* text;
    } typed[] = {{"5000", 2000, "2000"}, {"0.01", 0.1, "0.01"}, {"37", 37, "37"}};
    for (const auto& c : typed) {
        e->widthEdit()->selectAll();
        QTest::keyClick(e->widthEdit(), Qt::Key_Backspace);
        QTest::keyClicks(e->widthEdit(), c.typed);
        EXPECT_DOUBLE_EQ(Current()->curR, c.stored) << c.typed;
        EXPECT_EQ(e->widthEdit()->text(), c.text) << c.typed;
    }
    for (const char* junk : {"nan", "inf", "-inf", "abc"}) {
        e->widthEdit()->selectAll();
        QTest::keyClick(e->widthEdit(), Qt::Key_Backspace);
        Current()->R = Current()->curR = 37;
        QTest::keyClicks(e->widthEdit(), junk);
        EXPECT_EQ(Current()->curR, 37) << junk;
        EXPECT_TRUE(std::isfinite(e->widthBar()->model().value())) << junk;
    }
}

TEST_F(BrushEditorWindow, KindPresetsAndCancelRestoresTheBrush) {
    DialogBrushEdit* e = OpenOn(neet::kBrushPen);
    const std::string original = BrushXml(e->revertCopy());
    EXPECT_FALSE(e->revertButton()->isEnabled());
    Activate(e->kindCombo(), 1);  // AirBrush
    neet::CBrushInfo* b = Current();
    EXPECT_EQ(b->kind, neet::kBrushAir);
    EXPECT_DOUBLE_EQ(b->alpha, 0.3);
    EXPECT_DOUBLE_EQ(b->minR, 0.8);
    EXPECT_DOUBLE_EQ(b->R, 70);
    EXPECT_DOUBLE_EQ(b->curR, 70);
    EXPECT_TRUE(b->GetParam(0).uOpacityControl.inputs[neet::kControlPressure]);
    EXPECT_FALSE(b->GetParam(0).uSizeControl.inputs[neet::kControlPressure]);
    EXPECT_TRUE(e->revertButton()->isEnabled());
    // The kind change kept the copy taken when the pen was loaded.
    EXPECT_EQ(BrushXml(e->revertCopy()), original);
    QTest::mouseClick(e->buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(BrushXml(*b), original);
}

TEST_F(BrushEditorWindow, EscapeClosingAndRevertRestoreByteEqual) {
    enum Way { kEscape, kClose, kRevert };
    for (Way way : {kEscape, kClose, kRevert}) {
        DialogBrushEdit* e = OpenOn(neet::kBrushPen);
        neet::CBrushInfo* b = Current();
        const std::string original = BrushXml(e->revertCopy());
        e->widthEdit()->selectAll();
        QTest::keyClicks(e->widthEdit(), "55");
        e->nameEdit()->selectAll();
        QTest::keyClicks(e->nameEdit(), "Renamed");
        ASSERT_NE(BrushXml(*b), original);
        if (way == kEscape) QTest::keyClick(e, Qt::Key_Escape);
        if (way == kClose) e->close();
        if (way == kRevert) e->revertButton()->click();
        Settle();
        EXPECT_EQ(BrushXml(*b), original) << way;
        EXPECT_EQ(e->isVisible(), way == kRevert) << way;
        EXPECT_FALSE(e->revertButton()->isEnabled()) << way;
    }
}

TEST_F(BrushEditorWindow, AHeldSliderAppliesAfterHalfASecondAndNeverAfterCancel) {
    DialogBrushEdit* e = OpenOn(neet::kBrushBlur);
    e->tabs()->setCurrentIndex(0);
    Settle();
    QSlider* slider = e->optionPage()->slider(0);
    ASSERT_TRUE(slider->isVisible());
    const int start = Current()->options.values[0];
    const int moved = start == slider->maximum() ? slider->minimum() : slider->maximum();
    slider->setValue(moved);
    EXPECT_TRUE(e->isPending());
    EXPECT_EQ(Current()->options.values[0], start);
    gEditorNow += 500;
    Tick();
    EXPECT_EQ(Current()->options.values[0], start);
    gEditorNow += 1;
    Tick();
    EXPECT_EQ(Current()->options.values[0], moved);
    EXPECT_FALSE(e->isPending());

    // A release applies at once.
    slider->setValue(start);
    emit slider->sliderReleased();
    EXPECT_EQ(Current()->options.values[0], start);

    // A change still waiting when Cancel comes is dropped.
    const std::string original = BrushXml(e->revertCopy());
    slider->setValue(moved);
    QTest::mouseClick(e->buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    gEditorNow += 1000;
    Tick();
    EXPECT_EQ(BrushXml(*Current()), original);
}

TEST_F(BrushEditorWindow, OptionRowsByKind) {
    DialogBrushEdit* e = OpenOn(neet::kBrushPen);
    e->tabs()->setCurrentIndex(0);
    Settle();
    WidgetBrushEditOption* page = e->optionPage();
    EXPECT_TRUE(page->emptyText()->isVisible());
    EXPECT_EQ(page->emptyText()->text(), "There are no options");
    EXPECT_FALSE(page->name(0)->isVisible());

    e = OpenOn(neet::kBrushErase);
    e->tabs()->setCurrentIndex(0);
    Settle();
    EXPECT_FALSE(page->emptyText()->isVisible());
    EXPECT_EQ(page->name(0)->text(), "All Layers");
    EXPECT_TRUE(page->check(0)->isVisible());
    EXPECT_FALSE(page->slider(0)->isVisible());
    // The check box writes the option at once.
    const int before = Current()->options.values[0];
    page->check(0)->click();
    EXPECT_EQ(Current()->options.values[0], before ? 0 : 1);

    e = OpenOn(neet::kBrushBitmap);
    e->tabs()->setCurrentIndex(0);
    Settle();
    EXPECT_EQ(page->name(8)->text(), "Material Random");
    // Only one tip image is loaded: the option that needs several is off.
    EXPECT_FALSE(page->name(8)->isEnabled());
    EXPECT_EQ(page->name(3)->toolTip(), "Rotation of Drawing Unit");
    // A value label shows the value plus its display offset.
    const neet::CBrushScriptParam& table = Current()->options;
    for (int i = 0; i < table.count; ++i)
        if (page->value(i)->isVisible()) {
            EXPECT_EQ(page->value(i)->text(), QString::number(table.values[i] + table.offsets[i]))
                << i;
        }
}

TEST_F(BrushEditorWindow, PressureCurveClicksAndLabels) {
    DialogBrushEdit* e = OpenOn(neet::kBrushPen);
    e->tabs()->setCurrentIndex(1);
    Settle();
    WidgetBrushGamma* curve = e->pressurePage()->gamma();
    ASSERT_TRUE(curve->isVisible());
    const int w = curve->width();
    const struct {
        int x;
        double g;
    } clicks[] = {{w / 2, 1.0}, {0, 0.2}, {w / 4, 0.6}, {w, 4.0}, {w + 60, 4.0}};
    for (const auto& c : clicks) {
        QTest::mouseClick(curve, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 10));
        EXPECT_NEAR(curve->value(), c.g, w % 4 == 0 ? 1e-9 : 0.03) << c.x;
        EXPECT_NEAR(Current()->control, curve->value(), 1e-12) << c.x;
    }
    // A double click gives 1.00 and the release that ends it is ignored.
    QTest::mouseDClick(curve, Qt::LeftButton, Qt::NoModifier, QPoint(w / 8, 10));
    const double controlBefore = Current()->control;
    EXPECT_EQ(curve->value(), 1.0);
    EXPECT_EQ(curve->labelText(), "1.00");
    QTest::mouseRelease(curve, Qt::LeftButton, Qt::NoModifier, QPoint(w / 8, 10));
    EXPECT_EQ(curve->value(), 1.0);
    EXPECT_EQ(Current()->control, controlBefore);
    // Half a second later a release counts again.
    gEditorNow += WidgetBrushGamma::kDoubleClickReleaseMs;
    QTest::mouseRelease(curve, Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
    EXPECT_NEAR(curve->value(), 0.2, 1e-9);

    const struct {
        double g;
        const char* label;
    } labels[] = {{1.21, "1.21 (Hard)"}, {1.2, "1.20"}, {0.8, "0.80"}, {0.79, "0.79 (Soft)"}};
    for (const auto& c : labels) EXPECT_EQ(WidgetBrushGamma::labelFor(c.g), c.label) << c.g;
    // Odd widths run one pixel past twice the middle: the curve still stops at 4.
    for (int width : {175, 141, 3})
        EXPECT_EQ(WidgetBrushGamma::gammaAt(width, width), 4.0) << width;
    EXPECT_EQ(WidgetBrushGamma::gammaAt(5, 1), 1.0);
}

TEST_F(BrushEditorWindow, PostProcessingSwitchPresetsAndFades) {
    DialogBrushEdit* e = OpenOn(neet::kBrushPen);
    e->tabs()->setCurrentIndex(3);
    Settle();
    WidgetBrushEditPP* page = e->ppPage();
    Current()->pp.enabled = 0;
    e->getBrushInfo(Current(), true, true);
    EXPECT_FALSE(page->presetCombo()->isEnabled());
    EXPECT_FALSE(page->slider(WidgetBrushEditPP::kStylus)->isEnabled());
    EXPECT_TRUE(page->value(WidgetBrushEditPP::kStylus)->isEnabled());
    page->enableBox()->click();
    EXPECT_TRUE(Current()->pp.enabled);
    EXPECT_TRUE(page->presetCombo()->isEnabled());
    EXPECT_TRUE(page->slider(WidgetBrushEditPP::kStylus)->isEnabled());

    page->presetCombo()->setCurrentIndex(2);  // Ink Pool
    const int expected[] = {80, 60, 0, 0, 15, 15, 30, 30};
    for (int i = 0; i < WidgetBrushEditPP::kSliderCount; ++i)
        EXPECT_EQ(page->slider(i)->value(), expected[i]) << i;
    EXPECT_DOUBLE_EQ(Current()->pp.ppStylusMul, 0.8);
    EXPECT_DOUBLE_EQ(Current()->pp.ppInkPoolInAdd, 0.3);
    EXPECT_EQ(Current()->pp.ppInkFunc, 1);
    e->getBrushInfo(Current(), true, true);
    EXPECT_EQ(page->presetCombo()->currentIndex(), 0);
    EXPECT_EQ(page->slider(WidgetBrushEditPP::kInkLenIn)->value(), 15);

    // Fades past a whole stroke are shared out; the sliders keep what was set.
    page->slider(WidgetBrushEditPP::kFadeIn)->setValue(80);
    page->slider(WidgetBrushEditPP::kFadeOut)->setValue(60);
    EXPECT_EQ(page->value(WidgetBrushEditPP::kFadeOut)->text(), "60 %");
    emit page->slider(WidgetBrushEditPP::kFadeOut)->sliderReleased();
    EXPECT_NEAR(Current()->pp.ppFadeInLen, 80.0 / 140, 1e-9);
    EXPECT_NEAR(Current()->pp.ppFadeOutLen, 60.0 / 140, 1e-9);
    EXPECT_EQ(page->slider(WidgetBrushEditPP::kFadeIn)->value(), 80);

    page->enableBox()->click();
    EXPECT_FALSE(Current()->pp.enabled);
    EXPECT_FALSE(page->fadeCombo()->isEnabled());
}

TEST_F(BrushEditorWindow, TextureChoiceClearsAndBlurHasNone) {
    DialogBrushEdit* e = OpenOn(neet::kBrushPen);
    e->tabs()->setCurrentIndex(2);
    Settle();
    WidgetBrushEditTexture* page = e->texturePage();
    ASSERT_GE(page->textureCombo()->count(), 1);
    EXPECT_EQ(page->textureCombo()->itemText(0), "---");
    EXPECT_TRUE(page->textureCombo()->isEnabled());
    Current()->GetParam(0).SetTextureFile(L"gone.png");
    Activate(page->textureCombo(), 0);
    EXPECT_EQ(Current()->GetParam(0).GetTextureFile(), L"");
    EXPECT_FALSE(page->opCombo()->isEnabled());
    // Out-of-range picks read nothing.
    page->onComboTexture(-1);
    page->onComboTexture(page->files().size());
    EXPECT_EQ(Current()->GetParam(0).GetTextureFile(), L"");

    e = OpenOn(neet::kBrushBlur);
    EXPECT_FALSE(e->texturePage()->textureCombo()->isEnabled());
}

// An MDP texture of 16 x 8 whose 8-bit bottom layer and 32-bit upper layer carry the names.
bool WriteNamedTexture(const QString& path, const std::vector<std::wstring>& names) {
    neet::CMangaEngine doc;
    if (!doc.Initialize(16, 8, neet::kLayer8bpp)) return false;
    doc.GetLayer(0)->GetImage8().FillRect(0, 0, 16, 8, 128);
    for (size_t i = 0; i < names.size(); ++i) {
        neet::CMangaLayer* layer = i == 0 ? doc.GetLayer(0) : doc.AddLayer(nullptr, false, false);
        if (!layer) return false;
        layer->SetName(names[i]);
    }
    neet::MDPSaveOptions options;
    return neet::SaveMDP(doc, path.toStdWString(), options);
}

// The texture list is read once, when the editor is made: "---", then MDP files (whatever the
// case of their suffix) under the name their layers give the interface language, English when
// they give none, else their first layer's; PNG files by file name; nothing else.
TEST_F(BrushEditorWindow, TexturesAreListedByTheNameTheirLayersGiveTheLanguage) {
    const QString folder = QString::fromStdWString(neet::GetBrushFolder5());
    ASSERT_FALSE(folder.isEmpty());
    const QStringList written = {"zz_tex_paper.MDP", "zz_tex_cloth.mdp", "zz_tex_grain.png",
                                 "zz_tex_notes.txt", "zz_tex_late.png"};
    UILanguage* language = UILanguage::instance();
    // The files and the language are put back however the test ends.
    struct TRestore {
        QString folder;
        QStringList names;
        int language;
        ~TRestore() {
            for (const QString& name : names) QFile::remove(folder + name);
            UILanguage::instance()->setLanguageId(language);
        }
    } restore{folder, written, language->languageId()};
    ASSERT_TRUE(WriteNamedTexture(folder + written[0], {L"en:Paper", L"ja:Kami"}));
    ASSERT_TRUE(WriteNamedTexture(folder + written[1], {L"Cloth", L"Weave"}));
    QImage grain(8, 8, QImage::Format_Grayscale8);
    grain.fill(90);
    ASSERT_TRUE(grain.save(folder + written[2], "PNG"));
    {
        QFile notes(folder + written[3]);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a texture");
    }
    const struct {
        int language;
        const char* paper;
    } cases[] = {
        {kLangEnglish, "Paper"},
        {kLangJapanese, "Kami"},
        {kLangGerman, "Paper"},  // no name of its own: the English one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        language->setLanguageId(c.language);
        delete Editor();
        DialogBrushEdit* e = OpenOn(neet::kBrushPen);
        ASSERT_NE(e, nullptr);
        WidgetBrushEditTexture* page = e->texturePage();
        const QStringList files = page->files();
        ASSERT_EQ(files.size(), page->textureCombo()->count());
        EXPECT_EQ(files.first(), QString());
        EXPECT_EQ(page->textureCombo()->itemText(0), "---");
        const int paper = files.indexOf(written[0]);
        const int cloth = files.indexOf(written[1]);
        const int png = files.indexOf(written[2]);
        ASSERT_GT(paper, 0);
        ASSERT_GT(cloth, 0);
        ASSERT_GT(png, 0);
        EXPECT_EQ(page->textureCombo()->itemText(paper), c.paper);
        EXPECT_EQ(page->textureCombo()->itemText(cloth), "Cloth");
        EXPECT_EQ(page->textureCombo()->itemText(png), written[2]);
        EXPECT_FALSE(files.contains(written[3]));
    }
    language->setLanguageId(restore.language);

    // Picking the MDP texture writes its file name, loads its bottom layer and enables the
    // operation; a file that came after the list was read is not offered.
    DialogBrushEdit* e = Editor();
    WidgetBrushEditTexture* page = e->texturePage();
    e->tabs()->setCurrentIndex(2);
    Settle();
    Activate(page->textureCombo(), page->files().indexOf(written[0]));
    EXPECT_EQ(Current()->GetParam(0).GetTextureFile(), written[0].toStdWString());
    EXPECT_NE(Current()->GetParam(0).GetTextureImage(false), nullptr);
    neet::CBrushManager* manager = neet::CMangaManager::Instance().GetBrushManager();
    ASSERT_NE(manager, nullptr);
    const neet::CImage8& source = manager->tipCaches.textureSources[0];
    EXPECT_EQ(source.Width(), 16);
    EXPECT_EQ(source.Height(), 8);
    EXPECT_EQ(*source.PixelPtr(3, 3), 128);
    EXPECT_TRUE(page->opCombo()->isEnabled());
    ASSERT_TRUE(grain.save(folder + written[4], "PNG"));
    e->hide();
    Trigger(window->form()->action_BrushEdit);
    Settle();
    EXPECT_FALSE(Editor()->texturePage()->files().contains(written[4]));
}

TEST_F(BrushEditorWindow, TheEditorNeverWritesAnEntryTheListMovedOrRemoved) {
    List()->setCurrentIndex(3);
    Trigger(window->form()->action_BrushEdit);
    DialogBrushEdit* e = Editor();
    ASSERT_EQ(e->target(), &Brushes()[3]);
    const int32_t serial = Brushes()[3].serial;
    e->hide();
    // An insertion before it moves the entry (and may move the whole vector).
    List()->setCurrentIndex(0);
    const neet::CBrushInfo source(Brushes()[5]);
    ASSERT_NE(List()->insertBrush(source), nullptr);
    EXPECT_FALSE(e->isVisible());
    neet::CBrushInfo* moved = e->target();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->serial, serial);
    e->widthBar()->model().setValue(33);
    e->setBrushInfo();
    EXPECT_EQ(moved->curR, 33);

    // Removed, the editor writes nowhere.
    int at = -1;
    for (size_t i = 0; i < Brushes().size(); ++i)
        if (Brushes()[i].serial == serial) at = int(i);
    ASSERT_GE(at, 0);
    List()->removeBrush(at);
    std::vector<std::string> before;
    for (const neet::CBrushInfo& b : Brushes()) before.push_back(BrushXml(b));
    EXPECT_EQ(e->target(), nullptr);
    e->widthBar()->model().setValue(77);
    e->setBrushInfo();
    e->onRevert(false);
    e->onEditWidthUp();
    std::vector<std::string> after;
    for (const neet::CBrushInfo& b : Brushes()) after.push_back(BrushXml(b));
    EXPECT_EQ(after, before);
}

// A copy of the edited entry inserted into the list carries a serial of its own, so once the
// original is removed the editor follows neither it nor the copy. Both orders of copy and
// original in the list.
TEST_F(BrushEditorWindow, TheEditorNeverFollowsACopyOnceItsEntryIsRemoved) {
    for (bool copyFirst : {false, true}) {
        SCOPED_TRACE(copyFirst);
        List()->setCurrentIndex(3);
        Trigger(window->form()->action_BrushEdit);
        DialogBrushEdit* e = Editor();
        ASSERT_TRUE(e->isVisible());
        ASSERT_EQ(e->target(), &Brushes()[3]);
        const int32_t serial = Brushes()[3].serial;
        const neet::CBrushInfo source(Brushes()[3]);
        e->hide();
        List()->setCurrentIndex(copyFirst ? 1 : 3);
        neet::CBrushInfo* copy = List()->insertBrush(source);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->serial, serial);
        const int32_t copySerial = copy->serial;
        int count = 0;
        for (const neet::CBrushInfo& b : Brushes()) count += b.serial == serial;
        EXPECT_EQ(count, 1);
        ASSERT_NE(e->target(), nullptr);
        EXPECT_EQ(e->target()->serial, serial);

        int at = -1;
        for (size_t i = 0; i < Brushes().size(); ++i)
            if (Brushes()[i].serial == serial) at = int(i);
        ASSERT_GE(at, 0);
        List()->removeBrush(at);
        EXPECT_EQ(e->target(), nullptr);
        std::vector<std::string> before;
        for (const neet::CBrushInfo& b : Brushes()) before.push_back(BrushXml(b));
        e->widthBar()->model().setValue(41);
        e->setBrushInfo();
        e->onRevert(false);
        e->onEditWidthUp();
        std::vector<std::string> after;
        for (const neet::CBrushInfo& b : Brushes()) after.push_back(BrushXml(b));
        EXPECT_EQ(after, before);
        // The copy is still there, unchanged, and is what its own serial finds.
        int copies = 0;
        for (const neet::CBrushInfo& b : Brushes()) copies += b.serial == copySerial;
        EXPECT_EQ(copies, 1);
        e->hide();
    }
}

// --- The tip-image gallery
// ------------------------------------------------------------------------

std::string Chunk(const char* type, const std::string& data) {
    std::string c;
    const uint32_t n = uint32_t(data.size());
    for (int s = 24; s >= 0; s -= 8) c += char((n >> s) & 255);
    const std::string body = std::string(type, 4) + data;
    c += body;
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int s = 24; s >= 0; s -= 8) c += char((crc >> s) & 255);
    return c;
}

// A PNG whose header declares w x h; its data decodes only for sizes it really holds. Padded
// with zeros after the end to `bytes` when that is larger.
std::string Png(int w, int h, const std::string& rows, size_t bytes = 0) {
    std::string ihdr;
    for (uint32_t v : {uint32_t(w), uint32_t(h)})
        for (int s = 24; s >= 0; s -= 8) ihdr += char((v >> s) & 255);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size,
             reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr) + Chunk("IDAT", packed) +
                      Chunk("IEND", std::string());
    if (png.size() < bytes) png.resize(bytes, '\0');
    return png;
}

std::string OpaqueRows(int w, int h) {
    std::string row(size_t(w) * 4 + 1, '\0');
    for (int x = 0; x < w; ++x) {
        row[size_t(1 + x * 4)] = char(200);
        row[size_t(4 + x * 4)] = char(255);
    }
    std::string rows;
    for (int y = 0; y < h; ++y) rows += row;
    return rows;
}

class TipGalleryWindow : public BrushEditorWindow {
protected:
    void SetUp() override {
        BrushEditorWindow::SetUp();
        tipFolder = QString::fromStdWString(neet::GetBrushImageFolder());
        ASSERT_FALSE(tipFolder.isEmpty());
        Write("zz_gallery_wide.png", Png(2048, 1024, OpaqueRows(2048, 1024), 3500000));
        Write("zz_gallery_small.png", Png(4, 4, OpaqueRows(4, 4), 600));
        Write("zz_gallery_huge.png", Png(30000, 30000, std::string(64, '\0')));
        Write("zz_gallery_notes.txt", "not a tip");
    }
    void TearDown() override {
        for (const QString& name : written) QFile::remove(tipFolder + name);
        BrushEditorWindow::TearDown();
    }
    void Write(const QString& name, const std::string& bytes) {
        QFile file(tipFolder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        written << name;
    }
    void Move(WidgetThumbList* grid, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
    }

    QString tipFolder;
    QStringList written;
};

TEST_F(TipGalleryWindow, InfoSizesAndThumbnailsOfTheTips) {
    DialogBrushEdit* e = OpenOn(neet::kBrushBitmap);
    const QStringList files = e->tipFiles();
    EXPECT_EQ(files.first(), QString());
    EXPECT_FALSE(files.contains("zz_gallery_notes.txt"));
    const int wide = files.indexOf("zz_gallery_wide.png");
    const int small = files.indexOf("zz_gallery_small.png");
    const int huge = files.indexOf("zz_gallery_huge.png");
    ASSERT_GT(wide, 0);
    ASSERT_GT(small, 0);
    ASSERT_GT(huge, 0);

    DialogBrushMaterial gallery(e);
    WidgetThumbList* grid = gallery.grid();
    grid->setFiles(files);
    gallery.show();
    gallery.resize(600, 500);
    Settle();
    grid->resize(64 * 4 + neet::ScaleUI(20), 64 * 3);
    Settle();
    EXPECT_EQ(gallery.windowTitle(), "Image Gallery (/brush_bitmap)");
    ASSERT_EQ(grid->cell(), 64);
    EXPECT_EQ(grid->columns(), 4);
    EXPECT_EQ(grid->rows(), (files.size() + 3) / 4);
    // Every entry loaded, by scrolling each into view.
    for (int i = 0; i < files.size(); ++i) {
        grid->scrollBar()->setValue((i / 4) * 64);
        while (grid->render(1)) {
        }
    }
    const TThumbEntry& w = grid->entry(wide);
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.thumbnail.size(), QSize(64, 32));
    EXPECT_EQ(thumbInfoText("zz_gallery_wide.png", w),
              "zz_gallery_wide.png (2048 * 1024)  3.34 MB");
    EXPECT_EQ(thumbInfoText("zz_gallery_small.png", grid->entry(small)),
              "zz_gallery_small.png (4 * 4)  0 KB");
    // The declared 30000 x 30000 is shown, never decoded: its thumbnail stays a single pixel.
    const TThumbEntry& h = grid->entry(huge);
    EXPECT_TRUE(h.loaded);
    EXPECT_EQ(h.width, 30000);
    EXPECT_EQ(h.thumbnail.size(), QSize(1, 1));
    EXPECT_EQ(grid->entry(0).thumbnail.size(), QSize(1, 1));

    // Hover: the entry's line; the empty first entry and the cells past the last show "-----".
    grid->scrollBar()->setValue((wide / 4) * 64);
    const int top = (wide / 4) * 64 - grid->scrollBar()->value();
    Move(grid, QPoint((wide % 4) * 64 + 10, top + 10));
    EXPECT_EQ(grid->hovered, wide);
    EXPECT_EQ(gallery.info()->text(), "zz_gallery_wide.png (2048 * 1024)  3.34 MB");
    grid->scrollBar()->setValue(0);
    Move(grid, QPoint(10, 10));
    EXPECT_EQ(grid->hovered, 0);
    EXPECT_EQ(gallery.info()->text(), "-----");
}

TEST_F(TipGalleryWindow, PastTheLastCellAndANarrowGridReadNoEntry) {
    DialogBrushEdit* e = OpenOn(neet::kBrushBitmap);
    DialogBrushMaterial gallery(e);
    WidgetThumbList* grid = gallery.grid();
    QStringList files = {QString()};
    for (int i = 0; i < 5; ++i) files << "zz_gallery_small.png";
    grid->setFiles(files);
    gallery.show();
    Settle();
    grid->resize(64 * 4 + neet::ScaleUI(20), 64 * 3);
    Settle();
    grid->scrollBar()->setValue(0);
    // Entries 0..5 in two rows of four: cells 6 and 7 of the second row and the third row are
    // empty.
    for (QPoint at :
         {QPoint(2 * 64 + 5, 64 + 5), QPoint(3 * 64 + 5, 64 + 5), QPoint(5, 2 * 64 + 5)}) {
        EXPECT_EQ(grid->entryAt(at), -1);
        Move(grid, at);
        EXPECT_EQ(grid->hovered, -1);
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(gallery.isVisible());
        EXPECT_EQ(grid->selected, -1);
    }
    // Narrower than a cell: one column, and only the cells of real entries answer.
    WidgetThumbList narrow;
    narrow.setCellSize(64);
    narrow.setFiles(files);
    narrow.resize(neet::ScaleUI(20) + 10, 64 * 3);
    narrow.show();
    Settle();
    EXPECT_EQ(narrow.columns(), 1);
    EXPECT_EQ(narrow.rows(), 6);
    EXPECT_EQ(narrow.entryAt(QPoint(5, 64 + 5)), 1);
    EXPECT_EQ(narrow.scrollBar()->maximum(), 6 * 64 - 64 * 3);
    narrow.scrollBar()->setValue(narrow.scrollBar()->maximum());
    EXPECT_EQ(narrow.entryAt(QPoint(5, 64 * 2 + 5)), 5);
    EXPECT_EQ(narrow.entryAt(QPoint(15, 5)), -1);
    QTest::mouseClick(&narrow, Qt::LeftButton, Qt::NoModifier, QPoint(5, 64 * 2 + 5));
    EXPECT_EQ(narrow.selected, 5);
    // Too narrow even for the scroll bar: still one column, nothing divides by zero.
    narrow.resize(5, 64);
    Settle();
    EXPECT_EQ(narrow.columns(), 1);
    while (narrow.render(1)) {
    }
    narrow.repaint();
}

TEST_F(TipGalleryWindow, ThumbnailsComeInSlicesOfTheClock) {
    // Thirty copies of the small tip, all visible at once, in a grid without the dialog's timer.
    WidgetThumbList owned;
    WidgetThumbList* grid = &owned;
    grid->setCellSize(64);
    QStringList files;
    for (int i = 0; i < 30; ++i) files << "zz_gallery_small.png";
    grid->setFiles(files);
    grid->resize(64 * 6 + neet::ScaleUI(20), 64 * 5);
    grid->show();
    Settle();
    // Each reading of the clock moves it 20 ms on: a step ends once 50 ms have passed.
    neet::SetTimeSource(SteppingNow);
    int steps = 0;
    int loaded = 0;
    while (loaded < 30 && steps < 100) {
        const int before = loaded;
        EXPECT_TRUE(grid->render(1));
        ++steps;
        loaded = 0;
        for (int i = 0; i < 30; ++i) loaded += grid->entry(i).loaded;
        EXPECT_LE(loaded - before, 3) << steps;
        EXPECT_GE(loaded - before, 1) << steps;
    }
    neet::SetTimeSource(EditorNow);
    EXPECT_EQ(loaded, 30);
    EXPECT_GE(steps, 10);
    EXPECT_FALSE(grid->render(1));
}

// Tips of more pixels than a step takes on are decoded on the pool: the step that hands them over
// never waits for them, a later step takes them up; a new file list drops what is still running.
TEST_F(TipGalleryWindow, LargeTipsDecodeOnThePoolAndNeverHoldAStep) {
    Write("zz_gallery_past.png", Png(1025, 1024, OpaqueRows(1025, 1024)));
    Write("zz_gallery_at.png", Png(1024, 1024, OpaqueRows(1024, 1024)));
    WidgetThumbList grid;
    grid.setCellSize(64);
    const QStringList files = {"zz_gallery_past.png",  "zz_gallery_wide.png",
                               "zz_gallery_past.png",  "zz_gallery_at.png",
                               "zz_gallery_small.png", "zz_gallery_huge.png"};
    grid.setFiles(files);
    grid.resize(64 * 6 + neet::ScaleUI(20), 64 * 2);
    grid.show();
    Settle();
    EXPECT_TRUE(grid.render(1));
    // Just past the bound and the 2048 x 1024 tip go to the pool; exactly at the bound, the small
    // tip and the declared 30000 x 30000 (never decoded) are made in the step.
    for (int i : {0, 1, 2}) EXPECT_FALSE(grid.entry(i).loaded) << i;
    for (int i : {3, 4, 5}) EXPECT_TRUE(grid.entry(i).loaded) << i;
    EXPECT_EQ(grid.decodesWaiting(), 3);
    EXPECT_EQ(grid.entry(3).thumbnail.size(), QSize(64, 64));
    // Later steps take them up as they finish (the bound only fails a run that never ends).
    int steps = 0;
    while (grid.render(1) && ++steps < 200000) QThread::msleep(1);
    EXPECT_EQ(grid.decodesWaiting(), 0);
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(grid.entry(i).loaded) << i;
        EXPECT_EQ(grid.entry(i).thumbnail.width(), 64) << i;
    }
    EXPECT_EQ(grid.entry(0).width, 1025);
    EXPECT_EQ(grid.entry(1).thumbnail.size(), QSize(64, 32));
    EXPECT_EQ(thumbInfoText(files[1], grid.entry(1)), "zz_gallery_wide.png (2048 * 1024)  3.34 MB");

    // Handed over, then the list changes: the new list's entries never receive the old results.
    grid.setFiles({"zz_gallery_wide.png", "zz_gallery_past.png"});
    EXPECT_TRUE(grid.render(1));
    EXPECT_EQ(grid.decodesWaiting(), 2);
    grid.setFiles({"zz_gallery_small.png", "zz_gallery_small.png"});
    EXPECT_EQ(grid.decodesWaiting(), 0);
    EXPECT_TRUE(grid.render(1));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(600000));
    EXPECT_FALSE(grid.render(1));
    for (int i : {0, 1}) EXPECT_EQ(grid.entry(i).width, 4) << i;
}

// An MDP tip of w x h: one 32-bit layer filled with `colour`, or left empty for 0.
bool WriteMdpTip(const QString& path, int w, int h, uint32_t colour) {
    neet::CMangaEngine doc;
    if (!doc.Initialize(w, h, neet::kLayer32bpp)) return false;
    if (colour != 0 && !doc.GetLayer(0)->GetImage32().FillRect(0, 0, w, h, colour)) return false;
    neet::MDPSaveOptions options;
    return neet::SaveMDP(doc, path.toStdWString(), options);
}

// An MDP whose document declares w x h, made from one written at 12345 x 1 by rewriting the
// size in its XML part (writing a real one would composite its whole picture).
bool WriteDeclaredMdpTip(const QString& path, int w, int h) {
    if (!WriteMdpTip(path, 12345, 1, 0)) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray from = "width=\"12345\" height=\"1\"";
    const QByteArray to = QStringLiteral("width=\"%1\" height=\"%2\"").arg(w).arg(h).toLatin1();
    const int at = bytes.indexOf(from);
    if (at < 0 || bytes.size() < 20) return false;
    bytes.replace(at, from.size(), to);
    // The header's length of the XML part, little-endian at byte 12.
    auto* header = reinterpret_cast<uint8_t*>(bytes.data());
    uint32_t xml = uint32_t(header[12]) | uint32_t(header[13]) << 8 | uint32_t(header[14]) << 16 |
                   uint32_t(header[15]) << 24;
    xml += uint32_t(to.size() - from.size());
    for (int i = 0; i < 4; ++i) header[12 + i] = uint8_t(xml >> (8 * i));
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes) == bytes.size();
}

// Holds every thread of the global pool until released: nothing handed to the pool meanwhile
// starts.
class PoolGate {
public:
    PoolGate() {
        QThreadPool* pool = QThreadPool::globalInstance();
        threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start(QRunnable::create([this] {
                entered.release();
                open.acquire();
            }));
        // Generous: waits only for work already on the pool to finish.
        held = entered.tryAcquire(threads, 600000);
    }
    ~PoolGate() { Release(); }
    void Release() {
        open.release(threads);
        threads = 0;
    }
    bool held = false;

private:
    int threads = 0;
    QSemaphore entered;
    QSemaphore open;
};

// Takes up finished decodes until none is waiting, giving the decoders the processor between
// looks.
void TakeUpDecodes(WidgetThumbList& grid) {
    while (grid.render(1)) QThread::yieldCurrentThread();
    EXPECT_EQ(grid.decodesWaiting(), 0);
}

// Every MDP tip goes to the pool, whatever its size: even reading its size parses the file. A
// step hands them over and returns while no decode can run; later steps take them up. Past the
// tip side limit only the declared size is read.
TEST_F(TipGalleryWindow, MdpTipsDecodeOnThePoolAndNeverHoldAStep) {
    ASSERT_TRUE(WriteMdpTip(tipFolder + "zz_gallery_tip.mdp", 1536, 768, 0xFFFF0000u));
    ASSERT_TRUE(WriteMdpTip(tipFolder + "zz_gallery_at.mdp", 8192, 1, 0xFF0000FFu));
    ASSERT_TRUE(WriteMdpTip(tipFolder + "zz_gallery_past.mdp", 8193, 1, 0xFF0000FFu));
    ASSERT_TRUE(WriteDeclaredMdpTip(tipFolder + "zz_gallery_vast.mdp", 30000, 30000));
    written << "zz_gallery_tip.mdp"
            << "zz_gallery_at.mdp"
            << "zz_gallery_past.mdp"
            << "zz_gallery_vast.mdp";
    const QStringList files = {"zz_gallery_tip.mdp", "zz_gallery_small.png", "zz_gallery_at.mdp",
                               "zz_gallery_past.mdp", "zz_gallery_vast.mdp"};
    WidgetThumbList grid;
    grid.setCellSize(64);
    grid.setFiles(files);
    grid.resize(64 * 6 + neet::ScaleUI(20), 64 * 2);
    grid.show();
    Settle();
    {
        PoolGate gate;
        ASSERT_TRUE(gate.held);
        for (int step = 0; step < 3; ++step) {
            EXPECT_TRUE(grid.render(1)) << step;
            EXPECT_TRUE(grid.entry(1).loaded);
            for (int i : {0, 2, 3, 4}) EXPECT_FALSE(grid.entry(i).loaded) << i;
            EXPECT_EQ(grid.decodesWaiting(), 4);
        }
    }
    TakeUpDecodes(grid);
    for (int i = 0; i < files.size(); ++i) EXPECT_TRUE(grid.entry(i).loaded) << i;
    const TThumbEntry& tip = grid.entry(0);
    ASSERT_EQ(tip.thumbnail.size(), QSize(64, 32));
    EXPECT_EQ(tip.thumbnail.pixel(32, 16), 0xFFFF0000u);
    EXPECT_EQ(tip.fileSize, QFileInfo(tipFolder + files[0]).size());
    EXPECT_TRUE(thumbInfoText(files[0], tip).startsWith("zz_gallery_tip.mdp (1536 * 768)  "));
    // Exactly at the side limit it is decoded; one past, and the declared 30000 x 30000, only
    // their sizes are shown.
    EXPECT_EQ(grid.entry(2).thumbnail.size(), QSize(64, 1));
    EXPECT_EQ(grid.entry(2).thumbnail.pixel(10, 0), 0xFF0000FFu);
    for (int i : {3, 4}) {
        EXPECT_EQ(grid.entry(i).thumbnail.size(), QSize(1, 1)) << i;
        EXPECT_GT(grid.entry(i).fileSize, 0) << i;
    }
    EXPECT_EQ(grid.entry(3).width, 8193);
    EXPECT_EQ(grid.entry(3).height, 1);
    EXPECT_EQ(grid.entry(4).width, 30000);
    EXPECT_EQ(grid.entry(4).height, 30000);
}

// Damaged MDP tips end as the unreadable placeholder on the pool: no size, a transparent pixel.
TEST_F(TipGalleryWindow, DamagedMdpTipsGiveThePlaceholder) {
    const QString whole = tipFolder + "zz_gallery_whole.mdp";
    ASSERT_TRUE(WriteMdpTip(whole, 256, 128, 0xFF00FF00u));
    written << "zz_gallery_whole.mdp";
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ASSERT_GT(bytes.size(), 200);
    // Its header names the XML part's length; one far past the file's end.
    QByteArray lying = bytes;
    for (int i = 12; i < 16; ++i) lying[i] = char(0x7f);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"zz_gallery_empty.mdp", std::string()},
                 {"zz_gallery_noise.mdp", std::string(5000, '\xa7')},
                 {"zz_gallery_header.mdp", std::string(bytes.constData(), 16)},
                 {"zz_gallery_cut.mdp", std::string(bytes.constData(), size_t(bytes.size() / 3))},
                 {"zz_gallery_lying.mdp", std::string(lying.constData(), size_t(lying.size()))}};
    QStringList files;
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        files << c.name;
    }
    WidgetThumbList grid;
    grid.setCellSize(64);
    grid.setFiles(files);
    grid.resize(64 * 6 + neet::ScaleUI(20), 64 * 2);
    grid.show();
    Settle();
    EXPECT_TRUE(grid.render(1));
    EXPECT_EQ(grid.decodesWaiting(), files.size());
    TakeUpDecodes(grid);
    for (int i = 0; i < files.size(); ++i) {
        const TThumbEntry& e = grid.entry(i);
        EXPECT_TRUE(e.loaded) << i;
        EXPECT_EQ(e.thumbnail.size(), QSize(1, 1)) << i;
        EXPECT_EQ(e.thumbnail.pixel(0, 0), 0u) << i;
        EXPECT_EQ(e.width, 0) << i;
        EXPECT_EQ(e.height, 0) << i;
    }
    EXPECT_FALSE(grid.render(1));
}

// A new file list, while MDP tips wait on a held pool or are being decoded, never receives their
// results: the new entries are made from the new files.
TEST_F(TipGalleryWindow, ANewListNeverReceivesTheOldListsMdpDecodes) {
    ASSERT_TRUE(WriteMdpTip(tipFolder + "zz_gallery_big.mdp", 2048, 2048, 0xFFFF0000u));
    ASSERT_TRUE(WriteMdpTip(tipFolder + "zz_gallery_tip.mdp", 96, 48, 0xFFFF0000u));
    written << "zz_gallery_big.mdp"
            << "zz_gallery_tip.mdp";
    const QStringList old = {"zz_gallery_big.mdp", "zz_gallery_tip.mdp", "zz_gallery_big.mdp"};
    const QStringList fresh = {"zz_gallery_small.png", "zz_gallery_small.png",
                               "zz_gallery_small.png"};
    WidgetThumbList grid;
    grid.setCellSize(64);
    grid.resize(64 * 6 + neet::ScaleUI(20), 64 * 2);
    grid.show();
    Settle();
    // Queued behind a held pool.
    {
        PoolGate gate;
        ASSERT_TRUE(gate.held);
        grid.setFiles(old);
        EXPECT_TRUE(grid.render(1));
        EXPECT_EQ(grid.decodesWaiting(), 3);
        grid.setFiles(fresh);
        EXPECT_EQ(grid.decodesWaiting(), 0);
        EXPECT_TRUE(grid.render(1));
    }
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(600000));
    EXPECT_FALSE(grid.render(1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grid.entry(i).width, 4) << i;
    // Already decoding when the list changes.
    grid.setFiles(old);
    EXPECT_TRUE(grid.render(1));
    grid.setFiles(fresh);
    EXPECT_TRUE(grid.render(1));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(600000));
    EXPECT_FALSE(grid.render(1));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grid.entry(i).width, 4) << i;
        EXPECT_EQ(grid.entry(i).thumbnail.size(), QSize(64, 64)) << i;
    }
}

TEST_F(TipGalleryWindow, AClickPicksTheTipAndCancelChangesNothing) {
    DialogBrushEdit* e = OpenOn(neet::kBrushBitmap);
    const int small = e->tipFiles().indexOf("zz_gallery_small.png");
    ASSERT_GT(small, 0);
    const std::string before = BrushXml(*Current());
    // Cancel: the brush and the combo stay.
    const int shown = e->tipCombo()->currentIndex();
    script->push([](QWidget* modal) {
        auto* gallery = qobject_cast<DialogBrushMaterial*>(modal);
        ASSERT_NE(gallery, nullptr);
        gallery->reject();
    });
    e->galleryButton()->click();
    Settle();
    EXPECT_EQ(BrushXml(*Current()), before);
    EXPECT_EQ(e->tipCombo()->currentIndex(), shown);
    // A click on the small tip's cell picks it.
    script->push([small](QWidget* modal) {
        auto* gallery = qobject_cast<DialogBrushMaterial*>(modal);
        ASSERT_NE(gallery, nullptr);
        WidgetThumbList* grid = gallery->grid();
        grid->resize(64 * 4 + neet::ScaleUI(20), 64 * 3);
        const int k = grid->columns();
        grid->scrollBar()->setValue((small / k) * 64);
        const QPoint at((small % k) * 64 + 20, (small / k) * 64 - grid->scrollBar()->value() + 20);
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
    });
    e->galleryButton()->click();
    Settle();
    EXPECT_EQ(e->tipCombo()->currentIndex(), small);
    EXPECT_EQ(Current()->GetParam(0).GetTip(0).GetFile(), L"zz_gallery_small.png");
    EXPECT_TRUE(e->revertButton()->isEnabled());
}

}  // namespace
}  // namespace documents_test
