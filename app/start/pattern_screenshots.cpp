// The cells are painted by the pattern kernels themselves, so the sheet shows exactly what the
// filter repeats over a layer, seams included.
#include "app/start/pattern_screenshots.h"

#include <QColor>
#include <QPainter>

#include "filters/kernels/wagara.h"
#include "image/plain/image.h"

namespace {

constexpr int kBox = 192;
constexpr int kLabel = 22;
constexpr int kGap = 12;
constexpr int kColumns = 5;
constexpr uint32_t kInk = 0xFF1E3250u;
constexpr uint32_t kPaper = 0xFFF4EEDCu;

}  // namespace

// Fills a grid row by row. Nineteen patterns give (19 + 4) / 5 = 4 rows, on a sheet 12 + 5 * 204 =
// 1032 wide and 12 + 4 * 226 = 916 high.
QImage makePatternSheet() {
    const int rows = (neet::kWagaraCount + kColumns - 1) / kColumns;
    QImage sheet(kGap + kColumns * (kBox + kGap), kGap + rows * (kBox + kLabel + kGap),
                 QImage::Format_ARGB32);
    sheet.fill(QColor(255, 255, 255));
    QPainter painter(&sheet);
    for (int index = 0; index < neet::kWagaraCount; ++index) {
        neet::CImage32 cell;
        neet::MakeWagaraTile(cell, index, 32, kInk, kPaper, 40);
        QImage box(kBox, kBox, QImage::Format_ARGB32);
        // The modulo repeats the cell from the top left corner; a cell whose size does not divide
        // 192 is cut off at the right and bottom edges.
        for (int y = 0; y < kBox; ++y)
            for (int x = 0; x < kBox; ++x)
                box.setPixel(x, y, *cell.PixelPtr(x % cell.width, y % cell.height));
        // Index 7, for example, falls in column 2 of row 1: left = 12 + 2 * 204 = 420 and top = 12
        // + 226 = 238.
        const int left = kGap + (index % kColumns) * (kBox + kGap);
        const int top = kGap + (index / kColumns) * (kBox + kLabel + kGap);
        painter.drawImage(left, top, box);
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(QRect(left, top + kBox, kBox, kLabel), Qt::AlignCenter,
                         QString::number(index));
    }
    painter.end();
    return sheet;
}

bool savePatternSheet(const QString& folder) {
    return makePatternSheet().save(folder + "/patterns.png");
}
