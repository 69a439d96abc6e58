// The two preference windows: the interface, layer and other options on three tabs, and the pen
// input options with the global pressure curve. Their runners load and store the controls.
#pragma once

#include <QDialog>
#include <QWidget>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;
class QVBoxLayout;
class WidgetBrushGamma;

// The host names of the server list, primary first.
QString primaryServiceHost();
QString secondaryServiceHost();

// The longest side of an automatic thumbnail typed into the list: a decimal integer held to
// 16..8192; text that is no number reads 0 and so becomes 16.
int thumbnailLongestSide(const QString& text);
// The folder the thumbnails go to, beside the document: one plain name. Empty text, ".", ".."
// and anything with a separator or a control character keep "_thumb_", since the folder is
// joined to the document's own folder and must not reach above or beside it.
QString thumbnailFolderName(const QString& text);

class WidgetEnvUI : public QWidget {
public:
    explicit WidgetEnvUI(QWidget* parent = nullptr);
    static QString text(int id);

    QCheckBox* wheelInvert = nullptr;
    QCheckBox* wheelSmooth = nullptr;
    QSlider* sensitivity = nullptr;
    QLabel* sensitivityLabel = nullptr;
    QComboBox* rotation = nullptr;
    QComboBox* zoomType = nullptr;
    QComboBox* zoomDir = nullptr;
    QCheckBox* naviRotation = nullptr;
    QCheckBox* fullPath = nullptr;
    QCheckBox* memory = nullptr;
    QCheckBox* keshelButton = nullptr;
    QCheckBox* skrawlButton = nullptr;
    QCheckBox* touchRotate = nullptr;
    QCheckBox* fingerPaint = nullptr;
    QCheckBox* rotateSnap = nullptr;
    QCheckBox* twoFingerUndo = nullptr;
    QCheckBox* threeFingerRedo = nullptr;
};

class WidgetEnvLayer : public QWidget {
public:
    explicit WidgetEnvLayer(QWidget* parent = nullptr);
    static QString text(int id);

    QComboBox* folderType = nullptr;
    QCheckBox* thumbMin = nullptr;
    QCheckBox* removeWarning = nullptr;
};

class WidgetEnvEtc : public QWidget {
public:
    explicit WidgetEnvEtc(QWidget* parent = nullptr);
    static QString text(int id);

    QCheckBox* antiAlias = nullptr;
    QCheckBox* undoLayerVisible = nullptr;
    QCheckBox* referenceSync = nullptr;
    QComboBox* hand = nullptr;
    QComboBox* selection = nullptr;
    QGroupBox* thumbGroup = nullptr;
    QCheckBox* thumbEnable = nullptr;
    QLineEdit* thumbFolder = nullptr;
    QComboBox* thumbSide = nullptr;
    QCheckBox* autoSave = nullptr;
    QCheckBox* autoSaveHistory = nullptr;
    QComboBox* server = nullptr;
};

class DialogEnv : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogEnv(QWidget* parent = nullptr);
    static QString text(int id);
    QSize sizeHint() const override;
    // The sensitivity label shows the slider value and " %"; the thumbnail folder and size are
    // enabled exactly while their "Enable" box is ticked.
    void updateControls();

    QTabWidget* tabs = nullptr;
    WidgetEnvUI* pageUI = nullptr;
    WidgetEnvLayer* pageLayer = nullptr;
    WidgetEnvEtc* pageEtc = nullptr;

    static void resetRemembered();

public slots:
    void onSliderMoved(int value);
    void onSliderReleased();
    void onCheckThumb(bool b);

protected:
    void showEvent(QShowEvent* event) override;
};

class DialogEnvBrush : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogEnvBrush(QWidget* parent = nullptr);
    static QString text(int id);
    QSize sizeHint() const override;

    QComboBox* penApi = nullptr;
    QCheckBox* wintabPressure = nullptr;
    QComboBox* coordinates = nullptr;
    QComboBox* rightButton = nullptr;
    QCheckBox* huion = nullptr;
    WidgetBrushGamma* gamma = nullptr;

    static void resetRemembered();
};
