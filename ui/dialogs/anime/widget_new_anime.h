// The animation tab of File > New: frame size with units, resolution, background, number of
// frames, a folder per frame and the frame rate; and the document it makes on OK.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSettings;
class WidgetCanvas;

// The rate list shared with the animation player: "60 fps (16 ms)" ... " 1 fps (1000 ms)".
void fillFrameRateCombo(QComboBox* combo);
// The rate of list entry 0..12; 8 for any other entry.
int frameRateOfEntry(int entry);

class WidgetNewAnime : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxFrames = 180;
    static constexpr int kDpiMax = 2400;
    // The remembered tab number of this tab in "newDialog/tabIndex".
    static constexpr int kTabNumber = 2;

    explicit WidgetNewAnime(QWidget* parent = nullptr);

    int widthPixels() const { return pixelsX; }
    int heightPixels() const { return pixelsY; }
    int widthUnit() const;
    int heightUnit() const;
    // The resolution text held to 1..2400 (no number gives 1).
    int dpi() const;
    // The frame-count text held to 1..180 (no number gives 1).
    int frameCount() const;
    bool createFolders() const;
    int fps() const;
    int bgIndex() const;

    void setWidthPixels(int pixels);
    void setHeightPixels(int pixels);
    void setDpi(int dpi);
    void setWidthUnit(int unit);
    void setHeightUnit(int unit);
    void setFrameCount(int count);
    // Selects the entry of a listed rate; any other rate changes nothing.
    void setFps(int rate);
    void setBgIndex(int index);

    QLineEdit* widthEdit = nullptr;
    QLineEdit* heightEdit = nullptr;
    QComboBox* unitXBox = nullptr;
    QComboBox* unitYBox = nullptr;
    QPushButton* reverseButton = nullptr;
    QComboBox* resolutionBox = nullptr;
    QComboBox* bgBox = nullptr;
    QComboBox* frameBox = nullptr;
    QCheckBox* folderBox = nullptr;
    QComboBox* rateBox = nullptr;

public slots:
    void onWidthKeyUp();
    void onHeightKeyUp();
    void onUnitXChanged(int value);
    void onUnitYChanged(int value);
    void onDpiChanged(QString value);
    void onDpiChanged2(int value);
    void onExchange();
    void onComboBG(int idx);

private:
    int unitX = 0;
    int unitY = 0;
    int pixelsX = 1600;
    int pixelsY = 1200;
};

// The remembered "newDialog/anime…" keys into the tab (each only when present).
void restoreNewAnime(WidgetNewAnime& tab, const QSettings* settings);
// The document of the tab: n frame layers (each alone in a folder "Frame k" when asked),
// animation mode on at the tab's rate; the keys written. Null when the document cannot be had.
WidgetCanvas* createNewAnime(WidgetNewAnime& tab, QWidget* mainWindow, QSettings* settings);
