/*
 * Asks how a picture is to be printed and previews its place on the paper. The constructor
 * prepares a reduced copy of the picture once; each change of mode or percentage then runs redraw.
 * That method decides whether OK is enabled and paints checkerboard, white page, picture and page
 * outline in this order. The caller reads the result through mode() and scaleText().
 */
#include "ui/dialogs/print/dialog_print.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/geometry/rect.h"
#include "image/qt/window_util.h"
#include "text/messages/save_option_text.h"
#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/print/print_layout.h"

namespace {

constexpr int kReducedSide = 2 * DialogPrint::kPreviewSide;

// The preview's checkerboard: cells of 8 in two light greys.
void FillChecker(QImage& image) {
    QPainter painter(&image);
    const QColor a(0xF0, 0xF0, 0xF0);
    const QColor b(0xE0, 0xE0, 0xE0);
    // The colour changes with each cell in both directions: x = 8, y = 0 gives 1 and the darker
    // grey, while x = 8, y = 8 gives 2 and the lighter one. Cells reaching past the edge are cut
    // by the painter.
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            painter.fillRect(x, y, 8, 8, ((x / 8 + y / 8) & 1) ? b : a);
}

}  // namespace

DialogPrint::DialogPrint(const QRect& paper, int dpi, const QImage& image, int docDpi,
                         QWidget* parent)
    : QDialog(parent),
      picture(image),
      paperW(paper.width()),
      paperH(paper.height()),
      printerDpi(dpi),
      documentDpi(docDpi) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextPrint(0));
    auto* box = new QVBoxLayout(this);
    view = new QLabel(this);
    view->setFixedSize(kPreviewSide, kPreviewSide);
    box->addWidget(view, 0, Qt::AlignCenter);
    modeBox = new QComboBox(this);
    modeBox->addItem(uiTextPrint(1));
    modeBox->addItem(uiTextPrint(2));
    box->addWidget(modeBox);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(uiTextPrint(3), this), 1);
    scaleBox = new QComboBox(this);
    scaleBox->setEditable(true);
    scaleBox->addItems({"50", "100", "200", "400"});
    // An editable combo box completes typed text from its items by default, which could turn "1"
    // into "100"; without a completer the text stays as typed.
    scaleBox->setCompleter(nullptr);
    scaleBox->setEditText(QStringLiteral("100"));
    scaleBox->setEnabled(false);
    row->addWidget(scaleBox, 2);
    row->addWidget(new QLabel(QStringLiteral("%"), this), 1);
    box->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
    // Connected only after the label, both combo boxes and the OK button exist, since redraw uses
    // them all. Filling the boxes above therefore draws nothing, and the constructor ends with its
    // own redraw.
    connect(modeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogPrint::onComboSelect);
    connect(scaleBox, &QComboBox::editTextChanged, this, &DialogPrint::onComboZoomChange);

    // Scaling a large picture on every keystroke would be slow, so it is done once here. A picture
    // within the limit is used as it is, and a null one stays null.
    if (!picture.isNull() && std::max(picture.width(), picture.height()) > kReducedSide)
        reduced = picture.scaled(kReducedSide, kReducedSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    else
        reduced = picture;
    redraw();
}

int DialogPrint::mode() const {
    // The item's index is the mode number, so the order of the items must match the mode constants
    // that redraw and the layout functions compare with.
    return modeBox->currentIndex();
}

QString DialogPrint::scaleText() const {
    return scaleBox->currentText();
}

void DialogPrint::onComboSelect(int index) {
    // The percentage enters the preview's size only in this mode, so its box is closed in the
    // other.
    scaleBox->setEnabled(index == kPrintImageResolution);
    redraw();
}

void DialogPrint::onComboZoomChange(const QString&) {
    redraw();
}

void DialogPrint::redraw() {
    // Paper without an area or a percentage that is not accepted disables OK, but the preview is
    // still drawn as far as it can be.
    ok->setEnabled(paperW > 0 && paperH > 0 && printScaleAccepted(mode(), scaleText()));
    preview = QImage(kPreviewSide, kPreviewSide, QImage::Format_ARGB32);
    FillChecker(preview);
    QPainter painter(&preview);
    if (paperW > 0 && paperH > 0) {
        const neet::TRect page = neet::TRect::FitAspect(kPreviewSide, kPreviewSide, paperW, paperH);
        const int half = kPreviewSide / 2;
        const QRect pageRect(half - page.w / 2, half - page.h / 2, page.w, page.h);
        painter.fillRect(pageRect, Qt::white);
        QRect target;
        // The page is given at its preview size, so target comes back in preview pixels. In the
        // image resolution mode only the returned bool is used, and the rectangle is worked out
        // below in fractions.
        const bool placed =
            !picture.isNull() &&
            printTargetRect(page.w, page.h, mode(), printScaleFromText(scaleText()), printerDpi,
                            picture.width(), picture.height(), documentDpi, target);
        if (placed) {
            QRectF where;
            if (mode() == kPrintImageResolution) {
                // The page drawn pw / paper width of its size: the picture by the same factor.
                const double m = (double(page.w) / paperW) * (double(printerDpi) / documentDpi) *
                                 (printScaleFromText(scaleText()) / 100.0);
                const double w = picture.width() * m;
                const double h = picture.height() * m;
                where = QRectF(half - int(w * 0.5), half - int(h * 0.5), w, h);
            } else {
                where = QRectF(half - target.width() / 2, half - target.height() / 2,
                               target.width(), target.height());
            }
            // The clip is the whole preview, not the page, so a picture larger than the paper is
            // seen running over its edges.
            painter.setClipRect(QRect(0, 0, kPreviewSide, kPreviewSide));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The reduced copy serves as long as it need not be enlarged; beyond its size the full
            // picture is drawn to keep the detail.
            const bool small =
                where.width() <= reduced.width() && where.height() <= reduced.height();
            painter.drawImage(where, small ? reduced : picture);
        }
        painter.setPen(QColor(0, 0, 0, 128));
        // Drawn last so that the page's edge shows through over the picture. A one pixel pen
        // reaches one pixel past the rectangle at the right and bottom, hence the -1.
        painter.drawRect(pageRect.adjusted(0, 0, -1, -1));
    }
    // The painter must let go of the image before it is turned into a pixmap.
    painter.end();
    view->setPixmap(QPixmap::fromImage(preview));
}

void DialogPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Nothing is remembered: every opening starts centred.
    KeptPosition().Restore(*this);
}
