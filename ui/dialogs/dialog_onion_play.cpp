// The animation preview player and its frame view.
#include "ui/dialogs/dialog_onion_play.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "base/geometry/rect.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image_ops.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"
#include "text/messages/general_text.h"
#include "ui/widgets/slider_alpha.h"

namespace {

// Plays an animated document as a flip-book preview and keeps finished pictures for reuse. A
// precise timer drives the dialog, which fetches the current document, asks the frame view to
// render and then refreshes slider and title. The view picks a frame from its counter, takes a
// scaled picture from its cache or rasterises and shrinks the document, and moves the counter on
// once the frame has been held long enough. Change stamps decide when a kept picture is stale.
// While playback is paused, the slider and clicks on the picture set the counter instead.
struct TFrameRate {
    const char* text;
    int fps;
};

// The combo box is filled from this table in order, so a combo index is also a table index.
// Reordering rows shifts what kStartEntry selects.
const TFrameRate kFrameRates[DialogOnionPlay::kFrameRateCount] = {
    {"60 fps (16 ms)", 60},  {"30 fps (33 ms)", 30}, {"24 fps (42 ms)", 24},
    {"15 fps (67 ms)", 15},  {"12 fps (83 ms)", 12}, {"10 fps (100 ms)", 10},
    {" 8 fps (125 ms)", 8},  {" 6 fps (167 ms)", 6}, {" 5 fps (200 ms)", 5},
    {" 4 fps (250 ms)", 4},  {" 3 fps (333 ms)", 3}, {" 2 fps (500 ms)", 2},
    {" 1 fps (1000 ms)", 1},
};

// Entry 5 is the 10 fps row, counting from 0.
constexpr int kStartEntry = 5;
constexpr int kMaxHold = 65535;
// Quality modes of the tile scaler: area averaging, or nearest pixels.
constexpr int kScaleSmooth = 3;
constexpr int kScaleNearest = 0;
constexpr uint32_t kOutline = 0xFF000000u;
constexpr int kOutlineOpacity = 64;
constexpr int kKeptTimes = 8;
constexpr int kTextHighQuality = 2600;
constexpr int kTextPlay = 2602;
constexpr int kTextBuilding = 2603;
constexpr int kTextActivate = 2604;
// Far enough back that a rebuild asked for "at once" is due at any clock reading.
constexpr int64_t kLongAgo = std::numeric_limits<int64_t>::min() / 4;

// The player constructed last, or null once that one is destroyed.
DialogOnionPlay* gPlayer = nullptr;

// The change stamp of a frame: its layer's counter and time, joined with those of every layer
// inside it when it is a folder, so an edit inside a frame folder is seen.
void FrameStamp(const neet::CMangaEngine& e, int index, uint64_t& counter, int64_t& time) {
    // The index must name an existing layer, because the frame is used without a null check.
    // Callers test the range first.
    const neet::CMangaLayer* frame = e.GetLayer(index);
    counter = frame->GetChangeCounter();
    time = int64_t(frame->GetChangeTime());
    // A plain layer is done here. A folder adds up counters and takes the latest time: its own
    // counter 3 with inner layers at 2 and 5 gives 10, and one more edit inside gives 11.
    if (!frame->IsFolder()) return;
    const int count = e.GetLayers()->GetCount();
    for (int i = 0; i < count; ++i) {
        const neet::CMangaLayer* layer = e.GetLayer(i);
        // Walk up the parents; the depth is bounded by the layer count against broken links.
        int32_t parent = layer ? layer->GetParentId() : 0;
        // Parent id 0 ends the walk at the top level. Nested folders are covered because the climb
        // goes on until it meets the frame or runs out of parents.
        for (int depth = 0; parent != 0 && depth < count; ++depth) {
            if (parent == frame->GetId()) {
                counter += layer->GetChangeCounter();
                time = std::max(time, int64_t(layer->GetChangeTime()));
                break;
            }
            // Parents are stored as ids, so the layer is searched for by id. An id that no layer
            // carries gives parent 0 and ends the climb.
            const neet::CMangaLayer* up = nullptr;
            for (int j = 0; j < count && !up; ++j)
                if (e.GetLayer(j) && e.GetLayer(j)->GetId() == parent) up = e.GetLayer(j);
            parent = up ? up->GetParentId() : 0;
        }
    }
}

}  // namespace

// --- Frame view ------------------------------------------------------------------------------

WidgetOnionFrame::WidgetOnionFrame(DialogOnionPlay* parent)
    : QWidget(parent), owner(parent), cache(kCacheSize) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    clearCache();
}

QSize WidgetOnionFrame::sizeHint() const {
    return QSize(neet::ScaleUI(512), neet::ScaleUI(512));
}

// Timer ticks a frame stays on show, held to 1..65535. A frame number of 0 or less still gets one
// tick, so playback moves on.
int WidgetOnionFrame::heldTicks(int32_t frameNumber) {
    return std::min(std::max(int(frameNumber), 1), kMaxHold);
}

// Shrinks the slots to one pixel to give up their pictures. Resetting baseStamp to -1 makes the
// next render take the base layer's stamp afresh.
void WidgetOnionFrame::clearCache() {
    for (TEntry& e : cache) {
        e.image.Resize(1, 1);
        e.layerId = -1;
        e.changeCounter = 0;
        e.valid = false;
    }
    served = false;
    baseStamp = -1;
}

void WidgetOnionFrame::requestRebuild(bool atOnce) {
    rebuild = true;
    // A delayed request restarts the wait, so a run of resize events leads to one rebuild after
    // the last of them instead of one per event.
    lastSizeChange = atOnce ? kLongAgo : neet::GetTimeMs();
}

// Returns true when it rebuilt, and the caller must then render, since the cache is empty and the
// counter is back at the first frame.
bool WidgetOnionFrame::rebuildIfDue() {
    const int64_t now = neet::GetTimeMs();
    if (!rebuild || now - lastSizeChange < kRebuildDelayMs) return false;
    // Render fits the picture to this image's size, so it has to match the widget before the next
    // frame is drawn. Pictures cached for the old size are dropped with it.
    view.Resize(std::max(width(), 1), std::max(height(), 1));
    clearCache();
    update();
    counter = 0;
    displayed = 0;
    hold = 0;
    lastSizeChange = now;
    rebuild = false;
    return true;
}

// Wraps to 0 at the end: with 4 frames, counter 3 becomes 4 and then 0. A counter left beyond a
// shortened list also returns to 0.
void WidgetOnionFrame::advance(int frames) {
    ++counter;
    if (counter >= frames) counter = 0;
}

// Emptied slots are one pixel in size and are skipped. A picture 512 rows high with 2048 bytes per
// row counts as 1 MB.
double WidgetOnionFrame::cacheMegabytes() const {
    double bytes = 0.0;
    for (const TEntry& e : cache)
        if (e.image.Width() * e.image.Height() > 1)
            bytes += double(e.image.Height()) * e.image.BytesPerRow();
    return bytes / 1048576.0;
}

bool WidgetOnionFrame::cacheIncomplete(int n) const {
    // Slot i belongs to frame i, so with 3 frames just slots 0 to 2 matter.
    const int m = std::min(n, kCacheSize);
    for (int i = 0; i < m; ++i)
        if (!cache[size_t(i)].valid) return true;
    return false;
}

// Draws the frame at the counter into displayImage and returns true only when the counter moved
// on. The counter moves after drawing, so the next frame appears at the following call.
bool WidgetOnionFrame::render(neet::CMangaEngine* e, bool busy, bool highQuality,
                              bool advanceFrame) {
    if (!e || !e->GetAnime()) {
        displayImage.Resize(1, 1);
        neet::Fill(displayImage, 0u);
        // Forgetting the document makes the next one count as new, which clears the cache.
        remembered = nullptr;
        return false;
    }
    // Cached pictures belong to one document, so a different engine pointer empties them. This
    // comes before the busy test so that a switch is noticed even while the canvas is busy.
    if (e != remembered) {
        clearCache();
        remembered = e;
    }
    // While busy, the last picture stays and the hold count does not move.
    if (busy) return false;
    std::vector<int32_t> list;
    int32_t base = -1;
    e->GetAnime()->GetFrameList(list, base);
    if (list.empty()) {
        // Nothing to play: the empty picture.
        displayImage.Resize(1, 1);
        neet::Fill(displayImage, 0u);
        return false;
    }
    const int64_t now = neet::GetTimeMs();
    const int count = e->GetLayers()->GetCount();
    if (e->GetAnime()->baseLayer && base >= 0 && base < count) {
        uint64_t stamp = 0;
        int64_t changed = 0;
        FrameStamp(*e, base, stamp, changed);
        // The base is passed into the rendering of the frames, so a change to it makes all cached
        // pictures stale. Waiting until the edit has settled avoids emptying the cache at each
        // tick of an ongoing change.
        if (int64_t(stamp) != baseStamp && now - changed > kSettleMs) {
            clearCache();
            // Must follow clearCache, which resets baseStamp to -1. In the other order the cache
            // would be emptied again on the next call.
            baseStamp = int64_t(stamp);
            counter = 0;
        }
    }
    const int frames = int(list.size());
    // The list may have shrunk since the last call: counter 9 with 4 frames shows index 1. The
    // unsigned division keeps the index from being negative.
    const int index = int(unsigned(counter) % unsigned(frames));
    displayed = index;
    const int layerIndex = list[size_t(index)];
    const bool hasLayer = layerIndex >= 0 && layerIndex < count;
    int layerId = -1;
    uint64_t stamp = 0;
    int64_t changed = 0;
    if (hasLayer) {
        layerId = e->GetLayer(layerIndex)->GetId();
        FrameStamp(*e, layerIndex, stamp, changed);
    }

    const bool useCache = frames <= kCacheSize;
    served = false;
    if (useCache) {
        // A frame edited a moment ago is not redrawn yet. The previous picture stays, and playback
        // waits here because the hold count is not reached.
        if (hasLayer && now - changed < kSettleMs) return false;
        const TEntry& entry = cache[size_t(index)];
        // The layer id catches reordered frames and the stamp catches edits. The valid flag is
        // needed as well, because a cleared slot holds id -1 and stamp 0, just what a frame
        // without a layer would ask for.
        if (entry.valid && entry.layerId == layerId && entry.changeCounter == stamp) {
            neet::CopyFrom(displayImage, entry.image);
            served = true;
        }
    }
    if (!served) {
        const int64_t t0 = neet::GetTimeMs();
        frameTiles.Resize(e->GetWidth(), e->GetHeight());
        neet::CMangaEngine::RenderFrameToImage(&frameTiles, e, list, index, base);
        // t1 and t2 are durations, not clock readings. Readings of 1000, 1030 and 1042 give t1 =
        // 30 for rasterising and t2 = 42 - 30 = 12 for scaling.
        const int64_t t1 = neet::GetTimeMs() - t0;
        const neet::TRect fit = neet::FitAspectSize(
            std::max(view.Width(), 1), std::max(view.Height(), 1), e->GetWidth(), e->GetHeight());
        // On failure nothing is stored in the slot, so a later call tries the frame again.
        if (!displayImage.Resize(std::max(fit.w, 1), std::max(fit.h, 1))) return false;
        neet::ScaleTileToImage32Parallel(displayImage, frameTiles, 0, 0, displayImage.Width(),
                                         displayImage.Height(),
                                         highQuality ? kScaleSmooth : kScaleNearest);
        // Its tiles go back to the pool for the next frame; the tables stay.
        frameTiles.ClearToDefault();
        const int64_t t2 = neet::GetTimeMs() - t0 - t1;
        // A document with checkerBG set gets white here in place of its own background colour.
        neet::BitOp(displayImage, 5, e->checkerBG ? 0xFFFFFFFFu : e->bgColor);
        const int w = displayImage.Width(), h = displayImage.Height();
        // The outline is translucent, so no pixel may be blended twice. The sides run between the
        // top and bottom rows: at height 6 they cover rows 1 to 4. The size tests keep one-pixel
        // pictures from getting the same line twice.
        neet::BlendRect(displayImage, 0, 0, w, 1, kOutline, kOutlineOpacity);
        if (h > 1) neet::BlendRect(displayImage, 0, h - 1, w, 1, kOutline, kOutlineOpacity);
        if (h > 2) {
            neet::BlendRect(displayImage, 0, 1, 1, h - 2, kOutline, kOutlineOpacity);
            if (w > 1) neet::BlendRect(displayImage, w - 1, 1, 1, h - 2, kOutline, kOutlineOpacity);
        }
        if (useCache) {
            TEntry& entry = cache[size_t(index)];
            // Stored after background and outline are applied, so a cached picture can be shown as
            // it is.
            neet::CopyFrom(entry.image, displayImage);
            entry.layerId = layerId;
            entry.changeCounter = stamp;
            entry.cachedAt = now;
            entry.valid = true;
        }
        if (logLine)
            logLine(QStringLiteral("Cached [") + QString::number(index) + QStringLiteral("] ") +
                    QStringLiteral("Raster ") + QString::number(t1) + QStringLiteral(" ms, ") +
                    QStringLiteral("Stretch ") + QString::number(t2) + QStringLiteral(" ms"));
    }
    // The layer test protects the lookup of the hold length. With a frame number of 3, the third
    // advancing call resets the hold and moves the counter.
    if (advanceFrame && hasLayer) {
        ++hold;
        if (hold >= heldTicks(e->GetLayer(layerIndex)->GetFrameNumber())) {
            hold = 0;
            advance(frames);
            return true;
        }
    }
    return false;
}

void WidgetOnionFrame::mousePressEvent(QMouseEvent* event) {
    if (!owner) return;
    // The left half steps back and the right half forward. Both steps do nothing during playback.
    if (event->pos().x() < width() / 2)
        owner->stepBack();
    else
        owner->stepForward();
}

void WidgetOnionFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Just notes the request. The player's timer carries it out once the delay has passed.
    requestRebuild(false);
}

void WidgetOnionFrame::paintEvent(QPaintEvent*) {
    if (view.Width() != std::max(width(), 1) || view.Height() != std::max(height(), 1)) {
        // The view image follows the widget at the next rebuild; until then draw at this size.
        if (!view.Resize(std::max(width(), 1), std::max(height(), 1))) return;
    }
    // The whole view is repainted each time, which removes what is left of a previous, larger
    // picture.
    neet::FillVerticalGradient(view, 0xFFFFFFFFu, 0xFF808080u);
    neet::Paste(view, view.Width() / 2 - displayImage.Width() / 2,
                view.Height() / 2 - displayImage.Height() / 2, displayImage);
    QPainter painter(this);
    // The QImage wraps the view's pixels without copying them, so the view must not be resized
    // before drawImage returns.
    painter.drawImage(0, 0,
                      QImage(view.Pixels(), view.Width(), view.Height(), view.BytesPerRow(),
                             QImage::Format_ARGB32));
}

// --- Player ----------------------------------------------------------------------------------

int DialogOnionPlay::frameRateOfEntry(int index) {
    // An index outside the table, such as -1 for an empty combo selection, gives 8 fps and so
    // never a zero divisor in onCombo.
    if (index < 0 || index >= kFrameRateCount) return 8;
    return kFrameRates[index].fps;
}

DialogOnionPlay* DialogOnionPlay::instance() {
    return gPlayer;
}

DialogOnionPlay::DialogOnionPlay(QWidget* parent, std::function<neet::CMangaEngine*()> from)
    : QDialog(parent), source(std::move(from)) {
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    view = new WidgetOnionFrame(this);
    slider = new QSliderHD(this);
    slider->setOrientation(Qt::Horizontal);
    // A placeholder range until updateDisplay knows the frame count. The slider starts disabled
    // because the player starts out playing.
    slider->setRange(0, 1);
    slider->setEnabled(false);
    rates = new QComboBox(this);
    rates->setMaxVisibleItems(20);
    for (const TFrameRate& rate : kFrameRates) rates->addItem(QString::fromLatin1(rate.text));
    rates->setCurrentIndex(kStartEntry);
    highQuality = new QCheckBox(uiTextGeneral(kTextHighQuality), this);
    highQuality->setChecked(true);
    activateFrameButton = new QPushButton(uiTextGeneral(kTextActivate), this);
    activateFrameButton->setEnabled(false);
    play = new QCheckBox(uiTextGeneral(kTextPlay), this);
    play->setChecked(true);

    auto* row = new QHBoxLayout;
    row->addWidget(rates);
    row->addWidget(highQuality);
    row->addStretch();
    row->addWidget(activateFrameButton);
    row->addWidget(play);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view, 100);
    column->addWidget(slider, 1);
    column->addLayout(row, 1);
    setLayout(column);
    setContentsMargins(4, 4, 4, 4);

    // The combo shows its start entry while the timer keeps its own start interval until the
    // user or the document picks a rate.
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kStartIntervalMs);
    // Connected after the start entry was set, so that selection does not reach onCombo and
    // changes neither the timer nor the document.
    connect(rates, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogOnionPlay::onCombo);
    connect(highQuality, &QCheckBox::clicked, this, &DialogOnionPlay::onCheckHQ);
    // The clicked signal comes from the user and not from setChecked, which is why setPlaying
    // calls onCheckPlay itself.
    connect(play, &QCheckBox::clicked, this, &DialogOnionPlay::onCheckPlay);
    // sliderMoved is sent while the user drags, not by setValue, so updateDisplay can move the
    // slider without starting another render.
    connect(slider, &QSlider::sliderMoved, this, &DialogOnionPlay::onSlider);
    connect(activateFrameButton, &QPushButton::clicked, this, &DialogOnionPlay::onButtonActive);
    connect(timer, &QTimer::timeout, this, &DialogOnionPlay::timerAnim);
    timer->start();
    resize(neet::ScaleUI(480), neet::ScaleUI(320));
    gPlayer = this;
}

DialogOnionPlay::~DialogOnionPlay() {
    // With two players alive, destroying the older one must not clear the pointer to the newer.
    if (gPlayer == this) gPlayer = nullptr;
}

void DialogOnionPlay::setLog(std::function<void(const QString&)> log) {
    view->setLog(std::move(log));
}

neet::CMangaEngine* DialogOnionPlay::document() const {
    // Asked anew at each use, so the player follows a change of document. The result can be null.
    return source ? source() : nullptr;
}

bool DialogOnionPlay::canvasBusy() const {
    return busy && busy();
}

bool DialogOnionPlay::renderFrame(bool advance) {
    return view->render(document(), canvasBusy(), highQuality->isChecked(), advance);
}

// Selecting a different entry runs onCombo through the signal, which sets the timer. A rate
// missing from the table leaves the selection alone.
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

int DialogOnionPlay::frameCounter() const {
    return view->frameCounter();
}

// Gives at least 1, even without a document or frames, because the step methods divide by it and
// the slider's maximum is one less.
int DialogOnionPlay::frameCount() const {
    neet::CMangaEngine* e = document();
    if (!e || !e->GetAnime()) return 1;
    std::vector<int32_t> list;
    int32_t base = -1;
    e->GetAnime()->GetFrameList(list, base);
    return list.empty() ? 1 : int(list.size());
}

void DialogOnionPlay::onCombo(int index) {
    const int fps = frameRateOfEntry(index);
    // Whole milliseconds, rounded down: 60 fps gives 16 and 24 fps gives 41.
    timer->setInterval(1000 / fps);
    if (neet::CMangaEngine* e = document())
        if (e->GetAnime() && e->GetAnime()->GetFps() != fps) {
            e->GetAnime()->SetFps(fps);
            e->SetModified();
        }
}

void DialogOnionPlay::onCheckHQ() {
    // The cached pictures were scaled with the other quality, and the stamps do not record that.
    view->clearCache();
}

void DialogOnionPlay::onCheckPlay() {
    const bool paused = !play->isChecked();
    slider->setEnabled(paused);
    activateFrameButton->setEnabled(paused);
}

void DialogOnionPlay::onSlider(int value) {
    if (play->isChecked()) return;
    view->setFrameCounter(value);
    renderFrame(false);
    updateDisplay();
}

void DialogOnionPlay::onButtonActive(bool) {
    neet::CMangaEngine* e = document();
    if (!e || !e->GetAnime()) return;
    std::vector<int32_t> list;
    int32_t base = -1;
    e->GetAnime()->GetFrameList(list, base);
    const int value = slider->value();
    // The list is read afresh and may be shorter than the slider's range. Value 5 with 3 frames
    // does nothing.
    if (value < 0 || value >= int(list.size())) return;
    neet::CWaitCursorScope wait;
    // The list holds layer indices, so the callback gets the layer's index and not the frame's
    // position.
    if (activate) activate(list[size_t(value)]);
}

void DialogOnionPlay::timerAnim() {
    if (!isVisible()) return;
    neet::CMangaEngine* e = document();
    // A document without an enabled animation is left alone, but a null document goes on so that
    // render can blank the picture.
    if (e && (!e->GetAnime() || !e->GetAnime()->enabled)) return;
    // A due rebuild is handled in pause too, so a resized window gets its picture. It draws
    // without advancing and returns, which leaves the first frame its full hold.
    if (view->rebuildIfDue()) {
        neet::CWaitCursorScope wait;
        renderFrame(false);
        updateDisplay();
        return;
    }
    if (play->isChecked()) {
        renderFrame(true);
        updateDisplay();
    }
}

void DialogOnionPlay::stepForward() {
    if (play->isChecked()) return;
    const int count = frameCount();
    // The counter is brought into range before stepping. With 4 frames, 3 goes to (3 + 1) % 4 = 0.
    view->setFrameCounter((int(unsigned(view->frameCounter()) % unsigned(count)) + 1) % count);
    renderFrame(false);
    updateDisplay();
}

void DialogOnionPlay::stepBack() {
    if (play->isChecked()) return;
    const int count = frameCount();
    const int at = int(unsigned(view->frameCounter()) % unsigned(count));
    // Stepping back from the first frame goes to the last: with 4 frames, 0 becomes 3.
    view->setFrameCounter(at == 0 ? count - 1 : at - 1);
    renderFrame(false);
    updateDisplay();
}

void DialogOnionPlay::updateDisplay() {
    view->update();
    const int n = frameCount();
    // The maximum has to be set before the value, because the slider clamps its value to the
    // current range.
    if (slider->maximum() + 1 != n) slider->setMaximum(n - 1);
    slider->setValue(view->displayedIndex());
    const int64_t now = neet::GetTimeMs();
    if (updateTimes.size() >= 2) {
        // Averages the intervals between earlier updates: 8 times spanning 700 ms hold 7
        // intervals, so the mean is 100 ms, shown as 10.0 fps. A mean of 0 is skipped to avoid
        // dividing by it.
        const double mean =
            double(updateTimes.back() - updateTimes.front()) / double(updateTimes.size() - 1);
        if (mean != 0.0) {
            QString title = QStringLiteral("[") + QString::number(view->displayedIndex() + 1) +
                            QStringLiteral("/") + QString::number(n) + QStringLiteral("] ");
            if (play->isChecked())
                title += QString::number(1000.0 / mean, 'f', 1) + QStringLiteral(" fps, ");
            title += QString::number(view->cacheMegabytes(), 'f', 2) + QStringLiteral(" MB");
            if (play->isChecked() && view->cacheIncomplete(n))
                title += QStringLiteral(" (") + uiTextGeneral(kTextBuilding) + QStringLiteral(")");
            setWindowTitle(title);
        }
    }
    updateTimes.push_back(now);
    // Dropping the oldest time keeps the rate a moving average over the latest updates.
    if (int(updateTimes.size()) > kKeptTimes) updateTimes.erase(updateTimes.begin());
}

void DialogOnionPlay::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The view image must have its real size before the first render, so the rebuild is forced
    // here instead of waiting for the timer.
    view->requestRebuild(true);
    view->rebuildIfDue();
    view->setFrameCounter(0);
    renderFrame(false);
    updateDisplay();
    // Runs one tick straight away, so playback starts without waiting for the first interval.
    timerAnim();
}

void DialogOnionPlay::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMaximized()) view->requestRebuild(false);
}
