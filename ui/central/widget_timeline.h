// The animation timeline strip below the document area: for now its frame only, the scroll bars
// and the six row backgrounds beside a free column for the row headers.
#pragma once

#include <QWidget>
#include <memory>

class QScrollBar;
namespace neet {
class CImageView;
}

class WidgetTimeline : public QWidget {
    Q_OBJECT

public:
    explicit WidgetTimeline(QWidget* parent = nullptr);
    ~WidgetTimeline() override;

    QSize sizeHint() const override;

    QScrollBar* horizontalBar() const { return hbar; }
    QScrollBar* verticalBar() const { return vbar; }
    // The off-screen picture the paint event copies; it has the widget's size after a resize.
    const neet::CImageView& picture() const { return *image; }

    static constexpr int kRows = 6;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();

    std::unique_ptr<neet::CImageView> image;
    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;
};
