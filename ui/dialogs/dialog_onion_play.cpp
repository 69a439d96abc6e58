// The animation preview player and its frame view.
#include "ui/dialogs/dialog_onion_play.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/ui_scale.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "image/plain/image.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"

namespace {

struct TFrameRate {
    const char* text;
    int fps;
};

const TFrameRate kFrameRates[DialogOnionPlay::kFrameRateCount] = {
    {"60 fps (16 ms)", 60},  {"30 fps (33 ms)", 30}, {"24 fps (42 ms)", 24},
    {"15 fps (67 ms)", 15},  {"12 fps (83 ms)", 12}, {"10 fps (100 ms)", 10},
    {" 8 fps (125 ms)", 8},  {" 6 fps (167 ms)", 6}, {" 5 fps (200 ms)", 5},
    {" 4 fps (250 ms)", 4},  {" 3 fps (333 ms)", 3}, {" 2 fps (500 ms)", 2},
    {" 1 fps (1000 ms)", 1},
};

constexpr int kStartEntry = 5;
constexpr int kStartIntervalMs = 125;
// Quality modes of the tile scaler: area averaging, or nearest pixels.
constexpr int kScaleSmooth = 3;
constexpr int kScaleNearest = 0;

DialogOnionPlay* gPlayer = nullptr;

}  // namespace

WidgetOnionFrame::WidgetOnionFrame(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
}

QSize WidgetOnionFrame::sizeHint() const {
    return QSize(neet::ScaleUI(512), neet::ScaleUI(512));
}

void WidgetOnionFrame::setPicture(const QImage& picture) {
    shown = picture;
    update();
}

void WidgetOnionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (shown.isNull()) return;
    painter.drawImage((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown);
}

int DialogOnionPlay::frameRateOfEntry(int index) {
    if (index < 0 || index >= kFrameRateCount) return 8;
    return kFrameRates[index].fps;
}

DialogOnionPlay* DialogOnionPlay::instance() {
    return gPlayer;
}

DialogOnionPlay::DialogOnionPlay(QWidget* parent, std::function<neet::CMangaEngine*()> source)
    : QDialog(parent), document(std::move(source)) {
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    view = new WidgetOnionFrame(this);
    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 1);
    slider->setEnabled(false);
    rates = new QComboBox(this);
    rates->setMaxVisibleItems(20);
    for (const TFrameRate& rate : kFrameRates) rates->addItem(QString::fromLatin1(rate.text));
    rates->setCurrentIndex(kStartEntry);
    highQuality = new QCheckBox(tr("High Quality Output"), this);
    highQuality->setChecked(true);
    play = new QCheckBox(tr("Play"), this);
    play->setChecked(true);

    auto* row = new QHBoxLayout;
    row->addWidget(rates);
    row->addWidget(highQuality);
    row->addStretch();
    row->addWidget(play);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(view, 100);
    column->addWidget(slider, 1);
    column->addLayout(row, 1);

    // The combo shows its start entry while the timer keeps its own start interval until the
    // user or the document picks a rate.
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kStartIntervalMs);
    connect(rates, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogOnionPlay::onCombo);
    connect(highQuality, &QCheckBox::clicked, this, &DialogOnionPlay::onCheckHQ);
    connect(play, &QCheckBox::clicked, this, &DialogOnionPlay::onCheckPlay);
    connect(slider, &QSlider::sliderMoved, this, &DialogOnionPlay::onSlider);
    connect(timer, &QTimer::timeout, this, &DialogOnionPlay::timerAnim);
    timer->start();
    resize(neet::ScaleUI(480), neet::ScaleUI(320));
    gPlayer = this;
}

DialogOnionPlay::~DialogOnionPlay() {
    if (gPlayer == this) gPlayer = nullptr;
}

void DialogOnionPlay::selectFrameRate(int fps) {
    for (int i = 0; i < kFrameRateCount; ++i) {
        if (kFrameRates[i].fps == fps) {
            rates->setCurrentIndex(i);
            return;
        }
    }
}

int DialogOnionPlay::frameRateIndex() const {
    return rates->currentIndex();
}

int DialogOnionPlay::timerInterval() const {
    return timer->interval();
}

bool DialogOnionPlay::isHighQuality() const {
    return highQuality->isChecked();
}

bool DialogOnionPlay::isPlaying() const {
    return play->isChecked();
}

void DialogOnionPlay::setPlaying(bool on) {
    play->setChecked(on);
    onCheckPlay();
}

int DialogOnionPlay::frameCount() const {
    neet::CMangaEngine* e = document ? document() : nullptr;
    if (!e || !e->GetAnime()) return 1;
    std::vector<int32_t> list;
    int32_t base = 0;
    e->GetAnime()->GetFrameList(list, base);
    return list.empty() ? 1 : int(list.size());
}

void DialogOnionPlay::onCombo(int index) {
    const int fps = frameRateOfEntry(index);
    timer->setInterval(1000 / fps);
    if (neet::CMangaEngine* e = document ? document() : nullptr)
        if (e->GetAnime()) e->GetAnime()->SetFps(fps);
}

void DialogOnionPlay::onCheckHQ() {
    render();
}

void DialogOnionPlay::onCheckPlay() {
    const bool paused = !play->isChecked();
    slider->setRange(0, frameCount() - 1);
    slider->setEnabled(paused);
}

void DialogOnionPlay::onSlider(int value) {
    if (play->isChecked()) return;
    counter = value;
    render();
}

void DialogOnionPlay::timerAnim() {
    if (!isVisible() || !play->isChecked()) return;
    neet::CMangaEngine* e = document ? document() : nullptr;
    if (!e || !e->GetAnime() || !e->GetAnime()->enabled || e->IsWorking()) return;
    if (!render()) return;
    counter = (counter + 1) % frameCount();
}

void DialogOnionPlay::stepForward() {
    if (play->isChecked()) return;
    counter = (counter + 1) % frameCount();
    slider->setValue(counter);
    render();
}

void DialogOnionPlay::stepBack() {
    if (play->isChecked()) return;
    const int count = frameCount();
    counter = (counter + count - 1) % count;
    slider->setValue(counter);
    render();
}

void DialogOnionPlay::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    counter = 0;
    onCheckPlay();
    render();
}

bool DialogOnionPlay::render() {
    neet::CMangaEngine* e = document ? document() : nullptr;
    if (!e || !e->GetAnime()) {
        view->setPicture(QImage());
        return false;
    }
    std::vector<int32_t> list;
    int32_t base = 0;
    e->GetAnime()->GetFrameList(list, base);
    if (list.empty()) return false;
    const int index = counter % int(list.size());
    neet::CImageTile<neet::CImage32, 128> frame;
    frame.Resize(e->GetWidth(), e->GetHeight());
    neet::CMangaEngine::RenderFrameToImage(&frame, e, list, index, base);
    neet::CMangaEngine::FlattenOnBackground(&frame, e);
    const neet::TRect fit =
        neet::FitAspectSize(view->width(), view->height(), e->GetWidth(), e->GetHeight());
    if (fit.w <= 0 || fit.h <= 0) return true;
    neet::CImage32 scaled(fit.w, fit.h);
    if (!scaled.HasPixels() || scaled.Width() != fit.w) return false;
    neet::ScaleTileToImage32(scaled, frame, 0, 0, fit.w, fit.h,
                             highQuality->isChecked() ? kScaleSmooth : kScaleNearest);
    view->setPicture(
        QImage(scaled.Pixels(), fit.w, fit.h, scaled.BytesPerRow(), QImage::Format_ARGB32).copy());
    return true;
}
