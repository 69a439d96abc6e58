// The animation preview player: a modeless window that plays the frames of the active document
// in a loop at a chosen frame rate, scaled to fit, from a cache of the frames drawn at display
// size. One exists for the whole run once created; hiding it keeps its choices.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class QTimer;
class DialogOnionPlay;
namespace neet {
class CMangaEngine;
}

// The picture of the frame shown and the cache of the frames drawn at its size.
class WidgetOnionFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCacheSize = 1024;
    // A frame edited less than this long ago keeps the previous picture.
    static constexpr int64_t kSettleMs = 1000;
    // The cache is rebuilt this long after the last change of size.
    static constexpr int64_t kRebuildDelayMs = 250;

    struct TEntry {
        neet::CImage32 image;
        int layerId = -1;
        uint64_t changeCounter = 0;
        int64_t cachedAt = 0;
        bool valid = false;
    };

    explicit WidgetOnionFrame(DialogOnionPlay* owner);
    QSize sizeHint() const override;

    // Draws the frame at the counter into the display image (from the cache when it is current);
    // advance counts the frame's hold and moves on after it. True when it moved on.
    bool render(neet::CMangaEngine* document, bool busy, bool highQuality, bool advance);
    // After the delay following a change of size: the view image takes the widget's size and the
    // cache is emptied. True when that happened.
    bool rebuildIfDue();
    void clearCache();
    void advance(int frames);
    // Marks the cache for a rebuild: at once, or kRebuildDelayMs after now.
    void requestRebuild(bool atOnce);

    int frameCounter() const { return counter; }
    void setFrameCounter(int value) { counter = value; }
    int displayedIndex() const { return displayed; }
    bool servedFromCache() const { return served; }
    bool rebuildPending() const { return rebuild; }
    const neet::CImage32& display() const { return displayImage; }
    const neet::CImage32& viewImage() const { return view; }
    const TEntry& entry(int index) const { return cache[size_t(index)]; }
    // Bytes of the cached pictures in MB.
    double cacheMegabytes() const;
    // One of the first n entries (at most all) has no picture yet.
    bool cacheIncomplete(int n) const;
    // The line each newly drawn frame leaves in the benchmark log.
    void setLog(std::function<void(const QString&)> log) { logLine = std::move(log); }
    // The hold a frame's stored value gives: at least 1 tick, at most 65535.
    static int heldTicks(int32_t frameNumber);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DialogOnionPlay* owner;
    std::vector<TEntry> cache;
    bool served = false;
    const neet::CMangaEngine* remembered = nullptr;
    neet::CImage32 view;
    neet::CImage32 displayImage;
    // The frame composited at the document's size, kept so its tables and tiles are reused.
    neet::CImageTile<neet::CImage32, 128> frameTiles;
    int counter = 0;
    int displayed = 0;
    int64_t baseStamp = -1;
    int hold = 0;
    bool rebuild = true;
    int64_t lastSizeChange = 0;
    std::function<void(const QString&)> logLine;
};

class DialogOnionPlay : public QDialog {
    Q_OBJECT

public:
    static constexpr int kFrameRateCount = 13;
    static constexpr int kStartIntervalMs = 125;
    // The rate of a combo entry; 8 for an index outside the table.
    static int frameRateOfEntry(int index);
    // The player made last, or null before the first one.
    static DialogOnionPlay* instance();

    // source gives the document whose frames play (null: nothing to play).
    explicit DialogOnionPlay(QWidget* parent, std::function<neet::CMangaEngine*()> source);
    ~DialogOnionPlay() override;

    // The canvas cannot be read now (a button down, a transform open, a long operation).
    void setBusyCheck(std::function<bool()> check) { busy = std::move(check); }
    // Makes the layer of that index the document's active layer, with the window's refreshes.
    void setActivateHandler(std::function<void(int layerIndex)> handler) {
        activate = std::move(handler);
    }
    void setLog(std::function<void(const QString&)> log);

    // Selects the entry of the rate; a rate not in the table changes nothing.
    void selectFrameRate(int fps);
    int frameRateIndex() const;
    int timerInterval() const;
    bool isHighQuality() const;
    bool isPlaying() const;
    void setPlaying(bool on);
    // The frame counter: the next frame a tick shows is this one, modulo the frame count.
    int frameCounter() const;
    // Frames of the source document; 1 without one.
    int frameCount() const;
    WidgetOnionFrame* frameView() const { return view; }
    QSlider* positionSlider() const { return slider; }
    QComboBox* rateCombo() const { return rates; }
    QCheckBox* highQualityBox() const { return highQuality; }
    QCheckBox* playBox() const { return play; }
    QPushButton* activateButton() const { return activateFrameButton; }
    // Redraws the view, follows the frame count and index on the slider and writes the title.
    void updateDisplay();

public slots:
    void onCombo(int index);
    // The cached pictures are thrown away and drawn again.
    void onCheckHQ();
    void onCheckPlay();
    void onSlider(int value);
    void onButtonActive(bool checked);
    // One tick of the animation timer: a due rebuild, else the next frame while playing.
    void timerAnim();
    // While paused: the next or previous frame, wrapping at both ends.
    void stepForward();
    void stepBack();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    neet::CMangaEngine* document() const;
    bool canvasBusy() const;
    bool renderFrame(bool advance);

    std::function<neet::CMangaEngine*()> source;
    std::function<bool()> busy;
    std::function<void(int)> activate;
    WidgetOnionFrame* view = nullptr;
    QSlider* slider = nullptr;
    QComboBox* rates = nullptr;
    QCheckBox* highQuality = nullptr;
    QPushButton* activateFrameButton = nullptr;
    QCheckBox* play = nullptr;
    QTimer* timer = nullptr;
    std::vector<int64_t> updateTimes;
};
