/*
 * Edits one layer's properties with a live preview on the canvas. readLayer builds the dialog,
 * runs it and ends it through commit or revert. The constructor saves the layer's property block
 * and effect settings, then creates only the controls that suit the layer's kind, so many control
 * pointers can stay null. The colour, halftone and effect handlers write straight to the layer and
 * redraw, while name, draft, emission and frame count wait for commit. Both commit and revert
 * begin by putting the saved state back. The picker and the width bar call static functions, which
 * find the dialog through g_live.
 */
#include "ui/dialogs/dialog_layer_prop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/geometry/rect.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/view/reduced_draw.h"
#include "canvas/view/view.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/history/undo_effect.h"
#include "engine/layer/layer_parts.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/dialog_palette.h"
#include "ui/dialogs/number_box.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/widget_palette.h"
#include "ui/widgets/widget_color_picker.h"
#include "ui/widgets/widget_palette_grid.h"
#include "ui/widgets/widget_trackbar.h"

namespace {

// Text() adds this base to the numbers below, so kTextTitle asks uiTextLayer for 402. Runs of
// choices are addressed from their first number: the three halftone shapes are 22 to 24, the three
// effects 12 to 14.
constexpr int kTextBase = 400;
constexpr int kTextName = 0;
constexpr int kTextDraft = 1;
constexpr int kTextTitle = 2;
constexpr int kTextColor = 3;
constexpr int kTextEffect = 11;
constexpr int kTextEffectNone = 12;
constexpr int kTextHalftone = 18;
constexpr int kTextDensity = 19;
constexpr int kTextLines = 20;
constexpr int kTextCircle = 22;
constexpr int kTextEnable = 25;
constexpr int kTextFrames = 26;
constexpr int kTextFramesUnit = 27;
constexpr int kTextEmission = 28;
constexpr int kTextIgnore = 29;
constexpr int kTextOthers = 30;
constexpr int kTextPalette = 31;
// Passed to uiTextTool as it stands, without kTextBase.
constexpr int kTextMemory = 700;

constexpr int kBlendAdd = 3;
constexpr int kThumbnailBox = 200;
constexpr int kDefaultLines = 60;
constexpr int kMinLines = 10;
constexpr int kMaxLines = 100;

// The one live dialog: the picker's and the width bar's plain callbacks reach it through here.
DialogLayerProp* g_live = nullptr;
WidgetCanvas* g_liveCanvas = nullptr;

QString Text(int n) {
    return uiTextLayer(kTextBase + n);
}

// Decimal red, green and blue for the debug log; the top byte is dropped, so 0xFF102030 reads
// "16,32,48".
QString ColourText(uint32_t c) {
    return QStringLiteral("%1,%2,%3").arg((c >> 16) & 0xFF).arg((c >> 8) & 0xFF).arg(c & 0xFF);
}

// A caption beside its control with the given stretches.
QHBoxLayout* Row(QWidget* left, int leftStretch, QWidget* right, int rightStretch) {
    // A null left widget becomes an empty stretch of the same share, which keeps a control without
    // a caption in line with the captioned ones above it.
    auto* row = new QHBoxLayout;
    if (left)
        row->addWidget(left, leftStretch);
    else
        row->addStretch(leftStretch);
    row->addWidget(right, rightStretch);
    return row;
}

WidgetCanvas* LiveCanvas() {
    return g_liveCanvas;
}

neet::CMangaLayer* LiveLayer() {
    return g_live ? g_live->layer() : nullptr;
}

void SaveEffect(const neet::CMangaLayerEffect& from, neet::CMangaLayerEffect& to) {
    to.CopySettings(from);
}

// Finds the layer by address, so commit names it by its present place in the list and not by the
// index readLayer was given. The result is -1 when the document does not hold the layer.
int IndexOf(const neet::CMangaEngine& document, const neet::CMangaLayer* layer) {
    for (int i = 0; i < document.layers.GetCount(); ++i)
        if (document.layers.GetItem(i) == layer) return i;
    return -1;
}

}  // namespace

int HalftoneLinesOfText(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // A failed parse has to be caught before the clamp: toInt yields 0 then, and the clamp would
    // turn an empty text into 10 lines instead of 60.
    if (!ok) return kDefaultLines;
    return qBound(kMinLines, value, kMaxLines);
}

DialogLayerProp::DialogLayerProp(const neet::CImage32& thumbnail, neet::CMangaLayer* layer,
                                 WidgetCanvas* canvas, bool animeRow, QWidget* parent)
    : QDialog(parent), target(layer), canvas(canvas) {
    // Set before any control exists, because the picker's source functions and callbacks created
    // below look the dialog up here.
    g_live = this;
    g_liveCanvas = canvas;
    // Copied before any handler can write to the layer; commit and revert both depend on these two
    // copies holding the state from before the dialog.
    savedProp.CopyFrom(layer->GetProp());
    SaveEffect(layer->GetEffect(), savedEffect);

    neet::RemoveHelpButton(*this);
    setWindowTitle(Text(kTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    const int kind = layer->GetKind();
    const bool coloured = kind == neet::kLayer1bpp || kind == neet::kLayer8bpp;

    auto* image = new QLabel(this);
    QImage picture(thumbnail.Width(), thumbnail.Height(), QImage::Format_ARGB32);
    // A thumbnail without width or height makes a null QImage; the label then simply stays empty.
    if (!picture.isNull()) {
        neet::CopyToQImage(thumbnail, picture, 0);
        image->setPixmap(QPixmap::fromImage(picture));
    }
    image->setAlignment(Qt::AlignCenter);
    box->addWidget(image);

    nameEdit = new QLineEdit(QString::fromStdWString(layer->GetName()), this);
    box->addLayout(Row(new QLabel(Text(kTextName), this), 1, nameEdit, 2));

    // For other kinds colorPicker, palette and the channel fields stay null, which is why
    // setColorEdits, applyColor, editChannel and commit test for them.
    if (coloured) {
        auto* colourRow = new QHBoxLayout;
        auto* caption = new QLabel(Text(kTextColor), this);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        colourRow->addWidget(caption, 10);
        auto* channels = new QVBoxLayout;
        // Refuses a keystroke that would leave 0..255, as typing 300 must not get through.
        auto* range = new ValidatorDigits(10, 0, 255, this);
        const char* const names[3] = {"R", "G", "B"};
        for (int i = 0; i < 3; ++i) {
            channelEdits[i] = new QLineEdit(this);
            channelEdits[i]->setValidator(range);
            channelEdits[i]->setMinimumWidth(int(neet::GetUIScale() * 40));
            auto* channelRow = new QHBoxLayout;
            channelRow->addWidget(new QLabel(QString::fromLatin1(names[i]), this));
            channelRow->addWidget(channelEdits[i]);
            channels->addLayout(channelRow);
        }
        // textEdited fires for typing only, not for setText, so setColorEdits can fill the fields
        // without sending the colour round through applyColor again.
        connect(channelEdits[0], &QLineEdit::textEdited, this, &DialogLayerProp::onEditR);
        connect(channelEdits[1], &QLineEdit::textEdited, this, &DialogLayerProp::onEditG);
        connect(channelEdits[2], &QLineEdit::textEdited, this, &DialogLayerProp::onEditB);
        colourRow->addLayout(channels, 1);
        colorPicker = new WidgetColorLayer(this);
        colorPicker->setCanvasSource(&LiveCanvas);
        colorPicker->setLayerSource(&LiveLayer);
        colorPicker->setCallback(&DialogLayerProp::onPickerChanged);
        colorPicker->model().setValue(layer->GetColor());
        colourRow->addWidget(colorPicker, 20);
        box->addLayout(colourRow);
        setColorEdits(layer->GetColor());

        // Without a palette panel the list stays empty, and showPaletteEntry and onPalettePick
        // then turn down every index.
        if (UIHub::instance()->palette) paletteColors = UIHub::instance()->palette->currentColors();
        palette = new WidgetPaletteGrid(this);
        palette->setEntries(&paletteColors);
        palette->setMinimumHeight(neet::ScaleUI(100));
        connect(palette, &WidgetPaletteGrid::hoverChanged, this, &DialogLayerProp::onPaletteHover);
        connect(palette, &WidgetPaletteGrid::entrySelected, this, &DialogLayerProp::onPalettePick);
        auto* paletteCaption = new QLabel(Text(kTextPalette), this);
        paletteCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        box->addLayout(Row(paletteCaption, 10, palette, 20));
        paletteEntry = new QLabel(QStringLiteral("---"), this);
        box->addLayout(Row(nullptr, 10, paletteEntry, 20));
    }

    if (kind == neet::kLayer8bpp) {
        halftoneOn = new QCheckBox(Text(kTextEnable), this);
        connect(halftoneOn, &QCheckBox::clicked, this, &DialogLayerProp::onCheckHalftone);
        box->addLayout(Row(new QLabel(Text(kTextHalftone), this), 1, halftoneOn, 2));
        halftoneKind = new QComboBox(this);
        for (int i = 0; i < 3; ++i) halftoneKind->addItem(Text(kTextCircle + i));
        box->addLayout(Row(nullptr, 1, halftoneKind, 2));
        density = new QComboBox(this);
        makeNumberBox(density);
        for (int lines = 10; lines <= 80; lines += 10) density->addItem(QString::number(lines));
        density->setCurrentText(QStringLiteral("50"));
        linesLabel = new QLabel(Text(kTextLines), this);
        auto* densityRow = new QHBoxLayout;
        densityRow->addWidget(new QLabel(Text(kTextDensity), this), 1);
        densityRow->addWidget(density, 1);
        densityRow->addWidget(linesLabel, 1);
        box->addLayout(densityRow);
        // Filled before the two combo signals are connected, as the index changes made here would
        // otherwise run applyHalftone while the dialog is still being built. The check box needs
        // no such care: clicked is not emitted by setChecked.
        setHalftone(savedProp);
        connect(halftoneKind, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &DialogLayerProp::onComboHalftone);
        connect(density, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &DialogLayerProp::onComboHalftone);
    }

    if (layer->Is32or64bpp()) {
        effect = new QComboBox(this);
        for (int i = 0; i < 3; ++i) effect->addItem(Text(kTextEffectNone + i));
        // activated reports only the user's choice, so setEffect can set the index without writing
        // the effect back to the layer. The item index is the effect type itself, 0 to 2.
        connect(effect, QOverload<int>::of(&QComboBox::activated), this,
                &DialogLayerProp::onComboEffect);
        box->addLayout(Row(new QLabel(Text(kTextEffect), this), 1, effect, 2));
        edgeWidth = new WidgetTrackbarStep(this);
        edgeWidth->model().setRange(1, 10, 1);
        // Press and move only change the label; the layer is written and redrawn once, on release.
        edgeWidth->setPressCallback(&DialogLayerProp::onWidthTracking);
        edgeWidth->setMoveCallback(&DialogLayerProp::onWidthTracking);
        edgeWidth->setReleaseCallback(&DialogLayerProp::onWidthChanged);
        widthActive = true;
        edgeWidthLabel = new QLabel(this);
        auto* widthRow = new QHBoxLayout;
        widthRow->addStretch(4);
        widthRow->addWidget(edgeWidth, 7);
        widthRow->addWidget(edgeWidthLabel, 1);
        box->addLayout(widthRow);
        ignoreEdges = new QCheckBox(Text(kTextIgnore), this);
        connect(ignoreEdges, &QCheckBox::clicked, this, &DialogLayerProp::onCheckIgnore);
        auto* ignoreRow = new QHBoxLayout;
        ignoreRow->addStretch(4);
        ignoreRow->addWidget(ignoreEdges, 7);
        ignoreRow->addStretch(1);
        box->addLayout(ignoreRow);
        // Comes last in this block because it touches the combo, the bar, the label and the check
        // box; it also replaces the widthActive value set above with the one that fits the layer's
        // effect.
        setEffect();
    }

    if (animeRow) {
        frames = new QSpinBox(this);
        frames->setRange(1, 9999);
        frames->setValue(layer->GetFrameNumber());
        auto* frameRow = new QHBoxLayout;
        frameRow->addWidget(new QLabel(Text(kTextFrames), this));
        frameRow->addWidget(frames);
        frameRow->addWidget(new QLabel(Text(kTextFramesUnit), this));
        box->addLayout(frameRow);
    }

    draft = new QCheckBox(Text(kTextDraft), this);
    draft->setChecked(layer->GetDraft() != 0);
    box->addLayout(Row(new QLabel(Text(kTextOthers), this), 1, draft, 2));
    emission = new QCheckBox(Text(kTextEmission), this);
    emission->setChecked(savedProp.lumi != 0);
    // A disabled box keeps its check mark, so for other blend modes commit writes the stored flag
    // back unchanged.
    emission->setEnabled(layer->GetBlendMode() == kBlendAdd);
    box->addLayout(Row(nullptr, 1, emission, 2));
    box->addStretch();

    box->addWidget(okCancelButtons(this));
}

DialogLayerProp::~DialogLayerProp() {
    // Clears the pointers only if they are still this dialog's, so a dialog built later keeps its
    // own entry.
    if (g_live == this) {
        g_live = nullptr;
        g_liveCanvas = nullptr;
    }
}

bool DialogLayerProp::readLayer(WidgetCanvas* canvas, int index) {
    neet::CMangaEngine* document = canvas ? canvas->engine() : nullptr;
    neet::CMangaLayer* layer = document ? document->GetLayer(index) : nullptr;
    if (!layer || layer->IsVector() || layer->IsText()) return false;

    const neet::TRect fit =
        neet::TRect::FitAspect(kThumbnailBox, kThumbnailBox, layer->GetWidth(), layer->GetHeight());
    neet::CImage32 thumbnail;
    // Without a view nothing is drawn, and the dialog still opens.
    if (canvas->view() && thumbnail.Resize(neet::ScaleUI(fit.w), neet::ScaleUI(fit.h)))
        neet::DrawLayerThumbnail(*canvas->view(), thumbnail, index);
    neet::CMangaAnime* anime = document->GetAnime();
    const bool animeRow = anime && anime->enabled && layer->IsTopLevel();

    // The canvas may close while the dialog runs its own event loop.
    QPointer<WidgetCanvas> guard(canvas);
    auto* dialog = new DialogLayerProp(thumbnail, layer, canvas, animeRow);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // With the canvas gone neither is called, since both work through the raw layer and canvas
    // pointers, which may no longer point to anything.
    if (guard) {
        if (accepted)
            dialog->commit();
        else
            dialog->revert();
    }
    // The dialog was created without a parent, so no other widget deletes it. This must follow
    // commit and revert, which read its controls and saved state.
    delete dialog;
    return accepted;
}

// Resets the values only. The callers still have to bring the halftone up to date and call
// OnUpdate.
void DialogLayerProp::restoreSaved() {
    target->SetProp(savedProp);
    target->GetEffect().CopySettings(savedEffect);
}

bool DialogLayerProp::commit() {
    const neet::CWaitCursorScope wait;
    // The live edits are taken back first, so that the history step is recorded against the layer
    // as it was before the dialog. For the same reason every value, the live ones included, is
    // written again from the controls below.
    restoreSaved();
    neet::CMangaEngine* document = canvas->engine();
    const int index = IndexOf(*document, target);
    const neet::TUndoEffectSettings effectSettings = neet::UndoEffectSettingsOf(savedEffect);
    neet::CMangaUndo* history = canvas->controller() ? canvas->controller()->GetHistory() : nullptr;
    // No controller, no history and a failed push share this path. The layer then keeps the
    // restored state and no dialog value reaches it, because a change without a history step could
    // not be undone.
    if (!history || !history->PushLayerProp(index, savedProp, effectSettings, std::string())) {
        target->RefreshHalftone();
        target->OnUpdate();
        QMessageBox::warning(this, QString(), uiTextTool(kTextMemory));
        return false;
    }
    // An emptied name field leaves the layer's name as it was.
    if (!nameEdit->text().isEmpty()) target->SetName(nameEdit->text().toStdWString());
    target->SetDraft(draft->isChecked() ? 1 : 0);
    target->SetLumi(emission->isChecked() ? 1 : 0);
    // Layers without a drawing colour leave with opaque black, as the file expects of them.
    target->SetColor(colorPicker ? colorPicker->model().color() : 0xFF000000u);
    // The tests on the layer's depth match those in the constructor, so the halftone and effect
    // controls used in these two blocks exist.
    if (target->Is8bpp()) {
        target->SetHalftone(halftoneType(), halftoneLines(), true);
        target->RebuildHalftone();
    }
    if (target->Is32or64bpp()) {
        neet::CMangaLayerEffect& e = target->GetEffect();
        e.type = effect->currentIndex();
        e.SetEdgeWidth(edgeWidth->model().value());
        e.SetIgnore(ignoreEdges->isChecked());
    }
    // frames exists only when the dialog was opened with the frame-count row.
    if (frames) target->SetFrameNumber(frames->value());
    target->OnUpdate();
    document->SetModified();
    refreshCanvas();
    return true;
}

// Name, draft, emission and frame count need no undoing here: before commit they live only in the
// controls. The history is not touched.
void DialogLayerProp::revert() {
    const neet::CWaitCursorScope wait;
    restoreSaved();
    // The screen follows the restored type, switched off included.
    target->RefreshHalftone();
    target->OnUpdate();
    refreshCanvas();
}

void DialogLayerProp::refreshCanvas() {
    if (canvas) canvas->relayout();
}

int DialogLayerProp::halftoneType() const {
    if (!halftoneOn || !halftoneOn->isChecked()) return 0;
    const int index = halftoneKind->currentIndex();
    // The combo counts the shapes from 0 and the layer from 1, with 0 for off: the second shape
    // has index 1 and gives type 2. No selection, index -1, also counts as off.
    return index >= 0 && index <= 2 ? index + 1 : 0;
}

int DialogLayerProp::halftoneLines() const {
    return density ? HalftoneLinesOfText(density->currentText()) : kDefaultLines;
}

QSize DialogLayerProp::sizeHint() const {
    return QSize(neet::ScaleUI(450), neet::ScaleUI(600));
}

void DialogLayerProp::setColorEdits(uint32_t c) {
    if (!channelEdits[0]) return;
    channelEdits[0]->setText(QString::number((c >> 16) & 0xFF));
    channelEdits[1]->setText(QString::number((c >> 8) & 0xFF));
    channelEdits[2]->setText(QString::number(c & 0xFF));
}

// Sets picker, layer and canvas but leaves the channel fields alone, so a field is not rewritten
// under the user's cursor while typing. Callers whose colour comes from elsewhere fill the fields
// themselves, as onPalettePick does.
void DialogLayerProp::applyColor(uint32_t colour) {
    if (!colorPicker) return;
    colorPicker->model().setValue(colour);
    colorPicker->update();
    target->SetColor(colour);
    if (canvas) canvas->onUpdateDirty();
    refreshCanvas();
    if (canvas)
        WidgetCanvas::host().debugLog(QStringLiteral("afterEditRGB: ") + ColourText(colour));
}

// Replaces one byte of the picker's colour and keeps the other three, the top one included. With
// 0xFF102030, typing 255 as green (shift 8) clears 0x0000FF00, puts 0x0000FF00 in and gives
// 0xFF10FF30. An emptied field fails to parse and counts as 0.
void DialogLayerProp::editChannel(const QString& s, int shift) {
    if (!colorPicker) return;
    const uint32_t now = colorPicker->model().color();
    WidgetCanvas::host().debugLog(QStringLiteral("GetColor: ") + ColourText(now));
    bool ok = false;
    const int value = qBound(0, s.toInt(&ok, 10), 255);
    const uint32_t channel = uint32_t(ok ? value : 0) << shift;
    applyColor((now & ~(0xFFu << shift)) | channel);
}

void DialogLayerProp::onEditR(QString s) {
    editChannel(s, 16);
}

void DialogLayerProp::onEditG(QString s) {
    editChannel(s, 8);
}

void DialogLayerProp::onEditB(QString s) {
    editChannel(s, 0);
}

// The fields are filled from the layer's colour, not from the picker's model, so the layer must
// already hold the new colour when this runs.
void DialogLayerProp::onPickerChanged() {
    if (g_live) g_live->setColorEdits(g_live->target->GetColor());
}

void DialogLayerProp::showPaletteEntry(int index) {
    // An index outside the list, such as -1, leaves the entry shown last in place.
    if (index < 0 || index >= int(paletteColors.size())) return;
    paletteEntry->setText(QStringLiteral("[%1] ").arg(index) +
                          QString::fromStdWString(paletteColors[size_t(index)].name));
}

void DialogLayerProp::onPaletteHover() {
    showPaletteEntry(palette->grid().hoverIndex());
}

void DialogLayerProp::onPalettePick(int index) {
    if (index < 0 || index >= int(paletteColors.size())) return;
    const uint32_t colour = paletteColors[size_t(index)].color;
    applyColor(colour);
    setColorEdits(colour);
    showPaletteEntry(index);
}

// The reverse of halftoneType: type 2 selects index 1. Type 0, or one outside 1 to 3, shows the
// first shape, and at 0 the shape and density controls are greyed.
void DialogLayerProp::setHalftone(const neet::CMangaLayerProp& prop) {
    const int type = prop.halftoneType;
    halftoneOn->setChecked(type != 0);
    halftoneKind->setCurrentIndex(type >= 1 && type <= 3 ? type - 1 : 0);
    density->setCurrentText(QString::number(prop.halftoneLine));
    halftoneKind->setEnabled(type != 0);
    density->setEnabled(type != 0);
    linesLabel->setEnabled(type != 0);
}

void DialogLayerProp::onCheckHalftone(bool b) {
    halftoneKind->setEnabled(b);
    density->setEnabled(b);
    linesLabel->setEnabled(b);
    applyHalftone();
}

void DialogLayerProp::onComboHalftone(int) {
    applyHalftone();
}

// Takes type and line count from the controls together, whichever of them changed. An unchecked
// box gives type 0, so switching the halftone off goes the same way. The rebuild follows the new
// settings, and the redraw follows the rebuild.
void DialogLayerProp::applyHalftone() {
    if (!canvas) return;
    const neet::CWaitCursorScope wait;
    target->SetHalftone(halftoneType(), halftoneLines(), true);
    target->RebuildHalftone();
    target->OnUpdate();
    refreshCanvas();
}

void DialogLayerProp::setEffect() {
    effect->setCurrentIndex(target->GetEffect().type);
    updateEffectControls();
    ignoreEdges->setChecked(target->GetEffect().ignoreBorder);
}

// Reads the effect from the layer, not from the combo, so handlers must write their change to the
// layer before calling this. Only types 1 and 2 have a width; for others the bar keeps its value,
// the label shows "---" and widthActive makes the bar's callbacks do nothing.
void DialogLayerProp::updateEffectControls() {
    const neet::CMangaLayerEffect& e = target->GetEffect();
    const bool on = e.type == 1 || e.type == 2;
    widthActive = on;
    edgeWidth->model().setEnabled(on);
    edgeWidthLabel->setEnabled(on);
    ignoreEdges->setEnabled(on);
    if (on) edgeWidth->model().setValue(e.edgeWidth);
    edgeWidthLabel->setText(on ? QString::number(e.edgeWidth) + QStringLiteral(" px")
                               : QStringLiteral("---"));
    edgeWidth->update();
}

void DialogLayerProp::onComboEffect() {
    if (!canvas) return;
    target->GetEffect().type = effect->currentIndex();
    afterEffectChange();
}

void DialogLayerProp::onCheckIgnore(bool b) {
    if (!canvas) return;
    target->GetEffect().SetIgnore(b);
    afterEffectChange();
}

// Shared end of the type and ignore handlers, called once the layer's effect already holds the new
// value.
void DialogLayerProp::afterEffectChange() {
    const neet::CWaitCursorScope wait;
    target->OnUpdate();
    refreshCanvas();
    updateEffectControls();
    update();
}

// Runs during the drag and changes the label only, which spares the layer and canvas a redraw for
// each step of the bar.
void DialogLayerProp::onWidthTracking() {
    if (!g_live || !g_live->widthActive) return;
    g_live->edgeWidthLabel->setText(QString::number(g_live->edgeWidth->model().value()) +
                                    QStringLiteral(" px"));
}

// The release handler, which writes the final width to the layer. The label needs no update here,
// as tracking has already set it.
void DialogLayerProp::onWidthChanged() {
    if (!g_live || !g_live->widthActive || !g_live->canvas) return;
    const neet::CWaitCursorScope wait;
    g_live->target->GetEffect().SetEdgeWidth(g_live->edgeWidth->model().value());
    g_live->target->OnUpdate();
    g_live->refreshCanvas();
}

void DialogLayerProp::resetRemembered() {
    LayerDialogMemory().prop = {};
}

void DialogLayerProp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Until the dialog has been hidden once there is no kept size, and the one from sizeHint
    // stands.
    if (LayerDialogMemory().prop.sizeKept) resize(LayerDialogMemory().prop.size);
    LayerDialogMemory().prop.position.Restore(*this);
    nameEdit->setFocus();
    nameEdit->selectAll();
}

// Hiding happens on OK, on Cancel and on closing alike, so size and position are remembered
// however the dialog ends.
void DialogLayerProp::hideEvent(QHideEvent* event) {
    LayerDialogMemory().prop.position.Keep(*this);
    LayerDialogMemory().prop.size = size();
    LayerDialogMemory().prop.sizeKept = true;
    QDialog::hideEvent(event);
}
