// Brush tip and texture pictures from a file of the input's bytes, in whatever format Qt finds in
// them. A picture read has a side within the brush limit; a file refused leaves the image as it
// was.
#include <string>

#include "brush/model/brush_images.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring path = fuzz_files::Path("picture");
    if (!fuzz_files::Write(path, data, size)) return 0;
    CImage32 out(3, 2);
    *out.PixelPtr(2, 1) = 0x12345678u;
    if (!ReadBrushPicture(path, out)) {
        FUZZ_CHECK(out.Width() == 3 && out.Height() == 2);
        FUZZ_CHECK(*out.PixelPtr(2, 1) == 0x12345678u);
        return 0;
    }
    FUZZ_CHECK(out.Width() >= 1 && out.Width() <= kMaxBrushPictureSide);
    FUZZ_CHECK(out.Height() >= 1 && out.Height() <= kMaxBrushPictureSide);
    return 0;
}
