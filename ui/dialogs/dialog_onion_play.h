// The animation preview player: a modeless window that plays the frames of the active document
// in a loop at a chosen frame rate, scaled to fit. One exists for the whole run once created;
// hiding it keeps its choices.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

class QCheckBox;
class QComboBox;
class QSlider;
class QTimer;
namespace neet {
class CMangaEngine;
}

// The picture of the frame shown, scaled to fit the widget with its aspect kept.
class WidgetOnionFrame : public QWidget {
    Q_OBJECT

public:
    explicit WidgetOnionFrame(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setPicture(const QImage& picture);
    const QImage& picture() const { return shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shown;
};

class DialogOnionPlay : public QDialog {
    Q_OBJECT

public:
    static constexpr int kFrameRateCount = 13;
    // The rate of a combo entry; 8 for an index outside the table.
    static int frameRateOfEntry(int index);
    // The player made last, or null before the first one.
    static DialogOnionPlay* instance();

    // source gives the document whose frames play (null: nothing to play).
    explicit DialogOnionPlay(QWidget* parent, std::function<neet::CMangaEngine*()> source);
    ~DialogOnionPlay() override;

    // Selects the entry of the rate; a rate not in the table changes nothing.
    void selectFrameRate(int fps);
    int frameRateIndex() const;
    int timerInterval() const;
    bool isHighQuality() const;
    bool isPlaying() const;
    void setPlaying(bool on);
    // The frame counter: the next frame a tick shows is this one, modulo the frame count.
    int frameCounter() const { return counter; }
    // Frames of the source document; 1 without one.
    int frameCount() const;
    WidgetOnionFrame* frameView() const { return view; }

public slots:
    void onCombo(int index);
    // The cached picture is thrown away and drawn again.
    void onCheckHQ();
    void onCheckPlay();
    void onSlider(int value);
    // One tick of the animation timer: the next frame while playing in animation mode.
    void timerAnim();
    // While paused: the next or previous frame, wrapping at both ends.
    void stepForward();
    void stepBack();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Draws frame `counter` of the source into the view; false when there is nothing to draw.
    bool render();

    std::function<neet::CMangaEngine*()> document;
    WidgetOnionFrame* view = nullptr;
    QSlider* slider = nullptr;
    QComboBox* rates = nullptr;
    QCheckBox* highQuality = nullptr;
    QCheckBox* play = nullptr;
    QTimer* timer = nullptr;
    int counter = 0;
};
