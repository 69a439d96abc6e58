// Whole-image turns and rotated drawing of tiled images of every depth: a small image is painted
// from the input, then turned by a series of codes (unknown ones too, some with a block
// allocation made to fail) and compared pixel for pixel with the same turns of a plain copy, and
// drawn rotated with sizes, angles, scales, centres and rectangles straight from the input
// (NaN, infinities and extremes included): a refused draw must leave the destination alone. A
// cell without a block and with fill 0 moves as the cleared value, not as its zeros.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/rotate_scale.h"
#include "image/tiles/tile_image.h"

namespace tile_turn_fuzz {

using namespace neet;

template <class T>
using Tile = CImageTile<T, 128>;

template <class T>
typename Tile<T>::Pixel Word(TFuzzInput& in) {
    const uint64_t v = in.U64();
    if constexpr (Tile<T>::kBitsPerPixel == 1) {
        return typename Tile<T>::Pixel(v & 1);
    } else {
        return typename Tile<T>::Pixel(v);
    }
}

template <class T>
std::vector<typename Tile<T>::Pixel> Snapshot(const Tile<T>& image) {
    std::vector<typename Tile<T>::Pixel> out;
    out.reserve(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

template <class T>
void Paint(TFuzzInput& in, Tile<T>& image) {
    const int ops = in.Range(0, 12);
    for (int i = 0; i < ops && image.width > 0 && image.height > 0; ++i) {
        switch (in.Range(0, 2)) {
            case 0:
                image.SetPixel(in.Range(0, image.width - 1), in.Range(0, image.height - 1),
                               Word<T>(in));
                break;
            case 1:
                image.SetTileValue(in.Range(0, image.columns - 1), in.Range(0, image.rows - 1),
                                   Word<T>(in));
                break;
            default: {
                const int x = in.Range(0, image.width - 1), y = in.Range(0, image.height - 1);
                image.FillRect(x, y, in.Range(1, 200), in.Range(1, 200), Word<T>(in));
                break;
            }
        }
    }
}

template <class T>
void Run(TFuzzInput& in) {
    using Pixel = typename Tile<T>::Pixel;
    Tile<T> image;
    image.defaultFill = in.Bool() ? Word<T>(in) : Pixel(0);
    int w = in.Range(0, 300), h = in.Range(0, 300);
    FUZZ_CHECK(image.Resize(w, h));
    image.ClearToDefault();
    Paint<T>(in, image);
    std::vector<Pixel> plain = Snapshot(image);

    const int turns = in.Range(0, 6);
    for (int t = 0; t < turns; ++t) {
        const int code = in.Range(-1, 5);
        const int failAt = in.Range(0, 3) == 0 ? in.Range(0, 4) : -1;
        // Cells without a block and with fill 0 hold nothing to move: their place in the result
        // takes the cleared value, the default fill unless the grid changes.
        std::vector<uint8_t> empty(plain.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                empty[size_t(y) * size_t(w) + size_t(x)] =
                    !image.IsTileAllocated(x / 128, y / 128) &&
                    image.GetTileFill(x / 128, y / 128) == 0;
        SimulateTurnAllocationFailure(failAt);
        const bool ok = TurnTiled(image, code, nullptr);
        SimulateTurnAllocationFailure(-1);
        if (ok) {
            FUZZ_CHECK(code >= 0 && code <= 4);
            const bool quarter = code == kTurnClockwise || code == kTurnCounterClockwise;
            const int ow = quarter ? h : w, oh = quarter ? w : h;
            const Pixel cleared = (ow == w && oh == h) ? image.defaultFill : Pixel(0);
            std::vector<Pixel> turned(plain.size());
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    int nx = x, ny = y;
                    if (code == kTurnClockwise) nx = h - 1 - y, ny = x;
                    if (code == kTurnCounterClockwise) nx = y, ny = w - 1 - x;
                    if (code == kTurnFlipHorizontal || code == kTurnHalf) nx = w - 1 - x;
                    if (code == kTurnFlipVertical || code == kTurnHalf) ny = h - 1 - y;
                    const size_t from = size_t(y) * size_t(w) + size_t(x);
                    turned[size_t(ny) * size_t(ow) + size_t(nx)] =
                        empty[from] ? cleared : plain[from];
                }
            }
            plain.swap(turned);
            w = ow, h = oh;
        }
        FUZZ_CHECK(image.width == w && image.height == h);
        FUZZ_CHECK(Snapshot(image) == plain);
    }

    // Rotated drawing from settings straight off the input.
    Tile<T> destination;
    FUZZ_CHECK(destination.Resize(in.Range(0, 260), in.Range(0, 260)));
    Paint<T>(in, destination);
    const std::vector<Pixel> before = Snapshot(destination);
    const double angle = in.Double(), scale = in.Double();
    const double aspect[2] = {in.Double(), in.Double()};
    const bool withAspect = in.Bool();
    const int mode = in.Range(-1, 3);
    const int x = in.I32(), y = in.I32(), rw = in.I32(), rh = in.I32();
    const double cx = in.Double(), cy = in.Double(), ox = in.Double(), oy = in.Double();
    const bool drawn = RotateScaleTile(destination, image, angle, scale, mode,
                                       withAspect ? aspect : nullptr, x, y, rw, rh, cx, cy, ox, oy);
    if (!drawn) FUZZ_CHECK(Snapshot(destination) == before);
}

}  // namespace tile_turn_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tile_turn_fuzz;
    TFuzzInput in(data, size);
    switch (in.Range(0, 4)) {
        case 0:
            Run<CImage1>(in);
            break;
        case 1:
            Run<CImage8>(in);
            break;
        case 2:
            Run<CImage16>(in);
            break;
        case 3:
            Run<CImage32>(in);
            break;
        default:
            Run<CImage64>(in);
            break;
    }
    return 0;
}
