#include "formats/bmp/bmp_codec.h"

#include "formats/bmp/bmp_writer.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffBitmap(const uint8_t* head, size_t size) {
    return HeadStartsWith(head, size, "BM", 2);
}

ECodecStatus WriteBitmap(const CImage32& image, const TEncodeOptions& options,
                         std::vector<uint8_t>* out) {
    return options.keepAlpha ? EncodeBMP32(image, options.dpi, out)
                             : EncodeBMP24(image, options.dpi, out);
}

}  // namespace

TCodec MakeBmpCodec() {
    return MakeCodec("BMP", {"bmp"}, SniffBitmap, ReadPictureWithQt, WriteBitmap);
}

}  // namespace neet
