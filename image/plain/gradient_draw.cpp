#include "image/plain/gradient_draw.h"

#include <cstdlib>

#include "image/plain/pixel_access.h"

namespace neet {

namespace {

// Per-channel sum of differences at or below which a pixel's corner colour stands for it.
constexpr int kFlatThreshold = 16;

// Both depths: four channels of Bits bits each, alpha highest.
template <class Pixel, int Bits>
struct TChannels {
    static int64_t Get(Pixel c, int k) {
        return int64_t((c >> (Bits * k)) & ((Pixel(1) << Bits) - 1));
    }
    static Pixel Make(int64_t a, int64_t r, int64_t g, int64_t b) {
        return Pixel(a) << (3 * Bits) | Pixel(r) << (2 * Bits) | Pixel(g) << Bits | Pixel(b);
    }
};

template <class Pixel, int Bits>
Pixel LookupAA(const TGradientParam& r, const TGradientGeometry& g, const std::vector<Pixel>& table,
               int x, int y) {
    using C = TChannels<Pixel, Bits>;
    auto entry = [&](double px, double py) {
        return table[size_t(LookupGradientIndexF(r, g, px, py))];
    };
    const double fx = x, fy = y;
    const Pixel e00 = entry(fx, fy), e10 = entry(fx + 1, fy);
    const Pixel e01 = entry(fx, fy + 1), e11 = entry(fx + 1, fy + 1);
    if (e00 == e10 && e00 == e01 && e00 == e11) return e00;
    bool flat = true;
    for (int k = 0; k < 4 && flat; ++k) {
        const int64_t c = C::Get(e00, k);
        flat = std::abs(C::Get(e10, k) - c) + std::abs(C::Get(e01, k) - c) +
                   std::abs(C::Get(e11, k) - c) <=
               kFlatThreshold;
    }
    if (flat) return e00;
    int64_t w = 0, sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const Pixel e = entry(fx + 0.1 * j, fy + 0.1 * i);
            const int64_t a = C::Get(e, 3);
            w += a;
            sb += C::Get(e, 0) * a;
            sg += C::Get(e, 1) * a;
            sr += C::Get(e, 2) * a;
        }
    if (w == 0) return 0;
    return C::Make(w / 100, sr / w, sg / w, sb / w);
}

}  // namespace

uint32_t LookupGradientColorAA(const TGradientParam& r, const TGradientGeometry& g,
                               const std::vector<uint32_t>& table, int x, int y) {
    return LookupAA<uint32_t, 8>(r, g, table, x, y);
}

uint64_t LookupGradientColorAA64(const TGradientParam& r, const TGradientGeometry& g,
                                 const std::vector<uint64_t>& table, int x, int y) {
    return LookupAA<uint64_t, 16>(r, g, table, x, y);
}

bool DrawGradientTable32(CImage32& image, const CImageTile<CImage8, 128>* mask, const TRect& rect,
                         int offsetX, int offsetY, const TGradientParam& request,
                         const std::vector<uint32_t>& table) {
    TGradientGeometry g;
    if (!MakeGradientGeometry(g, request)) return false;
    const std::vector<uint32_t> clear(table.size() == 65536 ? 0 : 65536, 0u);
    const std::vector<uint32_t>& t = table.size() == 65536 ? table : clear;
    const TRect a = TRect::Intersect(rect, TRect(image.Width(), image.Height()));
    for (int y = a.y; y < a.Bottom(); ++y)
        for (int x = a.x; x < a.Right(); ++x) {
            if (mask && mask->GetPixel(x, y) == 0) continue;
            const int px = x + offsetX, py = y + offsetY;
            const uint32_t colour = request.antiAlias
                                        ? LookupGradientColorAA(request, g, t, px, py)
                                        : t[size_t(LookupGradientIndex(request, g, px, py))];
            PaintPixel(image, x, y, colour, 255);
        }
    return true;
}

}  // namespace neet
