// The tip-image gallery: a grid of thumbnails of the brush image folder, filled in time slices
// while it is shown (MDP and large PNG tips decoded on the thread pool), and the modal dialog
// around it that returns the clicked entry.
#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/qt/screen_image.h"

class QLabel;
class QScrollBar;

struct TThumbEntry {
    // Made, also when the file could not be read.
    bool loaded = false;
    QImage thumbnail;
    int width = 0;
    int height = 0;
    int64_t fileSize = 0;
};

// The thumbnail of one tip file fitted into a cell x cell square. A PNG is decoded already scaled
// to the thumbnail; an MDP is composited whole and scaled down. A file declaring a side past
// kMaxTipSide is not decoded at all (its size is still recorded). Anything else, or a file that
// cannot be read, gives a 1 x 1 transparent thumbnail. The entry is always loaded afterwards;
// true when a picture was read. Safe on any thread.
bool ReadTipThumbnail(const QString& path, int cell, TThumbEntry& entry);
constexpr int kMaxTipSide = 8192;
// PNG tips of more pixels than this, and every MDP tip, are decoded away from the interface
// thread.
constexpr int64_t kMaxTipPixelsInStep = 1024 * 1024;
// How many threads of the pool decode large tips at once: the rest stays free for painting.
constexpr int kMaxTipDecoders = 2;
// The gallery's line for a hovered entry: name, "(w * h)" and the size in MB or KB.
QString thumbInfoText(const QString& name, const TThumbEntry& entry);

class WidgetThumbList : public QWidget {
    Q_OBJECT

public:
    // Each loading step stops once this long has passed.
    static constexpr int64_t kSliceMs = 50;

    explicit WidgetThumbList(QWidget* parent = nullptr);
    ~WidgetThumbList() override;

    void setCellSize(int size);
    void setFiles(const QStringList& names);
    void setOwner(QDialog* dialog, QLabel* info) {
        owner = dialog;
        infoLabel = info;
    }
    // Mode 0 composes the grid; mode 1 loads thumbnails of visible cells for one time slice and
    // is true when it made at least one or still waits for a tip decoding on the pool (it never
    // waits for one: a finished decode is taken up by a later step).
    bool render(int mode);
    // Tips handed to the pool and not yet taken up by a step.
    int decodesWaiting() const { return waiting; }
    // The entry under a widget point, or -1 past the last entry or outside the grid.
    int entryAt(const QPoint& p) const;
    int columns() const;
    int rows() const;
    int cell() const;
    int entryCount() const { return int(entries.size()); }
    const TThumbEntry& entry(int i) const { return entries[size_t(i)]; }
    QScrollBar* scrollBar() const { return bar; }
    void resizeEntries();
    void layoutGrid();

    int selected = -1;
    int hovered = -1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private slots:
    void onScroll(int value);
    void onReleased();

private:
    struct TDecodes;

    bool cellVisible(int i) const;
    bool takeDecoded();
    void forgetDecodes();

    neet::CImageView view;
    std::vector<TThumbEntry> entries;
    // Per entry: handed to the pool and not yet taken up.
    std::vector<char> decoding;
    // Shared with the decodes on the pool, which may outlive the grid or its file list.
    std::shared_ptr<TDecodes> decodes;
    int waiting = 0;
    QStringList files;
    int cellSize = 64;
    QDialog* owner = nullptr;
    QLabel* infoLabel = nullptr;
    QScrollBar* bar = nullptr;
};

class DialogBrushMaterial : public QDialog {
    Q_OBJECT

public:
    explicit DialogBrushMaterial(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    WidgetThumbList* grid() const { return thumbs; }
    QLabel* info() const { return infoLabel; }
    int timerId() const { return timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QLabel* infoLabel = nullptr;
    WidgetThumbList* thumbs = nullptr;
    int timer = 0;
};
