/*
 * Shows a brush's settings in a dialog and writes each change straight into the brush, so the rest
 * of the program sees it before OK is pressed. getBrushInfo loads the controls and can keep a copy
 * for undoing; setBrushInfo stores them back, with applyTrackbars handling the width and percent
 * levels. Kind and tip file have handlers of their own, because a new kind also reloads the
 * controls. Option sliders store after a short quiet time, polled by a timer. OK therefore just
 * closes, while cancelling copies the kept brush back. Methods fetch the brush through target(),
 * since the library entry may have moved or gone.
 */
#include "ui/panels/brush/edit/dialog_brush_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/io/convert.h"
#include "base/system/clock.h"
#include "base/system/resource_folders.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_enums.h"
#include "canvas/core/manager.h"
#include "image/qt/window_util.h"
#include "text/messages/brush_edit_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/panels/brush/brush_thumb_worker.h"
#include "ui/panels/brush/edit/brush_edit_pages.h"
#include "ui/panels/brush/edit/brush_edit_preview.h"
#include "ui/panels/brush/edit/brush_gamma.h"
#include "ui/panels/brush/edit/brush_material_gallery.h"
#include "ui/panels/layers/widget_layer_panel.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

// The trackbar and curve callbacks below carry no context argument, so they reach the dialog
// through this pointer. The constructor sets it, and the destructor clears it only if it still
// names that dialog, so a newer editor stays registered.
DialogBrushEdit* gEditor = nullptr;

// Used for both press and move, so a plain click on the track takes effect at once, without the
// full store that the release does.
void WidthDragStep() {
    if (gEditor) gEditor->widthDragged(false);
}

void WidthDragEnd() {
    if (gEditor) gEditor->widthDragged(true);
}

// While a level is dragged just the trackbar values go into the brush; the costlier store with its
// panel refresh waits for the release.
void LevelDragStep() {
    if (gEditor) gEditor->applyTrackbars();
}

void LevelDragEnd() {
    if (gEditor) gEditor->setBrushInfo();
}

// The curve needs the full store, because applyTrackbars does not write the control value.
void CurveReleased() {
    if (gEditor) gEditor->setBrushInfo();
}

// Kind lists: the text ids of their items and the kinds behind them.
struct TKindItem {
    int textId;
    // Appended to the text to tell apart two items that share a text id: id 33 stands for kind 5
    // without a suffix and for kind 6 with "2".
    const char* suffix;
    int32_t kind;
};
// The order here is the order of the combo and also the index into kKindPresets, so the two tables
// must be changed together. Kind numbers are not positions: position 4 is kind 7.
const TKindItem kPlainKinds[] = {{2, "", 0},  {3, "", 1},  {4, "", 3},   {13, "", 2}, {10, "", 7},
                                 {30, "", 8}, {33, "", 5}, {33, "2", 6}, {48, "", 9}};
// Runs parallel to kTipKindIds: position 5 shows text 35 and means kind 17. An entry added to one
// array needs its partner in the other.
const int32_t kTipKinds[] = {11, 12, 13, 14, 15, 17, 18};
const int kTipKindIds[] = {17, 36, 22, 29, 66, 35, 43};

// The preset a plain kind brings when it is chosen.
struct TKindPreset {
    bool pressTrans;
    bool pressWidth;
    // alpha and minR are fractions from 0 to 1, while the tracks that show them work in percent.
    double alpha;
    double minR;
    double width;
};
const TKindPreset kKindPresets[] = {
    {false, true, 1.0, 0, 10},   {true, false, 0.3, 0.8, 70}, {true, true, 1.0, 0.5, 20},
    {true, true, 0.7, 0.5, 80},  {true, true, 1.0, 0.8, 50},  {false, true, 1.0, 0, 50},
    {false, true, 1.0, 0.6, 15}, {false, true, 1.0, 0.6, 15}, {true, true, 0.3, 0.6, 80}};

// The new row belongs to the layout it is added to, so callers must not delete it.
QHBoxLayout* Row(QVBoxLayout* into) {
    auto* row = new QHBoxLayout;
    into->addLayout(row);
    return row;
}

// Returns a reference into parameter set 0, so assigning to the result changes the brush itself.
// The same holds for PressTrans.
uint8_t& PressWidth(neet::CBrushInfo& b) {
    return b.GetParam(0).uSizeControl.inputs[neet::kControlPressure];
}

uint8_t& PressTrans(neet::CBrushInfo& b) {
    return b.GetParam(0).uOpacityControl.inputs[neet::kControlPressure];
}

// Adds a tip when set 0 has none, so even a call meant for reading can change the brush. Check
// GetTipCount first where that is unwanted.
neet::CBrushTip& FirstTip(neet::CBrushInfo& b) {
    neet::CBrushParam& set = b.GetParam(0);
    return set.GetTipCount() > 0 ? set.GetTip(0) : set.AddTip();
}

}  // namespace

DialogBrushEdit::DialogBrushEdit(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextBrushEdit(9));

    preview = new WidgetBrushEditPreview;
    preview->setIndex(-1);
    for (int i = 0; i < 3; ++i) {
        setPreviews[size_t(i)] = new WidgetBrushEditPreview;
        setPreviews[size_t(i)]->setIndex(i);
        setPreviews[size_t(i)]->hide();
    }
    auto previewLog = [this](const QString& text) { log(text); };
    preview->setLog(previewLog);
    for (WidgetBrushEditPreview* p : setPreviews) p->setLog(previewLog);

    name = new QLineEdit;
    kind = new QComboBox;
    blend = new QComboBox;
    blend->setMaxVisibleItems(30);
    WidgetLayerPanel::addLayerBlend(blend);
    tipLabel = new QLabel(uiTextBrushEdit(1362));
    tip = new QComboBox;
    tip->setMaxVisibleItems(20);
    gallery = new QPushButton(uiTextBrushEdit(1371));

    widthTrack = new WidgetTrackbarSimple2;
    TrackbarScaleModel& scale = widthTrack->model();
    scale.clearScale();
    // Each pair ties a track position to a width: 25 px at 0.5, 150 at 1 and 2000 at 2. Half of
    // the travel thus serves widths up to 150, which gives small brushes finer control.
    const double points[][2] = {{0, 0.1},   {0.5, 25},    {0.75, 50}, {1, 150},
                                {1.5, 500}, {1.75, 1000}, {2, 2000}};
    for (const auto& p : points) scale.addScalePoint(p[0], p[1]);
    scale.setMinValue(neet::CBrushInfo::kMinSize);
    widthTrack->setPressCallback(WidthDragStep);
    widthTrack->setMoveCallback(WidthDragStep);
    widthTrack->setReleaseCallback(WidthDragEnd);
    width = new QLineEdit(QStringLiteral("100"));
    pxLabel = new QLabel(QStringLiteral("px"));

    // This track and the opacity track hold percent; applyTrackbars divides by 100 to get the
    // fractions the brush stores.
    minTrack = new WidgetTrackbarSimple;
    minTrack->model().setRange(0, 100, 100);
    minTrack->model().addKnob(100);
    minLabel = new QLabel(QStringLiteral("100 %"));
    opacityTrack = new WidgetTrackbarSimple;
    opacityTrack->model().setRange(0, 100, 100);
    opacityTrack->model().addKnob(100);
    opacityLabel = new QLabel(QStringLiteral("100 %"));
    for (WidgetTrackbarSimple* t : {minTrack, opacityTrack}) {
        t->setPressCallback(LevelDragStep);
        t->setMoveCallback(LevelDragStep);
        t->setReleaseCallback(LevelDragEnd);
    }

    pressWidth = new QCheckBox(uiTextBrushEdit(7));
    pressTrans = new QCheckBox(uiTextBrushEdit(8));
    soft = new QCheckBox(uiTextBrushEdit(16));

    tabWidget = new QTabWidget;
    optionsPage = new WidgetBrushEditOption(this);
    pressure = new WidgetBrushEditPressure(this);
    pressure->gamma()->set(CurveReleased);
    texture = new WidgetBrushEditTexture(this);
    pp = new WidgetBrushEditPP;
    ppArea = new QScrollArea(this);
    ppArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ppArea->setFrameShape(QFrame::NoFrame);
    ppArea->setWidgetResizable(true);
    ppArea->setContentsMargins(0, 0, 0, 0);
    ppArea->setWidget(pp);
    revertBtn = new QPushButton(uiTextBrushEdit(101));
    box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    outer->addLayout(left, 1);
    outer->addLayout(right, 1);
    left->addWidget(preview);
    // Label, control and empty space share the row 6 : 15 : 5. The rows built by hand below also
    // add up to 26, which keeps the controls in line.
    auto labelled = [&](int textId, QWidget* control) {
        QHBoxLayout* row = Row(left);
        row->addWidget(new QLabel(uiTextBrushEdit(textId)), 6);
        row->addWidget(control, 15);
        row->addStretch(5);
    };
    labelled(0, name);
    labelled(1, kind);
    labelled(52, blend);
    QHBoxLayout* tipRow = Row(left);
    tipRow->addWidget(tipLabel, 6);
    tipRow->addWidget(tip, 20);
    QHBoxLayout* galleryRow = Row(left);
    galleryRow->addStretch(6);
    galleryRow->addWidget(gallery, 15);
    galleryRow->addStretch(5);
    QHBoxLayout* widthRow = Row(left);
    widthRow->addWidget(new QLabel(uiTextBrushEdit(5)), 6);
    widthRow->addWidget(widthTrack, 15);
    widthRow->addWidget(width, 3);
    widthRow->addWidget(pxLabel, 2);
    QHBoxLayout* minRow = Row(left);
    minRow->addWidget(new QLabel(uiTextBrushEdit(6)), 6);
    minRow->addWidget(minTrack, 15);
    minRow->addWidget(minLabel, 5);
    QHBoxLayout* opacityRow = Row(left);
    opacityRow->addWidget(new QLabel(uiTextBrushEdit(102)), 6);
    opacityRow->addWidget(opacityTrack, 15);
    opacityRow->addWidget(opacityLabel, 5);
    QHBoxLayout* checkRow = Row(left);
    checkRow->addWidget(pressWidth, 1);
    checkRow->addWidget(pressTrans, 1);
    checkRow->addWidget(soft, 1);
    QHBoxLayout* setRow = Row(left);
    // Added from last to first, so set 0 ends up rightmost in a left-to-right layout.
    for (int i = 2; i >= 0; --i) setRow->addWidget(setPreviews[size_t(i)]);
    left->addStretch();
    right->addWidget(tabWidget);
    QHBoxLayout* bottom = Row(right);
    bottom->addWidget(revertBtn);
    bottom->addStretch();
    bottom->addWidget(box);

    fillKindCombo(0);

    connect(revertBtn, &QPushButton::clicked, this, &DialogBrushEdit::onRevert);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &DialogBrushEdit::onReject);
    // textEdited, clicked and activated are sent for user actions and not when code sets a value.
    // That lets getBrushInfo fill these controls without each one storing a half-loaded dialog
    // into the brush.
    connect(name, &QLineEdit::textEdited, this, &DialogBrushEdit::onBrushName);
    for (QCheckBox* c : {pressWidth, pressTrans, soft})
        connect(c, &QCheckBox::clicked, this, [this] { setBrushInfo(); });
    connect(kind, QOverload<int>::of(&QComboBox::activated), this, [this] { onTypeSelect(); });
    connect(blend, QOverload<int>::of(&QComboBox::activated), this, [this] { onBlendSelect(); });
    connect(tip, QOverload<int>::of(&QComboBox::activated), this, [this] { onBmpSelect(); });
    connect(gallery, &QPushButton::clicked, this, &DialogBrushEdit::onBmpGallery);
    connect(width, &QLineEdit::textEdited, this, [this] { onEditWidthUp(); });
    connect(tabWidget, &QTabWidget::currentChanged, this, &DialogBrushEdit::onTabChanged);
    for (int i = 0; i < WidgetBrushEditOption::kRows; ++i) {
        // valueChanged comes for every step of a drag, so it updates the labels and starts the
        // delayed store; letting go of the slider stores at once.
        connect(optionsPage->slider(i), &QSlider::valueChanged, this,
                &DialogBrushEdit::onSlideChanged);
        connect(optionsPage->slider(i), &QSlider::sliderReleased, this, [this] { setBrushInfo(); });
        connect(optionsPage->check(i), &QCheckBox::clicked, this, [this] { setBrushInfo(); });
    }

    // Runs for the whole life of the dialog and polls the pending flag, which is cheaper than
    // restarting a timer at every slider step.
    timer = startTimer(50, Qt::CoarseTimer);
    pending = false;
    gEditor = this;
}

DialogBrushEdit::~DialogBrushEdit() {
    if (timer) killTimer(timer);
    if (gEditor == this) gEditor = nullptr;
}

// Null while no editor exists, so callers must check it.
DialogBrushEdit* DialogBrushEdit::instance() {
    return gEditor;
}

// Can return null, and once the entry is lost it stays null until getBrushInfo loads another
// brush. Call it anew in each handler instead of keeping the pointer.
neet::CBrushInfo* DialogBrushEdit::target() {
    // The library may have moved or dropped the entry since it was loaded: only an entry that
    // still carries the serial is written.
    if (targetBrush && hooks.locate) targetBrush = hooks.locate(targetBrush, targetSerial);
    return targetBrush;
}

// Widths from kFullRound up become whole pixels; smaller ones keep their fraction, where it makes
// a visible difference.
double DialogBrushEdit::roundWidth(double w) {
    return w >= kFullRound ? std::round(w) : w;
}

// List 0 holds the plain kinds, 1 the tip-image kinds, 2 script brushes, 3 the eraser and 4
// unified brushes. The last three have a single item, which onTypeSelect takes as nothing to
// choose.
void DialogBrushEdit::fillKindCombo(int list) {
    kind->clear();
    switch (list) {
        case 0:
            for (const TKindItem& item : kPlainKinds)
                kind->addItem(uiTextBrushEdit(item.textId) + item.suffix);
            break;
        case 1:
            for (int id : kTipKindIds) kind->addItem(uiTextBrushEdit(id));
            break;
        case 2:
            kind->addItem(uiTextBrushEdit(31));
            break;
        case 3:
            kind->addItem(uiTextBrushEdit(4));
            break;
        case 4:
            kind->addItem(uiTextBrushEdit(111));
            break;
        default:
            break;
    }
}

// Keeps the combo and tipList in step, so one index serves both and the gallery too. Position 0 is
// the "-----" entry for no file, which makes the first real file position 1.
void DialogBrushEdit::refillTipCombo() {
    tip->clear();
    tipList.clear();
    tip->addItem(QStringLiteral("-----"));
    tipList << QString();
    const QString folder = QString::fromStdWString(neet::GetBrushImageFolder());
    if (!folder.isEmpty()) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : entries) {
            const QString suffix = info.suffix().toLower();
            // The suffix is compared in lower case, so "A.PNG" is listed too, under its name as it
            // is on disk.
            if (suffix != "mdp" && suffix != "png") continue;
            tip->addItem(info.fileName());
            tipList << info.fileName();
        }
    }
    tip->setCurrentIndex(0);
}

void DialogBrushEdit::loadTipImages(neet::CBrushInfo& brush) {
    neet::CBrushManager* m = neet::CMangaManager::Instance().GetBrushManager();
    if (!m) return;
    // Held for the whole load. The mutex is not recursive, so a caller must not hold it already.
    std::lock_guard<std::mutex> hold(neet::BrushFileMutex());
    m->tipCaches.LoadBrushImages(brush);
}

// With a brush, makes it the target, and keepRevert decides whether it also becomes the state to
// go back to. With null, copies the kept state into the current target and shows that.
// onTypeSelect passes the same brush with keepRevert false, so Revert still undoes the change of
// kind.
void DialogBrushEdit::getBrushInfo(neet::CBrushInfo* brush, bool selectName, bool keepRevert) {
    log(QStringLiteral("DialogBrushEdit::getBrushInfo"));
    const int64_t start = neet::GetTimeMs();
    // A slider change still waiting belongs to the brush that was shown.
    pending = false;
    if (brush) {
        // Pointer and serial belong together: target() hands both to the locate hook to find the
        // entry again.
        targetBrush = brush;
        targetSerial = brush->serial;
        if (keepRevert) revert.Assign(*brush);
    } else if (neet::CBrushInfo* b = target()) {
        b->Assign(revert);
    }
    neet::CBrushInfo* b = target();
    if (!b) return;
    const bool unified = b->IsUnified();

    int p = 0;
    if (!unified) {
        int list = 0;
        // The eraser test comes first, so with that tool active the single eraser item is shown
        // whatever kind the brush has.
        if (hooks.eraserTool && hooks.eraserTool()) {
            list = 3;
        } else if (b->UsesTipImage()) {
            list = 1;
            const auto at = std::find(std::begin(kTipKinds), std::end(kTipKinds), b->kind);
            // Kind 17 gives position 5. A kind outside the table shows the first item, but the
            // brush keeps its kind, since setBrushInfo does not store this combo.
            p = at == std::end(kTipKinds) ? 0 : int(at - std::begin(kTipKinds));
        } else if (b->IsScriptBrush()) {
            list = 2;
        } else {
            for (size_t i = 0; i < std::size(kPlainKinds); ++i)
                if (kPlainKinds[i].kind == b->kind) p = int(i);
        }
        fillKindCombo(list);
        const bool usesTip = b->UsesTipImage();
        tipLabel->setVisible(usesTip);
        tip->setVisible(usesTip);
        gallery->setVisible(usesTip);
        if (usesTip) {
            refillTipCombo();
            const int at = tipList.indexOf(QString::fromStdWString(FirstTip(*b).GetFile()));
            // A tip file no longer in the folder gives -1 and shows "-----". The brush keeps its
            // file name until the user picks another entry.
            tip->setCurrentIndex(std::max(at, 0));
        }
        setWindowTitle(uiTextBrushEdit(9));
    } else {
        // A unified brush keeps its three sets: its kind is not offered for change.
        fillKindCombo(4);
        tipLabel->setVisible(false);
        tip->setVisible(false);
        gallery->setVisible(false);
    }
    kind->setEnabled(!unified);
    kind->setCurrentIndex(p);

    // Clearing and refilling the tabs sends currentChanged, which would overwrite the remembered
    // tab. The flag makes onTabChanged ignore this until the pages are back.
    loading = true;
    tabWidget->clear();
    // Pages out of the tab widget stay owned by the dialog (a unified brush shows none).
    for (QWidget* page : std::initializer_list<QWidget*>{optionsPage, pressure, texture, ppArea}) {
        if (!page->parentWidget()) page->setParent(this);
        page->hide();
    }
    if (!unified) {
        // The order of the tabs matters, because the remembered tab is stored as an index: 0 is
        // the options page and 3 the scrolled one.
        tabWidget->addTab(optionsPage, uiTextBrushEdit(49));
        tabWidget->addTab(pressure, uiTextBrushEdit(50));
        tabWidget->addTab(texture, uiTextBrushEdit(60));
        tabWidget->addTab(ppArea, uiTextBrushEdit(68));
        optionsPage->loadFromBrush(b);
    }
    tabWidget->setVisible(!unified);
    loading = false;
    if (!unified) tabWidget->setCurrentIndex(BrushDialogMemory().editor.tab);

    blend->setCurrentIndex(neet::BlendModeToListIndex(b->blend, false));
    blend->setEnabled(b->UsesDrawColor());
    pp->loadFromBrush(b->pp, true);

    for (QCheckBox* c : {pressWidth, pressTrans, soft}) c->setVisible(!unified);
    pressWidth->setChecked(PressWidth(*b) != 0);
    pressTrans->setChecked(PressTrans(*b) != 0);
    pressTrans->setEnabled(!b->IsScriptBrush());
    // Looks at the tip count first instead of using FirstTip, so that showing a brush without tips
    // does not add one.
    soft->setChecked(b->GetParam(0).GetTipCount() > 0 && b->GetParam(0).GetTip(0).uSoftEdge);
    soft->setEnabled(b->HasSoftEdge());

    name->setText(QString::fromStdWString(b->name));
    // The width, opacity and minimum tracks must all be set before applyTrackbars below, which
    // writes their values into the brush; a track left out would hand it the previous brush's
    // value.
    widthTrack->model().setValue(b->curR);
    widthTrack->update();
    opacityTrack->model().setKnob(0, b->alpha * 100);
    opacityTrack->update();
    minTrack->model().setKnob(0, b->minR * 100);
    minTrack->update();
    pressure->gamma()->setValue(b->control);
    pressure->gamma()->render();
    pressure->gamma()->update();
    // Also has to come before applyTrackbars, which stores the texture effect from this page for
    // brushes that are not unified.
    if (!unified) texture->loadFromBrush(b);

    refreshPreview();
    applyTrackbars();
    updateOptionValueLabels();
    updateSetPreviews();
    // Reverting restores the brush exactly: the controls' rounded width is not written back.
    if (!brush) b->Assign(revert);
    if (selectName) name->selectAll();
    // A fresh load has nothing to undo. Callers that changed the brush beforehand, such as
    // onTypeSelect, enable the button again afterwards.
    revertBtn->setEnabled(false);
    log(QStringLiteral("<- DialogBrushEdit::getBrushInfo (%1 ms)").arg(neet::GetTimeMs() - start));
}

// An empty field is not stored, so the brush keeps its last name while the user clears the text to
// type a new one.
void DialogBrushEdit::setBrushInfoName() {
    neet::CBrushInfo* b = target();
    if (b && !name->text().isEmpty()) b->name = name->text().toStdWString();
}

// Stores the controls in one go, except kind and tip file, then refreshes previews and panels. It
// suits finished changes; steps of a drag use applyTrackbars.
void DialogBrushEdit::setBrushInfo() {
    neet::CBrushInfo* b = target();
    if (!b) return;
    // This store covers a slider change still waiting, so the timer need not repeat it.
    pending = false;
    setBrushInfoName();
    b->blend = neet::ListIndexToBlendMode(blend->currentIndex(), false);
    blend->setEnabled(b->UsesDrawColor());
    const bool unified = b->IsUnified();
    // The check boxes and option pages are hidden for a unified brush and do not describe it, so
    // its own flags and options are left alone.
    if (!unified) {
        PressWidth(*b) = pressWidth->isChecked() ? 1 : 0;
        PressTrans(*b) = pressTrans->isChecked() ? 1 : 0;
        FirstTip(*b).uSoftEdge = soft->isChecked() ? 1 : 0;
    }
    b->control = pressure->gamma()->value();
    pp->storeToBrush(b->pp);
    if (!unified) {
        neet::CBrushScriptParam& table = b->options;
        // Keeps the index inside the rows the page has, whatever count the brush carries: a
        // negative count gives 0 and a too large one gives kRows.
        const int n = std::clamp(int(table.count), 0, int(WidgetBrushEditOption::kRows));
        for (int i = 0; i < n; ++i) {
            // Qt counts a control as visible only when its parents are shown as well. With another
            // tab in front both tests fail, and the table keeps its values.
            if (optionsPage->slider(i)->isVisible())
                table.values[i] = optionsPage->slider(i)->value();
            if (optionsPage->check(i)->isVisible())
                table.values[i] = optionsPage->check(i)->isChecked() ? 1 : 0;
        }
    }
    applyTrackbars();
    updateOptionValueLabels();
    refreshPreview();
    for (WidgetBrushEditPreview* p : setPreviews) p->updateBrushPreview(b);
    revertBtn->setEnabled(true);
    ApplyInfo();
    if (hooks.syncFiltered) hooks.syncFiltered();
}

// Writes the track values into the brush and updates their texts. A knob at 35 gives an alpha of
// 0.35 and the label "35 %".
void DialogBrushEdit::applyTrackbars() {
    neet::CBrushInfo* b = target();
    if (!b) return;
    const double w = roundWidth(widthTrack->model().value());
    b->R = b->curR = w;
    b->alpha = std::clamp(opacityTrack->model().knobAt(0) / 100, 0.0, 1.0);
    b->minR = std::clamp(minTrack->model().knobAt(0) / 100, 0.0, 1.0);
    // setText does not send textEdited, so this does not run onEditWidthUp in turn.
    width->setText(QString::fromStdString(neet::FormatDouble(w, 1)));
    opacityLabel->setText(QString::number(std::lround(b->alpha * 100)) + " %");
    minLabel->setText(QString::number(std::lround(b->minR * 100)) + " %");
    if (!b->IsUnified()) {
        const double t = texture->effectBar()->model().value();
        b->GetParam(0).SetTextureEffect(t / 100);
        texture->effectText()->setText(QString::number(std::lround(t)) + " %");
    }
}

// A step writes the levels and shows the size preview; the release does the full store and updates
// the canvas.
void DialogBrushEdit::widthDragged(bool released) {
    if (released) {
        setBrushInfo();
        applyTrackbars();
        if (hooks.canvasUpdate) hooks.canvasUpdate();
        return;
    }
    applyTrackbars();
    neet::CBrushInfo* b = target();
    if (b && hooks.sizePreview) hooks.sizePreview(b->curR);
}

// Plays a width set elsewhere through the same step and release as a mouse drag, so it has the
// same effects. Both go through the registered editor.
void DialogBrushEdit::setWidthFromBar(double w) {
    widthTrack->model().setValue(w);
    WidthDragStep();
    WidthDragEnd();
}

void DialogBrushEdit::updateOptionValueLabels() {
    neet::CBrushInfo* b = target();
    if (!b) return;
    const neet::CBrushScriptParam& table = b->options;
    const int n = std::clamp(int(table.count), 0, int(WidgetBrushEditOption::kRows));
    // The label is the stored value plus an offset: a value of 3 with an offset of 1 reads 4. The
    // sliders hold the value without the offset.
    for (int i = 0; i < n; ++i)
        optionsPage->value(i)->setText(QString::number(table.values[i] + table.offsets[i]));
}

void DialogBrushEdit::updateSetPreviews() {
    neet::CBrushInfo* b = target();
    if (!b) return;
    for (int i = 0; i < 3; ++i) {
        WidgetBrushEditPreview* p = setPreviews[size_t(i)];
        // Just the enabled sets of a unified brush get a preview; for other brushes all three stay
        // hidden.
        const bool shown = b->IsUnified() && b->GetParam(i).uEnabled;
        p->setVisible(shown);
        if (shown) p->updateBrushPreview(b);
    }
}

// Moves the knob to match the brush, 0.3 becoming 30, and writes nothing back.
void DialogBrushEdit::syncOpacityFromBrush() {
    neet::CBrushInfo* b = target();
    if (!b) return;
    opacityTrack->model().setKnob(0, b->alpha * 100);
    opacityTrack->update();
}

void DialogBrushEdit::refreshPreview() {
    if (neet::CBrushInfo* b = target()) preview->updateBrushPreview(b);
}

// Expects the brush to be written already; it just tells the panels to show it again.
void DialogBrushEdit::ApplyInfo() {
    const int64_t start = neet::GetTimeMs();
    if (hooks.refreshPanels) hooks.refreshPanels();
    log(QStringLiteral("ApplyInfo() %1 [ms]").arg(neet::GetTimeMs() - start));
}

void DialogBrushEdit::onSlideChanged(int) {
    neet::CBrushInfo* b = target();
    if (b) {
        const neet::CBrushScriptParam& table = b->options;
        const int n = std::clamp(int(table.count), 0, int(WidgetBrushEditOption::kRows));
        // The labels are computed from the sliders here, because the brush's table still holds the
        // old values until the delayed store.
        for (int i = 0; i < n; ++i)
            optionsPage->value(i)->setText(
                QString::number(optionsPage->slider(i)->value() + table.offsets[i]));
    }
    pending = true;
    // Every further change restarts the wait, so a continuous drag causes no store until it rests.
    lastChange = neet::GetTimeMs();
}

void DialogBrushEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer) return;
    if (pending && neet::GetTimeMs() - lastChange > kPendingDelayMs) {
        setBrushInfo();
        pending = false;
    }
}

void DialogBrushEdit::onTabChanged(int index) {
    // Qt reports -1 when no tab is left. That and the changes made during loading are not the
    // user's choice, so they are not remembered.
    if (!loading && index >= 0) BrushDialogMemory().editor.tab = index;
}

// Stores the name alone and skips setBrushInfo, so typing does not redraw the previews at every
// key.
void DialogBrushEdit::onBrushName(QString) {
    const int64_t start = neet::GetTimeMs();
    setBrushInfoName();
    revertBtn->setEnabled(true);
    if (hooks.refreshPanels) hooks.refreshPanels();
    log(QStringLiteral("ApplyInfo() %1 [ms]").arg(neet::GetTimeMs() - start));
    if (hooks.syncFiltered) hooks.syncFiltered();
}

void DialogBrushEdit::onTypeSelect() {
    neet::CBrushInfo* b = target();
    // Script and unified brushes have a fixed kind, and a list with a single item, as for the
    // eraser, offers no choice.
    if (!b || b->IsScriptBrush() || b->IsUnified() || kind->count() < 2) return;
    const int position = kind->currentIndex();
    if (b->UsesTipImage()) {
        if (position >= 0 && position < int(std::size(kTipKinds))) {
            if (kTipKinds[position] == b->kind) return;
            b->SetType(kTipKinds[position]);
        }
    } else if (position >= 0 && position < int(std::size(kPlainKinds))) {
        const int32_t newKind = kPlainKinds[position].kind;
        // Choosing the current kind again must stop here, or the preset below would overwrite the
        // user's own settings.
        if (newKind == b->kind) return;
        b->SetType(newKind);
        // The combo position picks the row, not the kind number. Position 1 turns opacity pressure
        // on and width pressure off, with alpha 0.3, minR 0.8 and a width of 70.
        const TKindPreset& preset = kKindPresets[position];
        PressTrans(*b) = preset.pressTrans ? 1 : 0;
        PressWidth(*b) = preset.pressWidth ? 1 : 0;
        b->alpha = preset.alpha;
        b->minR = preset.minR;
        b->SetSize(preset.width, true);
        neet::CBrushScriptParam& table = b->options;
        if (newKind == neet::kBrushWc) {
            FirstTip(*b).uSoftEdge = 0;
            table.values[0] = table.defaults[0];
            table.values[1] = table.defaults[1];
        } else if (newKind == neet::kBrushBlur || newKind == neet::kBrushEdge ||
                   newKind == neet::kBrushEdge2) {
            table.values[0] = table.defaults[0];
        }
    }
    // Kind and preset have changed values behind the controls, so all are loaded again. It must
    // come before the button is enabled, because loading disables it.
    getBrushInfo(b, false, false);
    update();
    revertBtn->setEnabled(true);
    ApplyInfo();
}

void DialogBrushEdit::onBlendSelect() {
    setBrushInfo();
}

void DialogBrushEdit::onBmpSelect() {
    const int i = tip->currentIndex();
    // A gallery pick past the last entry leaves the combo without an item (-1).
    if (i < 0 || i >= tipList.size()) return;
    neet::CBrushInfo* b = target();
    if (!b) return;
    const neet::CWaitCursorScope wait;
    neet::CBrushTip& first = FirstTip(*b);
    first.ClearFile();
    first.SetFile(tipList[i].toStdWString());
    // The images of the new file are loaded before the previews below are drawn, since they show
    // the new tip.
    loadTipImages(*b);
    revertBtn->setEnabled(true);
    ApplyInfo();
    refreshPreview();
    updateSetPreviews();
}

void DialogBrushEdit::onBmpGallery() {
    DialogBrushMaterial dialog(this);
    WidgetThumbList* grid = dialog.grid();
    // The grid gets the combo's own list, so an index means the same entry in both, including
    // "-----" at 0.
    grid->setFiles(tipList);
    grid->selected = tip->currentIndex();
    grid->hovered = -1;
    // Points to a dialog on the stack, so it is valid only while exec runs and is cleared right
    // after.
    galleryDialog = &dialog;
    const int result = dialog.exec();
    galleryDialog = nullptr;
    const int chosen = grid->selected;
    if (result != QDialog::Accepted || chosen < 0 || chosen >= tipList.size()) return;
    tip->setCurrentIndex(chosen);
    // Called by hand because setCurrentIndex does not send activated.
    onBmpSelect();
}

void DialogBrushEdit::onEditWidthUp() {
    bool ok = false;
    // Runs at every edit, so unfinished text is normal: what is not a number leaves the brush as
    // it is.
    double v = width->text().toDouble(&ok);
    // Qt reads "nan" and "inf" as numbers; neither is a width.
    if (!ok || !std::isfinite(v)) return;
    neet::CBrushInfo* b = target();
    if (!b) return;
    if (v > neet::CBrushInfo::kMaxSize) width->setText(QStringLiteral("2000"));
    // A value that is too small is raised for the brush but not in the field, so the user can type
    // on from "0" to "0.5". Too large a value is replaced in the field as well.
    v = std::clamp(v, neet::CBrushInfo::kMinSize, neet::CBrushInfo::kMaxSize);
    b->SetSize(v, true);
    refreshPreview();
    widthTrack->model().setValue(v);
    widthTrack->model().paint();
    widthTrack->update();
    revertBtn->setEnabled(true);
    ApplyInfo();
}

void DialogBrushEdit::onRevert(bool) {
    const neet::CWaitCursorScope wait;
    getBrushInfo(nullptr, true, false);
    neet::CBrushInfo* b = target();
    if (!b) return;
    // The restored brush may name another tip file than the one just shown, so its images are
    // loaded again; the preview is then redrawn below, as the first drawing came before them.
    if (!b->IsUnified()) loadTipImages(*b);
    ApplyInfo();
    if (hooks.syncFiltered) hooks.syncFiltered();
    refreshPreview();
    widthTrack->model().paint();
    widthTrack->update();
    opacityTrack->model().updateImage(neet::GetUIScale());
    minTrack->model().updateImage(neet::GetUIScale());
    pressure->gamma()->setValue(b->control);
    pressure->gamma()->render();
    pressure->gamma()->update();
}

void DialogBrushEdit::onReject() {
    reject();
}

void DialogBrushEdit::onCancel(bool) {
    reject();
}

void DialogBrushEdit::reject() {
    // Cancel, Escape and the window's close all restore the brush as it was loaded.
    onRevert(false);
    // Comes last because it hides the dialog and ends a modal run; the brush must be restored by
    // then.
    QDialog::reject();
}

void DialogBrushEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A remembered place from an earlier showing is used as it is. Otherwise the dialog is centred
    // and made at least half the primary screen high: on a screen of 1080 a height of 400 becomes
    // 540.
    if (BrushDialogMemory().editor.valid) {
        move(BrushDialogMemory().editor.geometry.topLeft());
        resize(BrushDialogMemory().editor.geometry.size());
    } else {
        if (hooks.mainWindow && hooks.mainWindow())
            neet::CenterOnMainWindow(*this, *hooks.mainWindow());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const int half = screen->geometry().height() / 2;
            // The class has a member named width, the line edit, which hides the method; hence the
            // qualified call.
            if (height() < half) resize(QDialog::width(), half);
        }
    }
    emit visibilityChanged(true);
}

void DialogBrushEdit::hideEvent(QHideEvent* event) {
    BrushDialogMemory().editor.valid = true;
    // pos() and move() both count the window frame, size() and resize() both leave it out, so the
    // window does not creep when it is shown again.
    BrushDialogMemory().editor.geometry = QRect(pos(), size());
    // The timer goes on while the dialog is hidden. Clearing the flag keeps it from storing the
    // controls over a brush that cancelling has just restored.
    pending = false;
    QDialog::hideEvent(event);
    emit visibilityChanged(false);
}
