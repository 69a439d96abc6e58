#include "formats/registry/qt_picture.h"

#include <cmath>
#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdlib>
#include <cstring>

#include "image/plain/image.h"
#include "image/qt/qt_image.h"

namespace neet {

namespace {

int StoredBitsPerPixel(const QByteArray& format, QImage::Format announced) {
    if (format == "gif" || format == "jpeg" || format == "jpg") return 1;
    const int depth = QImage::toPixelFormat(announced).bitsPerPixel();
    return depth > 0 ? depth : 1;
}

}  // namespace

ECodecStatus ReadPictureWithQt(const uint8_t* data, size_t size, TDecodedPicture* out) {
    if (!out) return ECodecStatus::kUnsupported;
    *out = TDecodedPicture();
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) return ECodecStatus::kCorrupt;
    // The bytes are borrowed, not copied: the buffer lives only for this call.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return ECodecStatus::kCorrupt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (format.isEmpty()) return ECodecStatus::kUnsupported;
    // A top-down BMP announces its height negative, as its header stores it; the picture Qt
    // decodes from it has the height's size.
    QSize announced = reader.size();
    if (format == "bmp" && announced.width() > 0 && announced.height() < 0 &&
        announced.height() > INT32_MIN)
        announced.setHeight(-announced.height());
    if (!announced.isValid() ||
        !PictureFitsBytes(announced.width(), announced.height(),
                          StoredBitsPerPixel(format, reader.imageFormat()), size))
        return ECodecStatus::kTooLarge;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return ECodecStatus::kCorrupt;
    // A reader whose header lied about the size is not trusted with the allocation it made.
    if (image.size() != announced) return ECodecStatus::kCorrupt;

    // Colours first: the plain converter reads every 8-bit picture as grey, which turns the
    // palette of a GIF or an 8-bit BMP into its indices.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) return ECodecStatus::kOutOfMemory;
    }
    TDecodedFrame frame;
    frame.image = std::make_unique<CImage32>();
    if (!QImageToImage32(image, *frame.image)) return ECodecStatus::kOutOfMemory;
    TDecodedPicture picture;
    picture.frames.push_back(std::move(frame));
    const int dpm = image.dotsPerMeterX();
    if (dpm > 0) picture.dpi = static_cast<int>(std::lround(dpm / 39.37007874015748));
    const QByteArray icc = image.colorSpace().iccProfile();
    picture.iccProfile.assign(icc.begin(), icc.end());
    *out = std::move(picture);
    return ECodecStatus::kOk;
}

bool EncodeThumbnailJpeg(const CImage32& image, uint8_t** data, int64_t* size) {
    *data = nullptr;
    *size = 0;
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    if (picture.width() != image.Width() || picture.height() != image.Height()) return false;
    CopyToQImage(image, picture, 0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) ||
        !QImageWriter(&buffer, "jpg").write(picture.convertToFormat(QImage::Format_RGB888)) ||
        bytes.isEmpty())
        return false;
    *data = static_cast<uint8_t*>(std::malloc(size_t(bytes.size())));
    if (!*data) return false;
    std::memcpy(*data, bytes.constData(), size_t(bytes.size()));
    *size = bytes.size();
    return true;
}

}  // namespace neet
