#include "formats/bmp/bmp_codec.h"

#include "formats/bmp/bmp_writer.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffBitmap(const uint8_t* head, size_t size) {
    return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

ECodecStatus WriteBitmap(const CImage32& image, const TEncodeOptions& options,
                         std::vector<uint8_t>* out) {
    return options.keepAlpha ? EncodeBMP32(image, options.dpi, out)
                             : EncodeBMP24(image, options.dpi, out);
}

}  // namespace

TCodec MakeBmpCodec() {
    TCodec codec;
    codec.name = "BMP";
    codec.suffixes = {"bmp"};
    codec.sniff = SniffBitmap;
    codec.read = ReadPictureWithQt;
    codec.write = WriteBitmap;
    return codec;
}

}  // namespace neet
