// The File > New dialog and its standard tab: width and height with their units, paper and pixel
// templates, resolution, first layer, background, and the history of sizes kept in NewHistory.ini.
#pragma once

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "ui/dialogs/kept_position.h"

class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class QShowEvent;
class QStringListModel;
class QTabWidget;
class WidgetBG;
class WidgetNewFile;
class WidgetNewAnime;

// One remembered size: the lengths in their units as typed, and the resolution.
struct NewHistoryItem {
    double width = 10;
    double height = 10;
    int widthUnit = 0;
    int heightUnit = 0;
    int dpi = 600;

    bool operator==(const NewHistoryItem& o) const {
        return width == o.width && height == o.height && widthUnit == o.widthUnit &&
               heightUnit == o.heightUnit && dpi == o.dpi;
    }
};

class WidgetNewStandard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHistoryMax = 20;
    static constexpr int kTemplateCount = 21;  // entry 0 is empty
    static constexpr int kDpiMax = 2400;

    explicit WidgetNewStandard(QWidget* parent = nullptr);
    ~WidgetNewStandard() override;

    // The most recently constructed tab, while it lives.
    static WidgetNewStandard* current();

    // --- What the New command reads ---
    int widthPixels() const { return pixelsX; }
    int heightPixels() const { return pixelsY; }
    // Whether a side asked for lies beyond kNewImageMaxSide, so the document gets less: a typed
    // or remembered size held to the limit, or a paper size at a resolution too fine for it.
    bool sizeReduced() const;
    int widthUnit() const;  // unit box indices
    int heightUnit() const;
    // The resolution text as an integer held to 1..2400 (no number gives 1).
    int dpi() const;
    int layerIndex() const;
    int bgIndex() const;
    uint32_t bgColor() const;
    QString widthText() const;
    QString heightText() const;

    // --- Restoring remembered values ---
    void setWidthPixels(int pixels);
    void setHeightPixels(int pixels);
    void setDpi(int dpi);
    void setLayerIndex(int index);
    void setWidthUnit(int unit);
    void setHeightUnit(int unit);
    void setWidthText(const QString& text);
    void setHeightText(const QString& text);
    // Selects the background entry of the current instance.
    static void setBgIndex(int index);
    void setBackground(int index, uint32_t color);

    // --- Size history ---
    void addHistory();
    void loadHistory(const QString& path);
    void saveHistory(const QString& path) const;
    void updateHistoryList();
    void updateDeleteButton();
    const QList<NewHistoryItem>& history() const { return items; }
    // The history list's line for an item.
    static QString historyLine(const NewHistoryItem& item);

    // --- Controls, for the dialog and tests ---
    QLineEdit* widthField() const { return widthEdit; }
    QLineEdit* heightField() const { return heightEdit; }
    QComboBox* widthUnitBox() const { return unitXBox; }
    QComboBox* heightUnitBox() const { return unitYBox; }
    QComboBox* templateBox() const { return paperBox; }
    QComboBox* dpiBox() const { return resolutionBox; }
    QComboBox* layerBox() const { return firstLayerBox; }
    QComboBox* backgroundBox() const { return bgBox; }
    WidgetBG* swatch() const { return bgSwatch; }
    QListView* historyView() const { return historyList; }
    QPushButton* deleteButton() const { return deleteHistoryButton; }
    QPushButton* exchangeButton() const { return reverseButton; }
    int widthUnitState() const { return unitX; }
    int heightUnitState() const { return unitY; }

public slots:
    void onWidthKeyUp();
    void onHeightKeyUp();
    void onUnitXChanged(int value);
    void onUnitYChanged(int value);
    void onDpiChanged(QString value);
    void onDpiChanged2(int value);
    void onTemplateSelect(int value);
    void onExchange();
    void onHistoryClick(QModelIndex mi);
    void onComboBG(int idx);
    void onHistoryDelete();

private:
    QLineEdit* widthEdit = nullptr;
    QLineEdit* heightEdit = nullptr;
    QComboBox* unitXBox = nullptr;
    QComboBox* unitYBox = nullptr;
    QPushButton* reverseButton = nullptr;
    QComboBox* paperBox = nullptr;
    QComboBox* resolutionBox = nullptr;
    QComboBox* firstLayerBox = nullptr;
    QComboBox* bgBox = nullptr;
    WidgetBG* bgSwatch = nullptr;
    QListView* historyList = nullptr;
    QStringListModel* historyModel = nullptr;
    QPushButton* deleteHistoryButton = nullptr;

    int unitX = 0;
    int unitY = 0;
    int pixelsX = 1600;
    int pixelsY = 1200;
    // The last read of the field held its count to the limit.
    bool heldX = false;
    bool heldY = false;
    QList<NewHistoryItem> items;
};

// The modal dialog of File > New: its tabs, and below them the colour profiles to embed.
class WidgetSelectColorProfile;
class WidgetNewComic;

class DialogNew : public DialogKeptPosition {
    Q_OBJECT

public:
    // The remembered index of the template tab, whatever tabs stand before it.
    static constexpr int kTemplateTab = 3;

    // templateFolder: where the template tab lists its pictures (empty: an empty list).
    explicit DialogNew(QWidget* parent = nullptr, const QString& templateFolder = QString());

    QSize sizeHint() const override;

    QTabWidget* tabWidget() const { return tabs; }
    WidgetNewStandard* standardTab() const { return standard; }
    WidgetNewAnime* animeTab() const { return anime; }
    WidgetNewComic* comicTab() const { return comic; }
    // The tab shown when the dialog opens (an index without a tab shows the first).
    int rememberedTab() const { return tabIndex; }
    void setRememberedTab(int index) { tabIndex = index; }
    // The tab current when OK was pressed; the template tab counts as kTemplateTab.
    int currentTab() const;
    WidgetNewFile* templateTab() const { return templates; }

    QString profileRGB() const;
    QString profileCMYK() const;
    void setProfileRGB(const QString& path);
    void setProfileCMYK(const QString& path);
    WidgetSelectColorProfile* profileChooser() const { return profiles; }

    // Forgets the remembered position, so the next show centres the dialog again.
    static void resetRememberedPosition();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* tabs = nullptr;
    WidgetNewStandard* standard = nullptr;
    WidgetNewAnime* anime = nullptr;
    WidgetNewComic* comic = nullptr;
    int tabIndex = 0;
    WidgetSelectColorProfile* profiles = nullptr;
    WidgetNewFile* templates = nullptr;
};
