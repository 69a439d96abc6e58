/*
 * Shows brush tip images as a scrolling grid of thumbnails in a dialog, where pressing one accepts
 * it. A timer in the dialog drives loading: on each tick render(1) takes up finished decodes,
 * reads small visible tips itself until its time slice is spent, and hands slow ones to decoders
 * on the pool. Painting calls render(0), which draws whatever is loaded. The widget and the
 * decoders share only a TDecodes object behind a lock, and replacing that object discards the
 * results of an old list. Call setCellSize before setFiles, since it clears the file list.
 */
#include "ui/panels/brush/edit/brush_material_gallery.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "base/geometry/rect.h"
#include "base/io/file.h"
#include "base/system/clock.h"
#include "base/system/pool_task.h"
#include "base/system/resource_folders.h"
#include "base/system/ui_scale.h"
#include "formats/mdp/mdp_variants.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/qt/qt_image.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/widgets/color_picker.h"

namespace {

// Setting loaded even for a failed tip keeps later loading steps from trying it again; the
// transparent pixel leaves the checkerboard as it is.
void MarkUnreadable(TThumbEntry& entry) {
    entry.thumbnail = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    entry.thumbnail.fill(Qt::transparent);
    entry.loaded = true;
}

QSize FitCell(int cell, int w, int h) {
    const neet::TRect r = neet::TRect::FitAspect(cell, cell, w, h);
    return QSize(std::max(1, r.w), std::max(1, r.h));
}

// A tip whose decode would hold a loading step up: any MDP (even its size needs the XML part
// parsed), or a PNG the gallery decodes at all (no side past the tip limit) with more pixels
// than a step takes on.
bool DecodesOnThePool(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "mdp") return true;
    if (suffix != "png") return false;
    // QImageReader takes a PNG's size from its header without decoding the pixels, so this check
    // is cheap enough for a loading step.
    const QSize size = QImageReader(path, "png").size();
    if (size.width() <= 0 || size.height() <= 0) return false;
    if (size.width() > kMaxTipSide || size.height() > kMaxTipSide) return false;
    return int64_t(size.width()) * size.height() > kMaxTipPixelsInStep;
}

}  // namespace

bool ReadTipThumbnail(const QString& path, int cell, TThumbEntry& entry) {
    // The entry starts as unreadable, so each early return below leaves it drawable and marked as
    // loaded. A return of false can still come with a width, height and file size to show.
    MarkUnreadable(entry);
    cell = std::max(cell, 1);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png") {
        QImageReader reader(path, "png");
        const QSize size = reader.size();
        if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return false;
        entry.width = size.width();
        entry.height = size.height();
        entry.fileSize = neet::GetFileSize(path.toStdWString());
        // A side past any tip is not worth a decode: the size alone is shown.
        if (size.width() > kMaxTipSide || size.height() > kMaxTipSide) return false;
        // The scaled size must be set before read(), which then returns an image that already fits
        // the cell.
        reader.setScaledSize(FitCell(cell, size.width(), size.height()));
        QImage image = reader.read();
        if (image.isNull()) return false;
        entry.thumbnail = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return true;
    }
    if (suffix == "mdp") {
        int w = 0, h = 0;
        if (!neet::ReadMDPSize(path.toStdWString(), w, h) || w <= 0 || h <= 0) return false;
        // As for a PNG: past the tip limit only the size is shown, nothing is composited.
        if (w > kMaxTipSide || h > kMaxTipSide) {
            entry.width = w;
            entry.height = h;
            entry.fileSize = neet::GetFileSize(path.toStdWString());
            return false;
        }
        neet::CImage32 picture;
        if (!neet::LoadMDPThumbnail(path.toStdWString(), picture) || picture.Width() <= 0 ||
            picture.Height() <= 0)
            return false;
        // From here the recorded size is that of the loaded picture, not the one ReadMDPSize gave
        // above.
        entry.width = picture.Width();
        entry.height = picture.Height();
        entry.fileSize = neet::GetFileSize(path.toStdWString());
        const QSize fit = FitCell(cell, picture.Width(), picture.Height());
        neet::CImage32 small(fit.width(), fit.height());
        neet::ResampleImage32(small, picture, 0, 0, fit.width(), fit.height(), 3);
        // The copy only fills a picture of its own size.
        QImage out(fit, QImage::Format_ARGB32);
        if (out.isNull()) return false;
        neet::CopyToQImage(small, out, 0);
        entry.thumbnail = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return true;
    }
    return false;
}

QString thumbInfoText(const QString& name, const TThumbEntry& entry) {
    const int64_t bytes = entry.fileSize;
    // 1572864 bytes show as 1.50 MB. Below 1048576 the division drops the remainder: 1536 bytes
    // show as 1 KB and 500 as 0 KB.
    const QString size = bytes >= 1048576
                             ? QString::number(double(bytes) / 1048576.0, 'f', 2) + " MB"
                             : QString::number(bytes / 1024) + " KB";
    return QStringLiteral("%1 (%2 * %3)  %4")
        .arg(name)
        .arg(entry.width)
        .arg(entry.height)
        .arg(size);
}

// Tips to decode, and finished ones waiting for a loading step to take them up; all under
// the lock. A few decoders on the pool work through the queue.
struct WidgetThumbList::TDecodes {
    std::mutex lock;
    std::deque<std::pair<int, QString>> queue;
    std::vector<std::pair<int, TThumbEntry>> done;
    int decoders = 0;
    int cell = 1;

    // Body of one pool task: takes tips until the queue is empty. It holds its own shared pointer,
    // so the object outlives a gallery that is destroyed meanwhile, and it touches no widget.
    static void Decode(const std::shared_ptr<TDecodes>& self) {
        for (;;) {
            std::pair<int, QString> next;
            int cell = 1;
            {
                std::lock_guard<std::mutex> hold(self->lock);
                if (self->queue.empty()) {
                    // The count drops under the same lock that found the queue empty, so a loading
                    // step that queues tips afterwards sees a free place and starts a new decoder.
                    --self->decoders;
                    return;
                }
                next = std::move(self->queue.front());
                self->queue.pop_front();
                cell = self->cell;
            }
            // The tip is read with the lock free, so neither the interface nor the other decoders
            // wait for it.
            TThumbEntry entry;
            ReadTipThumbnail(next.second, cell, entry);
            std::lock_guard<std::mutex> hold(self->lock);
            self->done.emplace_back(next.first, std::move(entry));
        }
    }
};

WidgetThumbList::WidgetThumbList(QWidget* parent)
    : QWidget(parent), decodes(std::make_shared<TDecodes>()) {
    setMouseTracking(true);
    bar = new QScrollBar(Qt::Vertical, this);
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QScrollBar::sliderMoved, this, &WidgetThumbList::onScroll);
    connect(bar, &QScrollBar::sliderReleased, this, &WidgetThumbList::onReleased);
    connect(bar, &QScrollBar::valueChanged, this, &WidgetThumbList::onScroll);
}

void WidgetThumbList::setCellSize(int size) {
    cellSize = size;
    entries.clear();
    files.clear();
    forgetDecodes();
    selected = -1;
    hovered = -1;
}

void WidgetThumbList::setFiles(const QStringList& names) {
    files = names;
    // Decodes still running belong to the old list: their results are dropped.
    entries.clear();
    forgetDecodes();
    resizeEntries();
}

void WidgetThumbList::resizeEntries() {
    entries.resize(size_t(files.size()));
    // decoding must stay as long as entries, because render reads both with one index. When the
    // number of files is unchanged, thumbnails already loaded are kept.
    decoding.resize(size_t(files.size()), 0);
}

int WidgetThumbList::cell() const {
    return std::max(1, neet::ScaleUI(cellSize));
}

int WidgetThumbList::columns() const {
    // A view narrower than one cell still lays the entries out in one column.
    return std::max(1, view.Width() / cell());
}

int WidgetThumbList::rows() const {
    const int k = columns();
    // Rounds up, so a partly filled last row counts: 15 entries in 7 columns give (15 + 6) / 7 =
    // 3. No entries give 0.
    return (int(entries.size()) + k - 1) / k;
}

bool WidgetThumbList::cellVisible(int i) const {
    const int c = cell();
    const int k = columns();
    // The scroll bar's value is an offset in pixels. With cells of 64, 7 columns and a value of
    // 100, entry 15 is in row 2, so its top is 128 - 100 = 28. A cell cut by the top or bottom
    // edge still counts as visible.
    const int top = (i / k) * c - bar->value();
    const int left = (i % k) * c;
    return top < view.Height() && top + c > 0 && left < view.Width();
}

int WidgetThumbList::entryAt(const QPoint& p) const {
    if (p.x() < 0 || p.y() < 0 || p.x() >= view.Width()) return -1;
    const int c = cell();
    const int column = p.x() / c;
    const int row = (p.y() + bar->value()) / c;
    // The strip right of the last whole column would otherwise be taken for the first entry of the
    // next row: at width 480 with cells of 64 there are 7 columns, and x = 470 gives column 7.
    if (column >= columns() || row >= rows()) return -1;
    const int i = row * columns() + column;
    // The empty cells after the last entry belong to no entry.
    return i < int(entries.size()) ? i : -1;
}

WidgetThumbList::~WidgetThumbList() {
    forgetDecodes();
}

void WidgetThumbList::forgetDecodes() {
    // The decoders finish the tip in hand and stop; what they make is never taken up.
    if (decodes) {
        std::lock_guard<std::mutex> hold(decodes->lock);
        decodes->queue.clear();
    }
    // Running decoders keep the old object alive and write their last result there, so an index
    // from the old list can never reach the new entries.
    decodes = std::make_shared<TDecodes>();
    decoding.clear();
    waiting = 0;
}

bool WidgetThumbList::takeDecoded() {
    std::vector<std::pair<int, TThumbEntry>> done;
    {
        std::lock_guard<std::mutex> hold(decodes->lock);
        done.swap(decodes->done);
    }
    for (auto& [i, entry] : done) {
        // Counted down before the range check, or a dropped result would keep waiting above 0 and
        // the view repainting.
        --waiting;
        if (i < 0 || size_t(i) >= entries.size()) continue;
        decoding[size_t(i)] = 0;
        entries[size_t(i)] = std::move(entry);
    }
    return !done.empty();
}

bool WidgetThumbList::render(int mode) {
    if (mode == 1) {
        bool made = takeDecoded();
        const int64_t start = neet::GetTimeMs();
        const QString folder = QString::fromStdWString(neet::GetBrushImageFolder());
        const int c = cell();
        std::vector<std::pair<int, QString>> handed;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].loaded || decoding[i] || !cellVisible(int(i))) continue;
            // The slice is checked between tips, not inside one. The loop breaks rather than
            // returns, as tips already collected in handed still have to be queued.
            if (neet::GetTimeMs() - start >= kSliceMs) break;
            if (files[int(i)].isEmpty()) {
                MarkUnreadable(entries[i]);
                made = true;
                continue;
            }
            const QString path = folder + files[int(i)];
            if (DecodesOnThePool(path)) {
                handed.emplace_back(int(i), path);
                // Marks the tip as under way, so the next tick does not queue it a second time.
                decoding[i] = 1;
                ++waiting;
                continue;
            }
            ReadTipThumbnail(path, c, entries[i]);
            made = true;
        }
        if (!handed.empty()) {
            int more = 0;
            {
                std::lock_guard<std::mutex> hold(decodes->lock);
                decodes->cell = c;
                for (auto& tip : handed) decodes->queue.push_back(std::move(tip));
                // Starts no more decoders than there are free places or queued tips. With a limit
                // of 4, say, 3 running and 5 queued, 1 is added.
                more = std::min(kMaxTipDecoders - decodes->decoders, int(decodes->queue.size()));
                more = std::max(more, 0);
                // Counted here, before the tasks begin, so another step cannot start too many
                // while the pool has yet to run them.
                decodes->decoders += more;
            }
            for (int n = 0; n < more; ++n) {
                std::shared_ptr<TDecodes> shared = decodes;
                neet::StartPoolTask([shared] { TDecodes::Decode(shared); });
            }
        }
        // Stays true while decodes are out, so the timer keeps repainting until they are taken up.
        return made || waiting > 0;
    }
    QImage* q = view.Image();
    if (!q) return false;
    q->fill(0xff404040u);
    const int c = cell();
    const int k = columns();
    QPainter painter(q);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!cellVisible(int(i))) continue;
        const int x = (int(i) % k) * c;
        const int y = (int(i) / k) * c - bar->value();
        neet::CImageView cellImage(c, c);
        neet::Checker(cellImage, 0xffffffffu, 0xffe0e0e0u, 8);
        drawRectFrame(cellImage, 0, 0, c, c, 0xff000000u, 64, 1);
        QPainter cp(cellImage.Image());
        const TThumbEntry& e = entries[i];
        if (e.loaded)
            cp.drawImage(c / 2 - e.thumbnail.width() / 2, c / 2 - e.thumbnail.height() / 2,
                         e.thumbnail);
        cp.end();
        painter.drawImage(x, y, *cellImage.Image());
    }
    painter.end();
    auto frame = [&](int i, uint32_t colour, int opacity) {
        if (i < 0 || i >= int(entries.size())) return;
        drawRectFrame(view, (i % k) * c, (i / k) * c - bar->value(), c, c, colour, opacity, 2);
    };
    frame(hovered, 0xffff0000u, 128);
    // Drawn last, so the selection's frame covers the hover frame when both are on one entry.
    frame(selected, 0xff80c4f7u, 255);
    return false;
}

void WidgetThumbList::paintEvent(QPaintEvent*) {
    render(0);
    QPainter painter(this);
    view.DrawAtOrigin(&painter);
}

void WidgetThumbList::layoutGrid() {
    const int w = neet::ScaleUI(20);
    bar->setGeometry(QWidget::width() - w, 0, w, height());
    view.Resize(std::max(1, QWidget::width() - w), std::max(1, height()));
    // The view must have its new width by now, as rows() depends on it through columns().
    setupSliderRangeStep(bar, rows(), cell(), height());
}

void WidgetThumbList::resizeEvent(QResizeEvent*) {
    layoutGrid();
}

void WidgetThumbList::onScroll(int) {
    update();
}

void WidgetThumbList::onReleased() {
    update();
}

void WidgetThumbList::mouseMoveEvent(QMouseEvent* event) {
    hovered = entryAt(event->pos());
    if (infoLabel) {
        if (hovered > 0 && hovered < int(entries.size()))
            infoLabel->setText(thumbInfoText(files[hovered], entries[size_t(hovered)]));
        else
            infoLabel->setText(QStringLiteral("-----"));
    }
    repaint();
}

void WidgetThumbList::mousePressEvent(QMouseEvent* event) {
    const int at = entryAt(event->pos());
    // A press on no entry chooses nothing and keeps the gallery open.
    if (at < 0) return;
    selected = at;
    hovered = at;
    // accept() closes the dialog, so the choice has to be stored first.
    if (owner) owner->accept();
}

DialogBrushMaterial::DialogBrushMaterial(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    setWindowTitle(uiTextGeneral(3700) + " (/brush_bitmap)");
    auto* layout = new QVBoxLayout(this);
    infoLabel = new QLabel(QStringLiteral("-----"));
    thumbs = new WidgetThumbList;
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(infoLabel, 1);
    layout->addWidget(thumbs, 98);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    thumbs->setCellSize(64);
    thumbs->setOwner(this, infoLabel);
    timer = startTimer(100, Qt::CoarseTimer);
}

QSize DialogBrushMaterial::sizeHint() const {
    return QSize(neet::ScaleUI(500), neet::ScaleUI(400));
}

void DialogBrushMaterial::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The position comes from the last time a gallery was hidden; until there is one, the dialog
    // is centred on the parent's window.
    if (BrushDialogMemory().gallery.valid) {
        move(BrushDialogMemory().gallery.position);
    } else if (parentWidget()) {
        neet::CenterOnMainWindow(*this, *parentWidget()->window());
    }
    // Entries come first, because layoutGrid sets the scroll range from their number.
    thumbs->resizeEntries();
    thumbs->layoutGrid();
}

void DialogBrushMaterial::hideEvent(QHideEvent* event) {
    BrushDialogMemory().gallery.valid = true;
    BrushDialogMemory().gallery.position = pos();
    QDialog::hideEvent(event);
}

void DialogBrushMaterial::timerEvent(QTimerEvent* event) {
    // Other timers may run on this object too, so only the dialog's own id starts a loading step.
    if (event->timerId() != timer) return;
    if (thumbs->render(1)) thumbs->repaint();
}
