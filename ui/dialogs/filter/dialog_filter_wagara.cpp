/*
 * Fills with a repeating pattern chosen from a combo box or a strip of thumbnails. Both choices
 * end in chooseType(), and the combo box holds the current type that the strip, preview and apply
 * read. Preview and apply each render one pattern tile from the widgets and the two colours, then
 * pass it on with the angle in radians. Type, size, angle and density are written to the session
 * memory as they change, while the colours are taken from the brush manager at each showing. The
 * strip finds its dialog through a single file-wide pointer.
 */
#include "ui/dialogs/filter/dialog_filter_wagara.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/geometry/rect.h"
#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "filters/kernels/wagara.h"
#include "filters/kernels/wagara_fill.h"
#include "image/plain/image.h"
#include "image/plain/resample.h"
#include "image/qt/qt_image.h"
#include "image/tiles/tile_image.h"
#include "ui/dialogs/dialog_memory.h"

namespace {

constexpr int kWagaraText = 1000;
constexpr int kPatternNames = 0;  // items 0 .. 18 name the patterns
// The one pattern whose density controls are enabled; the value is an index into the pattern list.
constexpr int kPolkaDot = 9;
constexpr TFilterPreviewTiming kWagaraTiming{100, 500};

// The strip's thumbnails: black on white, dots at density 30, a 3-pixel margin in the cell.
constexpr uint32_t kStripBackground = 0xFF404040u;
constexpr int kThumbDensity = 30;
constexpr int kThumbMargin = 3;

// Not an owner: the constructor sets it and the destructor clears it. It is null while no dialog
// exists, so users must check it.
DialogFilterWagara* gOpenWagara = nullptr;

// The top byte is fixed at full opacity and the channels are packed below it: 1, 2 and 3 give
// 0xFF010203.
uint32_t RandomOpaque() {
    const int r = std::rand() % 256;
    const int g = std::rand() % 256;
    const int b = std::rand() % 256;
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

}  // namespace

// Renders one cell and turns it into a tile. A type outside the list, such as the -1 of a combo
// box without a choice, gives a 1 by 1 cell instead of calling the generator. With transparent
// set, the background colour is replaced by 0, which has no opacity. On false the callers draw
// nothing.
bool renderWagaraPattern(neet::CImageTile32& target, int type, int size, uint32_t colour,
                         uint32_t background, int density, bool transparent) {
    neet::CImage32 cell;
    if (type >= 0 && type < neet::kWagaraCount)
        neet::MakeWagaraTile(cell, type, size, colour, transparent ? 0u : background, density);
    else
        cell.Resize(1, 1);
    return target.SetFromImage(cell);
}

// --- The strip -----------------------------------------------------------------------------------

WidgetWagara::WidgetWagara(QWidget* parent)
    : QWidget(parent), side(neet::ScaleUI(64)), scrollBar(new QScrollBar(Qt::Horizontal, this)) {
    scrollBar->setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(scrollBar, &QScrollBar::valueChanged, this, &WidgetWagara::onScroll);
    // The thumbnails are drawn once, with fixed colours and density, so the dialog's settings
    // never require a rebuild.
    buildThumbnails();
}

QSize WidgetWagara::sizeHint() const {
    // The tiny width keeps the strip from widening the dialog, since it can scroll; the height is
    // fixed at one cell plus the scroll bar.
    return QSize(1, side + neet::ScaleUI(20));
}

void WidgetWagara::buildThumbnails() {
    // All cells lie side by side in one image, cell i starting at i * side, which painting and
    // clicking both rely on.
    thumbnails = QImage(neet::kWagaraCount * side, side, QImage::Format_ARGB32_Premultiplied);
    thumbnails.fill(QColor::fromRgba(kStripBackground));
    QPainter painter(&thumbnails);
    const int box = side - 2 * kThumbMargin;
    for (int i = 0; i < neet::kWagaraCount; ++i) {
        neet::CImage32 cell;
        neet::MakeWagaraTile(cell, i, side, 0xFF000000u, 0xFFFFFFFFu, kThumbDensity);
        // A pattern that yields no pixels, or fails to scale below, leaves its cell as plain
        // background, and the later cells keep their places.
        if (cell.Width() < 1 || cell.Height() < 1) continue;
        const neet::TRect fit = neet::FitAspectSize(box, box, cell.Width(), cell.Height());
        // Fitting a very long or narrow cell can round one side down to 0, and an image needs at
        // least one pixel each way.
        const int w = std::max(fit.w, 1), h = std::max(fit.h, 1);
        neet::CImage32 small;
        if (!small.Resize(w, h) ||
            !neet::ResampleImage32(small, cell, 0, 0, w, h, neet::kResampleArea))
            continue;
        QImage image(w, h, QImage::Format_ARGB32);
        neet::CopyToQImage(small, image, 72);
        // Centres the thumbnail in its cell: with a side of 64 and a width of 58 it starts 32 - 29
        // = 3 pixels in.
        painter.drawImage(i * side + side / 2 - w / 2, side / 2 - h / 2, image);
    }
}

void WidgetWagara::onScroll(int) {
    update();
}

void WidgetWagara::resizeEvent(QResizeEvent*) {
    scrollBar->setGeometry(0, side, width(), neet::ScaleUI(20));
    // The bar covers just the hidden part: a strip of 1216 pixels in a widget 400 wide scrolls
    // from 0 to 816. If everything fits, the range is 0.
    const int range = std::max(thumbnails.width() - width(), 0);
    scrollBar->setRange(0, range);
    scrollBar->setPageStep(std::max(width(), 1));
    scrollBar->setSingleStep(10);
}

void WidgetWagara::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int scroll = scrollBar->value();
    painter.drawImage(-scroll, 0, thumbnails);
    DialogFilterWagara* dialog = DialogFilterWagara::openDialog();
    if (!dialog) return;
    // Two nested one-pixel frames around the current cell.
    painter.setPen(QColor::fromRgba(neet::UIColorAccent()));
    painter.setBrush(Qt::NoBrush);
    // From strip to widget position: cell 9 with a side of 64 and a scroll of 500 lies at 576 -
    // 500 = 76.
    const int x = dialog->currentType() * side - scroll;
    // A one-pixel outline covers one pixel more than the size given, so side - 1 exactly fills the
    // cell and side - 3 from one pixel in leaves the inner frame touching the outer.
    painter.drawRect(x, 0, side - 1, side - 1);
    painter.drawRect(x + 1, 1, side - 3, side - 3);
}

void WidgetWagara::mousePressEvent(QMouseEvent* event) {
    // Adds the scroll back before dividing: a click at 10 with a scroll of 150 and a side of 64 is
    // 160 / 64, cell 2. Clicks past the last cell give an index that chooseType() ignores.
    const int index = (event->pos().x() + scrollBar->value()) / side;
    if (DialogFilterWagara* dialog = DialogFilterWagara::openDialog()) dialog->chooseType(index);
    update();
}

// --- The dialog ----------------------------------------------------------------------------------

DialogFilterWagara::DialogFilterWagara(QWidget* parent)
    : DialogFilterFrame(FilterMemory().wagara.position, kWagaraText, kWagaraTiming, parent) {
    gOpenWagara = this;
    setWindowTitle(text(50));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    type = new QComboBox(this);
    type->setMaxVisibleItems(30);
    for (int i = 0; i < neet::kWagaraCount; ++i) type->addItem(text(kPatternNames + i));
    type->setCurrentIndex(FilterMemory().wagara.type);
    addRow(new QLabel(text(51), this), type, nullptr, 1, 3, 0);
    strip = new WidgetWagara(this);
    rows()->addWidget(strip);
    // The kept values go in before the signals are connected below, so building the dialog neither
    // rewrites the memory nor marks a change.
    size = HorizontalSlider(this, 8, 512, FilterMemory().wagara.size);
    angle = HorizontalSlider(this, -180, 180, FilterMemory().wagara.angle);
    density = HorizontalSlider(this, 0, 100, FilterMemory().wagara.density);
    sizeValue = new QLabel(this);
    angleValue = new QLabel(this);
    densityValue = new QLabel(this);
    densityName = new QLabel(text(56), this);
    addRow(new QLabel(text(52), this), size, sizeValue, 2, 5, 1);
    addRow(new QLabel(text(57), this), angle, angleValue, 2, 5, 1);
    addRow(densityName, density, densityValue, 2, 5, 1);
    transparent = new QCheckBox(text(53), this);
    rows()->addWidget(transparent);
    exchange = new QPushButton(text(54), this);
    random = new QPushButton(text(55), this);
    addRow(exchange, random, nullptr, 1, 1, 0);
    addButtons();
    // Sets the same enabled state as chooseType(), which is not called here because it would also
    // start a preview.
    const bool dots = FilterMemory().wagara.type == kPolkaDot;
    for (QWidget* w : {static_cast<QWidget*>(densityName), static_cast<QWidget*>(density),
                       static_cast<QWidget*>(densityValue)})
        w->setEnabled(dots);
    // activated comes only from the user, so setCurrentIndex() inside chooseType() does not lead
    // back here.
    connect(type, QOverload<int>::of(&QComboBox::activated), this,
            &DialogFilterWagara::onComboType);
    connect(size, &QSlider::valueChanged, this, &DialogFilterWagara::onSizeChange);
    connect(angle, &QSlider::valueChanged, this, &DialogFilterWagara::onRotChange);
    connect(density, &QSlider::valueChanged, this, &DialogFilterWagara::onDensityChange);
    connect(transparent, &QCheckBox::clicked, this, &DialogFilterWagara::onCheckTransparent);
    connect(exchange, &QPushButton::clicked, this, &DialogFilterWagara::onButtonExchange);
    connect(random, &QPushButton::clicked, this, &DialogFilterWagara::onButtonRandom);
    updateLabels();
    finishConstruction();
}

DialogFilterWagara::~DialogFilterWagara() {
    // If a newer dialog has already taken the pointer, destroying the older one must not clear it.
    if (gOpenWagara == this) gOpenWagara = nullptr;
}

void DialogFilterWagara::forgetSession() {
    // Resets the memory only; the widgets of a dialog that is already open keep their values.
    FilterMemory().wagara = {};
}

DialogFilterWagara* DialogFilterWagara::openDialog() {
    return gOpenWagara;
}

int DialogFilterWagara::currentType() const {
    return type->currentIndex();
}

// The slider counts whole degrees, so 90 becomes about 1.5708 and -180 about -3.1416.
double DialogFilterWagara::radians() const {
    return angle->value() * 3.14159265358979323846 / 180.0;
}

void DialogFilterWagara::updateLabels() {
    sizeValue->setText(QString::number(size->value()));
    angleValue->setText(QString::number(angle->value()));
    densityValue->setText(QString::number(density->value()));
}

void DialogFilterWagara::chooseType(int index) {
    if (index < 0 || index >= neet::kWagaraCount) return;
    // Must come before preview() and the strip's repaint, as both read the type back from the
    // combo box.
    type->setCurrentIndex(index);
    FilterMemory().wagara.type = index;
    const bool dots = index == kPolkaDot;
    densityName->setEnabled(dots);
    density->setEnabled(dots);
    densityValue->setEnabled(dots);
    preview();
    strip->update();
}

void DialogFilterWagara::onComboType(int index) {
    chooseType(index);
}

// Stores at every step of a drag, but leaves the preview to the frame's pause timing, as the two
// slots below do.
void DialogFilterWagara::onSizeChange(int value) {
    FilterMemory().wagara.size = value;
    updateLabels();
    markChanged();
}

void DialogFilterWagara::onRotChange(int value) {
    FilterMemory().wagara.angle = value;
    updateLabels();
    markChanged();
}

void DialogFilterWagara::onDensityChange(int value) {
    FilterMemory().wagara.density = value;
    updateLabels();
    markChanged();
}

void DialogFilterWagara::onCheckTransparent(bool) {
    // The check box is read when the tile is rendered; its state is not put in the session memory.
    preview();
}

void DialogFilterWagara::onButtonExchange(bool) {
    // Swaps only the dialog's own copies. The brush colours stay as they are, and the next showing
    // loads them again.
    std::swap(colour, background);
    preview();
}

void DialogFilterWagara::onButtonRandom(bool) {
    colour = RandomOpaque();
    background = RandomOpaque();
    preview();
}

void DialogFilterWagara::showEvent(QShowEvent* event) {
    // The colours follow the current ones at every opening, before the first preview.
    neet::CBrushManager& tools = *neet::CMangaManager::Instance().GetBrushManager();
    // Forces full opacity, so 0x00336699 becomes 0xFF336699; a see-through background comes from
    // the check box alone.
    colour = tools.GetForeColor() | 0xFF000000u;
    background = tools.GetBackColor() | 0xFF000000u;
    DialogFilterFrame::showEvent(event);
}

void DialogFilterWagara::updatePreview(neet::KeshelCanvas& canvas) {
    // The tile is rendered anew for each preview, since type, size, density or a colour may have
    // changed; the angle is not part of it and is passed separately.
    neet::CImageTile32 tile;
    if (!renderWagaraPattern(tile, currentType(), size->value(), colour, background,
                             density->value(), transparent->isChecked()))
        return;
    neet::PreviewWagaraFilter(canvas, tile, radians());
}

void DialogFilterWagara::applyFilter() {
    neet::CImageTile32 tile;
    if (!renderWagaraPattern(tile, currentType(), size->value(), colour, background,
                             density->value(), transparent->isChecked()))
        return;
    const double a = radians();
    // The tile is captured by reference and must outlive the call, so the function may only run
    // while runApply() does.
    runApply(QString(),
             [&tile, a](neet::KeshelCanvas& canvas, neet::TProgressFunc progress) {
                 return neet::ApplyWagaraFilter(canvas.GetController()->Frame(), tile, a, progress);
             },
             {true, false, true});
}
