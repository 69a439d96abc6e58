/*
 * Lets the user choose a face from a scrolling list in which each name is drawn in its own font,
 * narrowed by a search text. The dialog filters the text dialog's font tables and hands the
 * matches to the list, which draws into an off-screen image; its paint event only copies that
 * image, so a change shows after render(). A click turns the shown row back into an index of the
 * full table, which travels by signal to the dialog and on to the current text dialog. Search text
 * and window geometry live in the shared dialog memory and so outlast the dialog.
 */
#include "ui/dialogs/text/dialog_text_font.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "base/system/ui_scale.h"
#include "image/plain/image_ops.h"
#include "image/qt/text_renderer.h"
#include "image/qt/window_util.h"
#include "text/messages/text_edit_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/text/dialog_text.h"
#include "ui/dialogs/text/text_values.h"
#include "ui/widgets/color_picker.h"

namespace {

constexpr uint32_t kAccent = 0xff3399ffu;

// Fetched anew at each hover preview, so the sample follows the editor; empty when no text dialog
// is open.
QString EditorText() {
    DialogText* dialog = DialogText::current();
    return dialog ? dialog->editor()->toPlainText() : QString();
}

}  // namespace

// --- List --------------------------------------------------------------------------------------

WidgetTextFont::WidgetTextFont(QWidget* parent) : QWidget(parent), rowH(neet::ScaleUI(28)) {
    // Without tracking, Qt sends move events only while a button is held, and the hover frame
    // would not follow the pointer.
    setMouseTracking(true);
    bar = new QScrollBar(Qt::Vertical, this);
    connect(bar, &QScrollBar::sliderMoved, this, &WidgetTextFont::onScroll);
    connect(bar, &QScrollBar::sliderReleased, this, &WidgetTextFont::onReleased);
    // Wheel and arrow steps on the bar itself redraw as well.
    connect(bar, &QScrollBar::valueChanged, this, [this](int) { render(); });
}

WidgetTextFont::~WidgetTextFont() = default;

QSize WidgetTextFont::sizeHint() const {
    return QSize(neet::ScaleUI(500), neet::ScaleUI(400));
}

// Both lists are parallel: entry i of each describes row i. The cached row pictures are dropped
// because a row number now stands for another font. Nothing is redrawn here unless the bar's value
// changes, so callers render afterwards.
void WidgetTextFont::setFonts(std::vector<std::wstring> shownNames,
                              std::vector<int32_t> shownCharSets) {
    names = std::move(shownNames);
    charSets = std::move(shownCharSets);
    rows.clear();
    rows.resize(names.size());
    layoutBar();
}

int WidgetTextFont::scrollValue() const {
    return bar->value();
}

void WidgetTextFont::setScrollValue(int value) {
    bar->setValue(value);
    // The bar signals only a changed value; this call redraws even when the value stays the same.
    render();
}

// -1 means no pointer over the list: render() then draws neither hover frame nor preview.
void WidgetTextFont::clearMouse() {
    mouseX = -1;
    mouseY = -1;
}

void WidgetTextFont::layoutBar() {
    const int barW = neet::ScaleUI(20);
    bar->setGeometry(width() - barW, 0, barW, height());
    // The total height is computed in 64 bits and capped, so a long list cannot overflow the int
    // range.
    setupSliderRange(bar, int(std::min<int64_t>(int64_t(names.size()) * rowH, INT32_MAX)),
                     height());
    bar->setSingleStep(10);
}

// Turns a widget y into a row of the filtered list, or -1 above the list or past its last row.
// With rows of 28 and a scroll of 50, y = 10 gives 60 / 28 = row 2.
int WidgetTextFont::rowAt(int y) const {
    if (y < 0) return -1;
    const int64_t row = (int64_t(y) + bar->value()) / rowH;
    return row < int64_t(names.size()) ? int(row) : -1;
}

// Pictures are made on first use, so only rows that have come into view cost a font rendering. The
// list keeps ownership; the pointer holds until the next setFonts(). i must be a valid row.
const neet::CImage32* WidgetTextFont::rowImage(int i) {
    std::unique_ptr<neet::CImage32>& slot = rows[size_t(i)];
    if (!slot) {
        neet::CTextRenderer renderer;
        renderer.SetSize(int(rowH * 0.85));
        renderer.SetFace(names[size_t(i)], charSets[size_t(i)]);
        renderer.SetAntialias(true);
        auto picture = std::make_unique<neet::CImage32>();
        // A face that cannot be drawn still gets a tiny picture, which fills the slot and prevents
        // a new attempt at every redraw.
        if (!renderer.DrawSample(*picture, names[size_t(i)])) picture->Resize(1, 1);
        slot = std::move(picture);
        ++rendered;
    }
    return slot.get();
}

// height returns the drawn sample's height, or 0 when nothing could be drawn; render() uses it to
// place the second line.
void WidgetTextFont::drawPreview(const QString& text, int32_t charSet, const std::wstring& face,
                                 int x, int y, int& height) {
    neet::CTextRenderer renderer;
    renderer.SetSize(int(rowH * 1.2));
    renderer.SetFace(face, charSet);
    renderer.SetAntialias(true);
    neet::CImage32 sample;
    height = 0;
    if (!renderer.DrawSample(sample, text.toStdWString())) return;
    const int u = neet::ScaleUI(3);
    // The shade goes down before the text, reaching u pixels beyond it on each side.
    neet::BlendRect(image, x - u, y - u, sample.width + 2 * u, sample.height + 2 * u, 0xff000000u,
                    64);
    neet::Paste(static_cast<neet::CImage32&>(image), x, y, sample);
    height = sample.height;
}

void WidgetTextFont::render() {
    if (image.width <= 0 || image.height <= 0 || !image.Image()) return;
    neet::Fill(image, 0xffffffffu);
    const int scroll = bar->value();
    const int hover = mouseY >= 0 ? int((int64_t(mouseY) + scroll) / rowH) : -1;
    // Starts at the first row that can be visible: with rows of 28 and a scroll of 60 that is row
    // 2, drawn at y = 56 - 60 = -4. The loop ends at the first row below the image.
    const int first = std::max(scroll / rowH, 0);
    for (int i = first; i < int(names.size()); ++i) {
        const int y = rowH * i - scroll;
        if (y >= image.height) break;
        if (y + rowH <= 0) continue;
        neet::Paste(static_cast<neet::CImage32&>(image), 4, y, *rowImage(i));
        // Parity comes from the row number, not the screen position, so the stripes move with the
        // rows.
        if (i % 2 == 1) neet::BlendRect(image, 0, y, image.width, rowH, 0xff000000u, 12);
        if (i == hover) drawRectFrame(image, 0, y, image.width, rowH, kAccent, 255, 2);
    }
    // Drawn after the loop so the preview lies over the rows. hover may point past the last row,
    // hence the upper check.
    if (hover >= 0 && hover < int(names.size())) {
        QString firstLine, secondLine;
        textdialog::ChooserPreviewLines(EditorText(), firstLine, secondLine);
        const int u = neet::ScaleUI(3);
        const int x = mouseX - u + 20;
        int h1 = 0, h2 = 0;
        drawPreview(firstLine, charSets[size_t(hover)], names[size_t(hover)], x, mouseY, h1);
        if (!secondLine.isEmpty())
            drawPreview(secondLine, charSets[size_t(hover)], names[size_t(hover)], x,
                        mouseY + h1 + h1 / 4, h2);
    }
    update();
}

void WidgetTextFont::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    image.DrawAtOrigin(&painter);
}

void WidgetTextFont::resizeEvent(QResizeEvent* /*event*/) {
    // The image leaves out the bar's strip and never shrinks below 1 by 1. It is resized first
    // because layoutBar() can move the bar and so trigger a render.
    image.Resize(std::max(width() - neet::ScaleUI(20), 1), std::max(height(), 1));
    layoutBar();
    render();
}

void WidgetTextFont::mouseMoveEvent(QMouseEvent* event) {
    mouseX = event->pos().x();
    mouseY = event->pos().y();
    render();
}

void WidgetTextFont::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->pos().y());
    if (row < 0) return;
    // The row counts within the filtered list, while listeners expect an index into the full
    // table, so the name is looked up there.
    const int index = textdialog::FontIndexOf(DialogText::fontNames(), names[size_t(row)]);
    if (index >= 0) emit picked(index);
}

void WidgetTextFont::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // One event moves one row, whatever the size of its delta; the bar clamps the result to its
    // range.
    bar->setValue(bar->value() + (delta < 0 ? rowH : -rowH));
    render();
}

void WidgetTextFont::onScroll(int /*pos*/) {
    // Dragging the bar hides the hover preview until the pointer moves over the list again.
    clearMouse();
    render();
}

void WidgetTextFont::onReleased() {
    render();
}

// --- Dialog ------------------------------------------------------------------------------------

QString& DialogTextFont::rememberedSearch() {
    return TextDialogMemory().chooser.search;
}

// The next showing then sizes and places the window as on a first opening.
void DialogTextFont::forgetGeometry() {
    TTextDialogMemory::TFontChooser& kept = TextDialogMemory().chooser;
    kept.hasGeometry = false;
    kept.geometry = QRect();
}

DialogTextFont::DialogTextFont(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextTextEdit(kTextEditChooserTitle));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    edit = new QLineEdit(rememberedSearch(), this);
    clear = new QPushButton(uiTextTextEdit(kTextEditChooserClear), this);
    row->addWidget(new QLabel(uiTextTextEdit(kTextEditSearch), this), 1);
    row->addWidget(edit, 5);
    row->addWidget(clear, 1);
    top->addLayout(row);
    fonts = new WidgetTextFont(this);
    top->addWidget(fonts, 999);
    connect(edit, &QLineEdit::textEdited, this, &DialogTextFont::onEditSearch);
    connect(clear, &QPushButton::clicked, this, &DialogTextFont::onButtonClear);
    connect(fonts, &WidgetTextFont::picked, this, &DialogTextFont::onPicked);
    // Must precede the scrolling below, since the bar's range depends on the names shown. A
    // remembered search is already in the edit and applies at once.
    applyFilter();
    // A font box without a selection reports -1, which is treated as the first row.
    if (DialogText* dialog = DialogText::current())
        fonts->setScrollValue(fonts->rowHeight() * std::max(dialog->fontBox()->currentIndex(), 0));
}

QSize DialogTextFont::sizeHint() const {
    return QSize(450, 1);
}

void DialogTextFont::applyFilter() {
    std::vector<std::wstring> shownNames;
    std::vector<int32_t> shownCharSets;
    textdialog::FilterFonts(DialogText::fontNames(), DialogText::fontCharSets(), edit->text(),
                            shownNames, shownCharSets);
    fonts->setFonts(std::move(shownNames), std::move(shownCharSets));
}

void DialogTextFont::scrollToFont(int index) {
    fonts->setScrollValue(fonts->rowHeight() * index);
}

void DialogTextFont::onEditSearch(QString s) {
    applyFilter();
    // The row under the pointer may now hold another font, so the old hover is dropped before
    // redrawing.
    fonts->clearMouse();
    fonts->render();
    update();
    rememberedSearch() = s;
}

void DialogTextFont::onButtonClear(bool /*b*/) {
    edit->clear();
    // clear() does not emit textEdited, which reports only the user's typing, so the handler is
    // called directly.
    onEditSearch(QString());
}

void DialogTextFont::onPicked(int index) {
    if (DialogText* dialog = DialogText::current()) dialog->selectFont(index);
    accept();
}

void DialogTextFont::paintEvent(QPaintEvent* /*event*/) {}

void DialogTextFont::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const TTextDialogMemory::TFontChooser& kept = TextDialogMemory().chooser;
    // A kept geometry wins over both the layout's size and the centring.
    if (kept.hasGeometry) {
        move(kept.geometry.topLeft());
        resize(kept.geometry.size());
    } else {
        // The dialog's own hint leaves the height to its layout, whose minimum gives the list a
        // row or two: a first opening takes the height the layout asks for.
        if (layout()) resize(size().expandedTo(layout()->sizeHint()));
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
            neet::CenterOnMainWindow(*this, *main);
    }
}

void DialogTextFont::hideEvent(QHideEvent* event) {
    TTextDialogMemory::TFontChooser& kept = TextDialogMemory().chooser;
    kept.hasGeometry = true;
    // pos() includes the window frame and size() does not, matching what move() and resize() take,
    // so reopening does not shift the window.
    kept.geometry = QRect(pos(), size());
    QDialog::hideEvent(event);
}
