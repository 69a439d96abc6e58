// Frames of any bytes through the GIF encoder: a small picture (sides, frame count, alpha
// threshold, depth and pitch direction from the first bytes, pixels from the rest) is encoded,
// and giflib must decode every frame of the file at the picture's size, with each frame's
// indices inside its colour table.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/gif/gif_encoder.h"
#include "fuzz/fuzz_input.h"

#if BRELVANE_HAVE_GIFLIB
#include <gif_lib.h>

namespace gif_encode_fuzz {

struct TGifReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadGif(GifFileType* gif, GifByteType* out, int n) {
    TGifReader* reader = static_cast<TGifReader*>(gif->UserData);
    const size_t take = std::min(size_t(n), reader->size - reader->pos);
    std::memcpy(out, reader->data + reader->pos, take);
    reader->pos += take;
    return int(take);
}

void CheckWithGiflib(const uint8_t* file, size_t size, int width, int height, int frames) {
    TGifReader reader{file, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadGif, &error);
    FUZZ_CHECK(gif != nullptr);
    FUZZ_CHECK(DGifSlurp(gif) == GIF_OK);
    FUZZ_CHECK(gif->SWidth == width && gif->SHeight == height);
    FUZZ_CHECK(gif->ImageCount == frames);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        FUZZ_CHECK(image.ImageDesc.Width == width && image.ImageDesc.Height == height);
        FUZZ_CHECK(image.ImageDesc.ColorMap != nullptr);
        const int colours = image.ImageDesc.ColorMap->ColorCount;
        for (int p = 0; p < width * height; ++p) FUZZ_CHECK(image.RasterBits[p] < colours);
    }
    DGifCloseFile(gif, &error);
}

}  // namespace gif_encode_fuzz
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const int width = in.Range(1, 48);
    const int height = in.Range(1, 48);
    const int frames = in.Range(1, 4);
    const int threshold = in.Range(-2, 257);
    const bool bottomUp = in.Bool();
    const uint16_t loops = in.U16();

    neet::CGifEncoder encoder;
    encoder.SetAlphaThreshold(threshold);
    encoder.SetLoopCount(loops);
    FUZZ_CHECK(encoder.Begin(width, height));
    const size_t bytes = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> pixels(bytes);
    for (int f = 0; f < frames; ++f) {
        const int depth = in.Range(-1, 18);
        const int delay = in.I32();
        // Pixels from the input, repeated when it runs dry, so pictures with few colours come up.
        const size_t take = std::min(in.Remaining(), bytes);
        const uint8_t* source = in.Take(take);
        for (size_t i = 0; i < bytes; ++i) pixels[i] = take ? source[i % take] : uint8_t(i * 37);
        FUZZ_CHECK(encoder.Frame(pixels.data(), delay, depth, bottomUp ? -width * 4 : width * 4));
        const neet::TGifQuantizedFrame& q = encoder.LastFrame();
        FUZZ_CHECK(q.depth >= 1 && q.depth <= 16 && q.count < 256);
        FUZZ_CHECK(q.redBits + q.greenBits + q.blueBits == q.depth);
    }
    neet::TGifOutput out = encoder.End();
    FUZZ_CHECK(out.data != nullptr && out.size > 33 && out.data[out.size - 1] == 0x3B);
#if BRELVANE_HAVE_GIFLIB
    gif_encode_fuzz::CheckWithGiflib(out.data, out.size, width, height, frames);
#endif
    neet::FreeGifOutput(&out);
    return 0;
}
