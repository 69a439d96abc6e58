// The font chooser the text dialog's "Search" opens: every face drawn in itself, filtered by a
// case-sensitive search text, a large preview of the user's text under the mouse, a click picks.
#pragma once

#include <QDialog>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/qt/screen_image.h"

class QLineEdit;
class QPushButton;
class QScrollBar;

// The list: one row of height rowHeight() per shown face, a scroll bar on the right.
class WidgetTextFont : public QWidget {
    Q_OBJECT

public:
    explicit WidgetTextFont(QWidget* parent = nullptr);
    ~WidgetTextFont() override;

    QSize sizeHint() const override;
    void setFonts(std::vector<std::wstring> names, std::vector<int32_t> charSets);
    const std::vector<std::wstring>& shownNames() const { return names; }
    int rowHeight() const { return rowH; }
    int scrollValue() const;
    void setScrollValue(int value);
    QScrollBar* scrollBar() const { return bar; }
    // Hover marks off.
    void clearMouse();
    // The shown row at a widget y; -1 outside the list.
    int rowAt(int y) const;
    // Redraws the rows into the picture (also what paintEvent shows).
    void render();
    const neet::CImage32& picture() const { return image; }
    // Rows drawn from the font engine since the widget was made (the rest came from its cache).
    int rowsRendered() const { return rendered; }

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void onScroll(int pos);
    void onReleased();

signals:
    // A shown row was clicked: its index in the whole font table.
    void picked(int index);

private:
    void layoutBar();
    const neet::CImage32* rowImage(int i);
    void drawPreview(const QString& text, int32_t charSet, const std::wstring& face, int x, int y,
                     int& height);

    std::vector<std::wstring> names;
    std::vector<int32_t> charSets;
    // Each shown face's name drawn in itself, made on first show.
    std::vector<std::unique_ptr<neet::CImage32>> rows;
    neet::CImageView image;
    QScrollBar* bar = nullptr;
    int mouseX = -1;
    int mouseY = -1;
    int rowH = 28;
    int rendered = 0;
};

class DialogTextFont : public QDialog {
    Q_OBJECT

public:
    explicit DialogTextFont(QWidget* parent = nullptr);

    // The remembered search text and geometry (for the process).
    static QString& rememberedSearch();
    static void forgetGeometry();

    void scrollToFont(int index);
    QSize sizeHint() const override;
    WidgetTextFont* list() const { return fonts; }
    QLineEdit* searchEdit() const { return edit; }
    QPushButton* clearButton() const { return clear; }

public slots:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void onEditSearch(QString s);
    void onButtonClear(bool b);
    void onPicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFilter();

    QLineEdit* edit = nullptr;
    QPushButton* clear = nullptr;
    WidgetTextFont* fonts = nullptr;
};
