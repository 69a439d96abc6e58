// TIFF files of any bytes, read from memory and from a file: both ways agree; a refused file
// leaves every target, the dpi and the 32-bit picture as they were; an accepted one fills only
// the target of its kind, with no more pixels than the bytes hold, and reads the same as 32 bits.
#include <string>

#include "formats/tiff/tiff_reader.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

using namespace neet;

namespace tiff_fuzz {

struct TTargets {
    TTargets() {
        *rgb.PixelPtr(0, 0) = 0x12345678u;
        *grey.PixelPtr(0, 0) = 77;
        *bilevel.RowPtr(0) = 0x5A;
    }
    bool RgbUntouched() const { return rgb.Width() == 1 && *rgb.PixelPtr(0, 0) == 0x12345678u; }
    bool GreyUntouched() const { return grey.Width() == 1 && *grey.PixelPtr(0, 0) == 77; }
    bool BilevelUntouched() const { return bilevel.Width() == 1 && *bilevel.RowPtr(0) == 0x5A; }

    CImage32 rgb{1, 1};
    CImage8 grey{1, 1};
    CImage1 bilevel{1, 1};
};

}  // namespace tiff_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tiff_fuzz;
    TTargets t;
    int dpi = -7;
    int kind = -1;
    const ECodecStatus status = DecodeTIFF(data, size, &t.rgb, &t.grey, &t.bilevel, dpi, kind);
    FUZZ_CHECK(kind == kTiffUnreadable || kind == kTiffBilevel || kind == kTiffGrey ||
               kind == kTiffRgb);
    if (status == ECodecStatus::kOk) {
        FUZZ_CHECK(kind != kTiffUnreadable && (dpi == -7 || dpi > 0));
        const CImageBase& read = kind == kTiffRgb    ? static_cast<const CImageBase&>(t.rgb)
                                 : kind == kTiffGrey ? static_cast<const CImageBase&>(t.grey)
                                                     : t.bilevel;
        FUZZ_CHECK(int64_t(read.Width()) * read.Height() * kind <= int64_t(size) * 8);
        FUZZ_CHECK(kind == kTiffRgb || t.RgbUntouched());
        FUZZ_CHECK(kind == kTiffGrey || t.GreyUntouched());
        FUZZ_CHECK(kind == kTiffBilevel || t.BilevelUntouched());
        for (int y = 0; kind == kTiffRgb && y < t.rgb.Height(); ++y)
            for (int x = 0; x < t.rgb.Width(); ++x)
                FUZZ_CHECK((*t.rgb.PixelPtr(x, y) >> 24) == 0xFF);
    } else {
        FUZZ_CHECK(dpi == -7);
        FUZZ_CHECK(t.RgbUntouched() && t.GreyUntouched() && t.BilevelUntouched());
    }

    CImage32 wide(1, 1);
    *wide.PixelPtr(0, 0) = 0x01020304u;
    int dpi32 = -7;
    int kind32 = -1;
    FUZZ_CHECK(DecodeTIFFAs32(data, size, wide, dpi32, kind32) == status);
    FUZZ_CHECK(kind32 == kind && dpi32 == dpi);
    if (status != ECodecStatus::kOk)
        FUZZ_CHECK(wide.Width() == 1 && *wide.PixelPtr(0, 0) == 0x01020304u);

    const std::wstring path = fuzz_files::Path("picture.tif");
    if (!fuzz_files::Write(path, data, size)) return 0;
    TTargets f;
    int fileDpi = -7;
    int fileKind = -1;
    const bool read = ReadTIFF(&f.rgb, &f.grey, &f.bilevel, fileDpi, fileKind, path);
    // An empty file cannot be loaded at all; every other file reads as its bytes do.
    FUZZ_CHECK(read == (status == ECodecStatus::kOk));
    FUZZ_CHECK(size == 0 || fileKind == kind);
    return 0;
}
