// ImageMagick's convert run over an opaque picture's raw rgb bytes, for the filter tests that
// compare with it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "image/tiles/tile_image.h"

namespace neet {
namespace magick_pipe {

// The picture's red, green and blue bytes, row by row.
inline QByteArray RgbBytes(const CImageTile32& img) {
    QByteArray bytes;
    bytes.reserve(img.width * img.height * 3);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t p = img.GetPixel(x, y);
            bytes.append(char(p >> 16)).append(char(p >> 8)).append(char(p));
        }
    return bytes;
}

// The picture through convert with the operators, as rgb bytes; empty on failure. It waits for
// convert itself, however long a loaded machine makes it.
inline QByteArray ConvertRgb(const QString& convert, const CImageTile32& img,
                             const QStringList& ops) {
    QStringList args{"-size", QString("%1x%2").arg(img.width).arg(img.height), "-depth", "8",
                     "rgb:-"};
    args << ops << "-depth"
         << "8"
         << "rgb:-";
    QProcess magick;
    magick.start(convert, args);
    if (!magick.waitForStarted(-1)) return {};
    magick.write(RgbBytes(img));
    magick.closeWriteChannel();
    if (!magick.waitForFinished(-1) || magick.exitStatus() != QProcess::NormalExit ||
        magick.exitCode() != 0)
        return {};
    return magick.readAllStandardOutput();
}

}  // namespace magick_pipe
}  // namespace neet
