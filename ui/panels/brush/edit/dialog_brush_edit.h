// The brush editor: a modeless dialog that edits one entry of the brush library in place, with
// the common controls on the left and the option, pressure, texture and post-processing pages on
// the right; Cancel restores the entry as it was loaded.
#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "brush/model/brush_info.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class WidgetBrushEditOption;
class WidgetBrushEditPP;
class WidgetBrushEditPressure;
class WidgetBrushEditPreview;
class WidgetBrushEditTexture;
class WidgetTrackbarSimple;
class WidgetTrackbarSimple2;

// What the editor needs of the window around it; each may be left empty.
struct TBrushEditHooks {
    std::function<void(const QString&)> log;
    // The brush panels after an edit: preview, control panel, the list's thumbnail and repaint.
    std::function<void()> refreshPanels;
    // The shown search result copied back into the full list.
    std::function<void()> syncFiltered;
    // The library entry with the serial, preferring `hint` when it still is one; null when the
    // library holds none (the entry was removed).
    std::function<neet::CBrushInfo*(neet::CBrushInfo* hint, int32_t serial)> locate;
    std::function<bool()> eraserTool;
    std::function<void()> canvasUpdate;
    std::function<void(double)> sizePreview;
    // Where a first show is centred.
    std::function<QWidget*()> mainWindow;
};

class DialogBrushEdit : public QDialog {
    Q_OBJECT

public:
    // An option slider edit applies once it has been still for longer than this.
    static constexpr int64_t kPendingDelayMs = 500;
    static constexpr double kFullRound = 15;

    explicit DialogBrushEdit(QWidget* parent = nullptr);
    ~DialogBrushEdit() override;

    static DialogBrushEdit* instance();
    void setHooks(TBrushEditHooks h) { hooks = std::move(h); }

    // Loads the brush (null: the revert copy back into the target) into the controls.
    void getBrushInfo(neet::CBrushInfo* brush, bool selectName, bool keepRevert);
    // The edited entry, followed through moves of the library; null once it was removed.
    neet::CBrushInfo* target();
    const neet::CBrushInfo& revertCopy() const { return revert; }
    void applyTrackbars();
    void updateOptionValueLabels();
    void updateSetPreviews();
    void syncOpacityFromBrush();
    void refreshPreview();
    void ApplyInfo();
    void fillKindCombo(int list);
    // The width from the trackbar: whole pixels from 15 up, the fraction kept below.
    static double roundWidth(double w);
    // The width trackbar's drag steps and its release.
    void widthDragged(bool released);
    // Sets the trackbar widths from the model, as a drag does.
    void setWidthFromBar(double w);

    // The 50 ms timer's work (tests send the timer event with this id).
    int timerId() const { return timer; }
    bool isPending() const { return pending; }

    WidgetBrushEditPreview* setPreview(int i) const { return setPreviews[size_t(i)]; }
    QLineEdit* nameEdit() const { return name; }
    QComboBox* kindCombo() const { return kind; }
    QComboBox* blendCombo() const { return blend; }
    QComboBox* tipCombo() const { return tip; }
    QPushButton* galleryButton() const { return gallery; }
    WidgetTrackbarSimple2* widthBar() const { return widthTrack; }
    QLineEdit* widthEdit() const { return width; }
    WidgetTrackbarSimple* opacityBar() const { return opacityTrack; }
    QLabel* opacityText() const { return opacityLabel; }
    QCheckBox* sizeByPressure() const { return pressWidth; }
    QCheckBox* opacityByPressure() const { return pressTrans; }
    QCheckBox* softEdge() const { return soft; }
    QTabWidget* tabs() const { return tabWidget; }
    QPushButton* revertButton() const { return revertBtn; }
    QDialogButtonBox* buttons() const { return box; }
    WidgetBrushEditOption* optionPage() const { return optionsPage; }
    WidgetBrushEditPressure* pressurePage() const { return pressure; }
    WidgetBrushEditTexture* texturePage() const { return texture; }
    WidgetBrushEditPP* ppPage() const { return pp; }
    const QStringList& tipFiles() const { return tipList; }

signals:
    void visibilityChanged(bool shown);

public slots:
    void setBrushInfo();
    void setBrushInfoName();
    void onSlideChanged(int value);
    void onTabChanged(int index);
    void onBrushName(QString str);
    void onTypeSelect();
    void onBlendSelect();
    void onBmpSelect();
    void onBmpGallery();
    void onEditWidthUp();
    void onRevert(bool b);
    void onReject();
    void onCancel(bool b);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void log(const QString& text) {
        if (hooks.log) hooks.log(text);
    }
    void refillTipCombo();
    void loadTipImages(neet::CBrushInfo& brush);

    TBrushEditHooks hooks;
    WidgetBrushEditPreview* preview = nullptr;
    std::array<WidgetBrushEditPreview*, 3> setPreviews{};
    QLineEdit* name = nullptr;
    QComboBox* kind = nullptr;
    QComboBox* blend = nullptr;
    QLabel* tipLabel = nullptr;
    QComboBox* tip = nullptr;
    QPushButton* gallery = nullptr;
    QStringList tipList;
    WidgetTrackbarSimple2* widthTrack = nullptr;
    QLineEdit* width = nullptr;
    QLabel* pxLabel = nullptr;
    WidgetTrackbarSimple* minTrack = nullptr;
    QLabel* minLabel = nullptr;
    WidgetTrackbarSimple* opacityTrack = nullptr;
    QLabel* opacityLabel = nullptr;
    QCheckBox* pressWidth = nullptr;
    QCheckBox* pressTrans = nullptr;
    QCheckBox* soft = nullptr;
    QTabWidget* tabWidget = nullptr;
    WidgetBrushEditOption* optionsPage = nullptr;
    WidgetBrushEditPressure* pressure = nullptr;
    WidgetBrushEditTexture* texture = nullptr;
    QScrollArea* ppArea = nullptr;
    WidgetBrushEditPP* pp = nullptr;
    QPushButton* revertBtn = nullptr;
    QDialogButtonBox* box = nullptr;
    QDialog* galleryDialog = nullptr;

    neet::CBrushInfo* targetBrush = nullptr;
    int32_t targetSerial = -1;
    neet::CBrushInfo revert;
    int timer = 0;
    bool pending = false;
    int64_t lastChange = 0;
    bool loading = false;
};
