// Images of every QImage format, size, colour table and content put on the clipboard and read
// back into a layer's image. A read image has the clipboard image's size in the depth its format
// maps to, and the 32-bit form of it has that size too.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QVector>
#include <algorithm>
#include <cstring>

#include "canvas/clipboard/clipboard.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_qt.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_qt::EnsureApplication();
    TFuzzInput in(data, size);
    const auto format = QImage::Format(in.Range(1, QImage::NImageFormats - 1));
    const int width = in.Range(1, 80);
    const int height = in.Range(1, 80);
    QImage image(width, height, format);
    if (image.isNull()) return 0;
    if (image.format() == QImage::Format_Indexed8 || image.depth() == 1) {
        QVector<QRgb> table(in.Range(0, image.depth() == 1 ? 2 : 256));
        for (QRgb& c : table) c = in.U32();
        image.setColorTable(table);
    }
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        const size_t n = size_t(image.bytesPerLine());
        const size_t take = std::min(n, in.Remaining());
        std::memset(row, 0, n);
        if (take) std::memcpy(row, in.Take(take), take);
    }
    QGuiApplication::clipboard()->setImage(image);

    TClipboardContent content;
    content.depth = 5;
    const bool read = ReadClipboardImage(content);
    FUZZ_CHECK(read == (content.depth > 0));
    if (!read) {
        FUZZ_CHECK(content.depth == -1);
        return 0;
    }
    const int expected = image.depth() == 32 ? 32 : image.depth() == 1 ? 1 : 8;
    FUZZ_CHECK(content.depth == expected);
    if (expected == 32)
        FUZZ_CHECK(content.image32.Width() == width && content.image32.Height() == height);
    else if (expected == 8)
        FUZZ_CHECK(content.image8.Width() == width && content.image8.Height() == height);
    else
        FUZZ_CHECK(content.image1.Width() == width && content.image1.Height() == height);

    CImage32 flat;
    FUZZ_CHECK(LoadImage32FromClipboard(flat));
    FUZZ_CHECK(flat.Width() == width && flat.Height() == height);
    return 0;
}
