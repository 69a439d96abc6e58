// Pictures for the reference panel's tests: a smooth pattern, files of every kind the panel
// imports (GIF through our own encoder, Qt writes none), and a PNG that is only a header.
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdint>

#include "base/io/compress.h"
#include "formats/gif/still_gif.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"

namespace reference_test_files {

// Red across, green down, a wave in blue; opaque.
inline QImage Pattern(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    const int wx = width > 1 ? width - 1 : 1;
    const int wy = height > 1 ? height - 1 : 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255) / wx;
            const int g = (y * 255) / wy;
            const int b = int(127.5 + 127.5 * std::sin(x * 0.01) * std::cos(y * 0.013));
            row[x] = 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
    return image;
}

// format "PNG", "JPEG", "BMP" or "GIF".
inline bool SavePicture(const QImage& image, const QString& path, const char* format) {
    if (QByteArray(format) != "GIF") return image.save(path, format);
    neet::CImage32 plain;
    return neet::QImageToImage32(image, plain) &&
           neet::SaveStillGif(plain, path.toStdWString(), false);
}

// Signature and a well-formed IHDR chunk declaring the size, then nothing.
inline QByteArray PngHeaderOnly(quint32 width, quint32 height) {
    QByteArray chunk;
    {
        QDataStream body(&chunk, QIODevice::WriteOnly);
        body.writeRawData("IHDR", 4);
        body << width << height << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    }
    neet::CCrc32 crc;
    QByteArray png;
    QDataStream out(&png, QIODevice::WriteOnly);
    out.writeRawData("\x89PNG\r\n\x1a\n", 8);
    out << quint32(13);
    out.writeRawData(chunk.constData(), chunk.size());
    out << quint32(crc.Compute(chunk.constData(), chunk.size()));
    return png;
}

}  // namespace reference_test_files
