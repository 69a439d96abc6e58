// Small raster primitives with numbers from the input (NaN, infinities, huge values, negative and
// empty sizes included): the rotator, plain-image circles, halftone screens and dithering, tiled
// mirrors, one-pixel lines and the tiled images' point samplers. What must hold: the parallel
// rotator gives the serial pixels; a refused draw writes nothing; mirroring twice restores the
// image and once moves each pixel to its mirror place; an anti-aliased line gives the same pixels
// from either end; samplers answer in range and give a uniform area back exactly.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"
#include "image/plain/rotator.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/halftone.h"
#include "image/raster/line.h"
#include "image/tiles/mirror.h"
#include "image/tiles/tile_image.h"

namespace raster_misc_fuzz {

using namespace neet;

// A leading byte of 0 to 10 picks a special value, up to 127 a quarter step and above that a
// fraction of the range. The result can therefore lie far outside lo and hi, or be no number at
// all.
double Number(TFuzzInput& in, double lo, double hi) {
    const uint8_t kind = in.Byte();
    const double inf = std::numeric_limits<double>::infinity();
    switch (kind) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return inf;
        case 2:
            return -inf;
        case 3:
            return 1e300;
        case 4:
            return -1e300;
        case 5:
            // A double holds whole numbers of this size exactly, so the draws fall on both sides
            // of the largest int, and in the next case of the smallest.
            return 2147483647.0 + in.Range(-2, 2);
        case 6:
            return -2147483648.0 + in.Range(-2, 2);
        case 7:
            // The five values run from 32765.5 to 32769.5 and so straddle 32768, the first whole
            // number a signed 16.16 int cannot hold.
            return 32767.5 + in.Range(-2, 2);
        case 8:
            return 4.9e-324;
        case 9:
            return in.Double();
        case 10:
            return 1e6 * in.Range(-100, 100);
        default:
            break;
    }
    // For lo = -7 and hi = 7 there are 56 steps, so a draw of 1 gives -6.75 and 56 gives 7.
    if (kind < 128) return lo + in.Range(0, int((hi - lo) * 4)) * 0.25;
    return lo + (hi - lo) * (in.U16() / 65535.0);
}

// An int: mostly small, sometimes anywhere.
int Int(TFuzzInput& in, int lo, int hi) {
    // One draw in eight may be any int, so sums such as position plus width can pass the int range
    // in the code under test.
    return in.Range(0, 7) == 0 ? in.I32() : in.Range(lo, hi);
}

// One generator serves all the fills and colours in this namespace, so the order of calls to Next
// decides the pixels. The entry point seeds it anew for each input, which keeps a run repeatable.
// The state must never be zero, as the shifts would then return zero for ever.
uint64_t gState = 1;
uint64_t Next() {
    gState ^= gState << 13;
    gState ^= gState >> 7;
    gState ^= gState << 17;
    return gState;
}

// Copies the whole buffer, including whatever a row holds beyond its pixels, so a stray write
// there is noticed too. An image without a buffer gives an empty vector.
std::vector<uint8_t> Bytes(const CImageBase& img) {
    const uint8_t* p = img.Pixels();
    const size_t n = size_t(img.BytesPerRow()) * size_t(img.Height());
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

// Reads through GetPixel, so a tile kept as a fill and one with written pixels compare equal when
// they show the same colours.
template <class Tile>
std::vector<typename Tile::Pixel> Snapshot(const Tile& img) {
    std::vector<typename Tile::Pixel> out;
    out.reserve(size_t(img.width) * size_t(img.height));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(img.GetPixel(x, y));
    return out;
}

// One-bit pixels are held in a wider type, so the value is cut to 0 or 1. Otherwise a pixel read
// back could differ from the value that was asked for.
template <class Tile>
typename Tile::Pixel RandomPixel() {
    using P = typename Tile::Pixel;
    if constexpr (Tile::kBitsPerPixel == 1) return P(Next() & 1);
    return P(Next());
}

template <class Tile>
void FillTiles(Tile& img, TFuzzInput& in) {
    // Kind 0 leaves the image as constructed, 1 clears it to one colour, 2 lays flat rectangles
    // and 3 writes each pixel separately.
    const int kind = in.Range(0, 3);
    if (kind == 0) return;
    if (kind == 1) {
        img.Clear(RandomPixel<Tile>());
        return;
    }
    if (kind == 2) {
        // Flat rectangles: whole tiles of one fill beside written ones.
        const int n = in.Range(1, 4);
        for (int i = 0; i < n; ++i) {
            // Rectangles may start outside the image, reach past it or be empty, so the fill has
            // to clip them.
            const int x = in.Range(-10, 300), y = in.Range(-10, 300);
            const int w = in.Range(0, 300), h = in.Range(0, 300);
            img.FillRect(x, y, w, h, RandomPixel<Tile>());
        }
        return;
    }
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.SetPixel(x, y, RandomPixel<Tile>());
}

// --- Rotator ---------------------------------------------------------------------------------

void RunRotator(TFuzzInput& in) {
    // Both images have at least one pixel here. Noise in source and destination makes a misplaced
    // or unwanted write stand out.
    CImage32 src(in.Range(1, 80), in.Range(1, 80));
    CImage32 dst(in.Range(1, 120), in.Range(1, 120));
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) *src.PixelPtr(x, y) = uint32_t(Next());
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) *dst.PixelPtr(x, y) = uint32_t(Next());
    const double angle = Number(in, -7, 7);
    const double scale = Number(in, -4, 4);
    const bool bilinear = in.Bool();
    double factors[2];
    // Half the draws are exactly 1 or -1, the others come from Number. Both factors are read even
    // when the pointer below is null, so later values do not depend on that choice.
    factors[0] = in.Bool() ? (in.Bool() ? 1.0 : -1.0) : Number(in, -2, 2);
    factors[1] = in.Bool() ? (in.Bool() ? 1.0 : -1.0) : Number(in, -2, 2);
    const double* f = in.Bool() ? factors : nullptr;
    const int ox = Int(in, -100, 200), oy = Int(in, -100, 200);
    const bool whole = in.Bool();
    const int rx = Int(in, -50, 150), ry = Int(in, -50, 150);
    const int rw = Int(in, -150, 150), rh = Int(in, -150, 150);

    // Both targets begin as copies of dst. The serial draw runs first, while threading is still
    // off from the entry point, and threading is turned on only for the parallel call.
    CImage32 serial(dst), parallel(dst);
    const std::vector<uint8_t> before = Bytes(dst);
    if (whole) {
        CImageRotator::Draw(serial, src, angle, scale, bilinear, f, ox, oy);
        SetMultiThreaded(true);
        CImageRotator::DrawParallel(parallel, src, angle, scale, bilinear, f, ox, oy);
    } else {
        CImageRotator::DrawRect(serial, src, angle, scale, bilinear, f, rx, ry, rw, rh, ox, oy);
        SetMultiThreaded(true);
        CImageRotator::DrawRectParallel(parallel, src, angle, scale, bilinear, f, rx, ry, rw, rh,
                                        ox, oy);
    }
    SetMultiThreaded(false);
    FUZZ_CHECK(Bytes(serial) == Bytes(parallel));
    // Factors count only when they were passed. A non-finite number or a zero scale must leave the
    // image untouched; testing the serial image is enough, since the parallel one has just been
    // found equal.
    bool finite = std::isfinite(angle) && std::isfinite(scale);
    if (f) finite = finite && std::isfinite(f[0]) && std::isfinite(f[1]);
    if (!finite || scale == 0.0) FUZZ_CHECK(Bytes(serial) == before);
}

// --- Circles ---------------------------------------------------------------------------------

template <class Style>
void ReadStyle(TFuzzInput& in, Style& style) {
    // The casts take the type of each field, so one template reads styles of different depths and
    // the 16-bit input is cut to fit.
    style.colour = decltype(style.colour)(in.U16());
    style.opacity = decltype(style.opacity)(in.U16());
    style.antiAlias = in.Bool();
    style.maxMode = in.Bool();
    // Large factors cost factor^2 samples per rim pixel, so they come with small circles only.
    style.supersample = in.Range(0, 15) == 0 ? in.Range(200, 300) : in.Range(-1, 12);
    // Steps below 1 are included because the fill has to refuse them.
    style.stepX = in.Range(-1, 5);
    style.stepY = in.Range(-1, 5);
}

template <class Image, class Style, class Fill>
void CircleCase(TFuzzInput& in, Fill fill) {
    // Either side may be 0, and the image then may have no pixels to fill.
    Image img(in.Range(0, 90), in.Range(0, 90));
    if (img.Pixels()) {
        const size_t n = size_t(img.BytesPerRow()) * size_t(img.Height());
        for (size_t i = 0; i < n; ++i) img.Pixels()[i] = uint8_t(Next());
    }
    Style style;
    ReadStyle(in, style);
    TCircle c;
    c.x = Number(in, -20, 110);
    c.y = Number(in, -20, 110);
    // The radius is kept to 6 once the factor is above 64, which bounds the work per circle.
    const double rmax = style.supersample > 64 ? 6 : 70;
    c.r = Number(in, -2, rmax);
    // Number can return huge values whatever the range, so the radius is limited again here. With
    // a factor of 250, infinity and -1e300 both become 6, while NaN fails the comparison and stays
    // as it is.
    if (style.supersample > 64 && std::fabs(c.r) > rmax) c.r = rmax;
    const std::vector<uint8_t> before = Bytes(img);
    const bool ok = fill(style, img, c);
    if (!ok) FUZZ_CHECK(Bytes(img) == before);
    // Writing the radius test as a negation catches NaN along with zero and negative values. Of
    // the large factors 200 to 300, those up to 256 are allowed and the rest must be refused. A
    // fill may refuse for other reasons too, so only this direction is checked.
    const bool bad = !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.r) ||
                     !(c.r > 0) || style.supersample < 1 || style.supersample > 256 ||
                     style.stepX < 1 || style.stepY < 1;
    if (bad) FUZZ_CHECK(!ok);
}

// The lambdas let the argument types choose the overload, since the name of an overloaded function
// alone could not be deduced. The one-bit image goes through FillCircle and uses the 8-bit style.
void RunCircle(TFuzzInput& in) {
    switch (in.Range(0, 2)) {
        case 0:
            CircleCase<CImage16, TDabStyle16>(
                in, [](const TDabStyle16& s, CImage16& i, const TCircle& c) {
                    return FillCircleAA(s, i, c);
                });
            break;
        case 1:
            CircleCase<CImage8, TDabStyle8>(in,
                                            [](const TDabStyle8& s, CImage8& i, const TCircle& c) {
                                                return FillCircleAA(s, i, c);
                                            });
            break;
        default:
            CircleCase<CImage1, TDabStyle8>(in,
                                            [](const TDabStyle8& s, CImage1& i, const TCircle& c) {
                                                return FillCircle(s, i, c);
                                            });
            break;
    }
}

// --- Halftone --------------------------------------------------------------------------------

void RunHalftone(TFuzzInput& in) {
    CHalftoneScreen screen;
    // A second build runs on a screen that may already be in use, which is how a failed build can
    // be seen to keep the earlier type and cell.
    const int builds = in.Range(1, 2);
    for (int b = 0; b < builds; ++b) {
        const int type = in.Range(-1, 4);
        const double lines = Number(in, -5, 200);
        const int dpi = in.Range(0, 3) == 0 ? in.I32() : in.Range(-5, 1600);
        const int oldType = screen.Type(), oldW = screen.CellWidth(), oldH = screen.CellHeight();
        const bool oldBuilt = screen.IsBuilt();
        const bool ok = screen.Build(type, lines, dpi);
        if (!ok) {
            FUZZ_CHECK(screen.Type() == oldType && screen.CellWidth() == oldW &&
                       screen.CellHeight() == oldH && screen.IsBuilt() == oldBuilt);
        } else {
            // Success proves that the arguments were good. Good arguments may still be refused,
            // for instance when the cell would not fit the limits below.
            FUZZ_CHECK(type >= kHalftoneCircle && type <= kHalftoneYLine);
            FUZZ_CHECK(std::isfinite(lines) && lines > 0 && dpi >= 1);
            FUZZ_CHECK(screen.Type() == type && screen.IsBuilt());
        }
        // Checked after failed builds as well, because a screen kept from an earlier build has to
        // meet the same limits.
        if (screen.IsBuilt()) {
            FUZZ_CHECK(screen.CellWidth() >= 2 && screen.CellWidth() <= CHalftoneScreen::kMaxCell);
            FUZZ_CHECK(screen.CellHeight() >= 1 &&
                       screen.CellHeight() <= CHalftoneScreen::kMaxCell);
        }
    }
    if (in.Bool()) screen.Clear();
    // The checks that follow also run on a cleared or never built screen. Levels outside 0 to 255
    // must give no pattern, yet Lower, Upper and Fraction still have to answer within their
    // bounds.
    const int level = in.Range(-3, 260);
    FUZZ_CHECK((screen.Pattern(level) != nullptr) ==
               (screen.IsBuilt() && level >= 0 && level <= 255));
    const int lower = screen.Lower(level), upper = screen.Upper(level);
    const int fraction = screen.Fraction(level);
    FUZZ_CHECK(lower >= 0 && lower <= 255 && upper >= 0 && upper <= 255);
    FUZZ_CHECK(fraction >= -1 && fraction <= 64);
    const int tests = in.Range(1, 16);
    for (int i = 0; i < tests; ++i) {
        const int x = Int(in, -300, 300), y = Int(in, -300, 300);
        const int v = in.Range(0, 5) == 0 ? in.I32() : in.Range(-2, 258);
        const int t = screen.Test(x, y, v);
        // The ends hold at any position and on any screen, built or not: 0 and below never set a
        // pixel, 255 and above always do. Values between them are tried but not judged.
        if (v <= 0) FUZZ_CHECK(t == 0);
        if (v >= 255) FUZZ_CHECK(t != 0);
    }

    CDitherSettings dither;
    dither.lines = in.Range(0, 3) == 0 ? in.I32() : in.Range(-5, 200);
    dither.dpi = in.Range(0, 3) == 0 ? in.I32() : in.Range(-5, 1600);
    // Modes outside the known range are passed in, and a valid mode must be set afterwards.
    dither.SetMode(in.Range(-2, 6));
    FUZZ_CHECK(dither.mode >= kDitherScreen && dither.mode <= kDitherColumnRamp);
    // Fields changed behind SetMode's back, as a damaged settings file could leave them.
    if (in.Bool()) dither.cellSize = in.Range(0, 3) == 0 ? in.I32() : in.Range(-2, 9);
    // The matrix is resized without regard to the cell size, and the mode below may be unknown, so
    // the fields need not agree with each other when Test uses them. Its answer is not checked.
    if (in.Bool()) dither.matrix.resize(size_t(in.Range(0, 81)), in.I32());
    if (in.Bool()) dither.mode = in.Range(-3, 8);
    for (int i = 0; i < tests; ++i) {
        const int x = Int(in, -300, 300), y = Int(in, -300, 300);
        const int v = in.Range(0, 5) == 0 ? in.I32() : in.Range(-2, 258);
        dither.Test(x, y, v);
    }
}

// --- Mirror ----------------------------------------------------------------------------------

template <class Tile>
void RunMirror(TFuzzInput& in) {
    Tile img(in.Range(0, 300), in.Range(0, 300));
    FillTiles(img, in);
    const TRect rect(Int(in, -50, 300), Int(in, -50, 300), Int(in, -50, 350), Int(in, -50, 350));
    const bool horizontal = in.Bool();
    const auto before = Snapshot(img);
    const bool ok = horizontal ? MirrorHorizontal(img, rect) : MirrorVertical(img, rect);
    // The rectangle clipped to the image, in 64 bits so that far rectangles clip right.
    const int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(rect.x) + rect.w, img.width);
    const int64_t y1 = std::min<int64_t>(int64_t(rect.y) + rect.h, img.height);
    // The call must report success exactly when the clipped rectangle has pixels. Zero and
    // negative sizes leave nothing and must give false.
    const bool meets = x0 < x1 && y0 < y1;
    FUZZ_CHECK(ok == meets);
    const auto once = Snapshot(img);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // A pixel outside the rectangle must keep its own value. Inside, columns 10 to 19 have
            // x0 = 10 and x1 = 20, so x = 10 takes its value from 19 and x = 14 from 15. With an
            // odd width the middle column maps to itself.
            int64_t sx = x, sy = y;
            if (meets && x >= x0 && x < x1 && y >= y0 && y < y1) {
                if (horizontal)
                    sx = x0 + x1 - 1 - x;
                else
                    sy = y0 + y1 - 1 - y;
            }
            FUZZ_CHECK(once[size_t(y) * img.width + x] == before[size_t(sy) * img.width + sx]);
        }
    // The result is ignored here: where the rectangle misses the image both calls return false,
    // and the comparison below holds all the same.
    if (horizontal)
        MirrorHorizontal(img, rect);
    else
        MirrorVertical(img, rect);
    FUZZ_CHECK(Snapshot(img) == before);
}

// --- Lines -----------------------------------------------------------------------------------

template <class Tile, class Value>
void LineAACase(TFuzzInput& in, Value value) {
    Tile a(in.Range(0, 200), in.Range(0, 200));
    FillTiles(a, in);
    Tile b;
    // Two equal images are needed, one for each direction of the line.
    FUZZ_CHECK(b.CopyFrom(a));
    const double x0 = Number(in, -40, 240), y0 = Number(in, -40, 240);
    const double x1 = Number(in, -40, 240), y1 = Number(in, -40, 240);
    const int o0 = in.Range(-20, 280), o1 = in.Range(-20, 280);
    const auto before = Snapshot(a);
    const bool ok = DrawLineAA(a, x0, y0, o0, x1, y1, o1, value);
    // Each end keeps its own opacity argument when the ends are swapped, so both calls describe
    // the same line. They must agree in result and in pixels, also when both refuse.
    const bool back = DrawLineAA(b, x1, y1, o1, x0, y0, o0, value);
    FUZZ_CHECK(ok == back);
    const bool finite =
        std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    // Only these cases are sure to be refused; any other refusal must still leave the image
    // unchanged.
    if (!finite || a.width == 0 || a.height == 0) FUZZ_CHECK(!ok);
    if (!ok) FUZZ_CHECK(Snapshot(a) == before);
    FUZZ_CHECK(Snapshot(a) == Snapshot(b));
}

void RunLine(TFuzzInput& in) {
    switch (in.Range(0, 3)) {
        case 0: {
            CImageTile1 img(in.Range(0, 200), in.Range(0, 200));
            FillTiles(img, in);
            const double x0 = Number(in, -40, 240), y0 = Number(in, -40, 240);
            const double x1 = Number(in, -40, 240), y1 = Number(in, -40, 240);
            const int value = in.Byte(), flags = in.Byte();
            const auto before = Snapshot(img);
            const bool ok = DrawLine(img, x0, y0, x1, y1, value, flags);
            // Without the 0x80 flag the call may report success but must not write a pixel, so
            // both cases share one check.
            if (!ok || !(flags & 0x80)) FUZZ_CHECK(Snapshot(img) == before);
            if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
                !std::isfinite(y1))
                FUZZ_CHECK(!ok);
            break;
        }
        case 1:
            LineAACase<CImageTile32>(in, uint32_t(Next()));
            break;
        case 2:
            LineAACase<CImageTile8>(in, uint8_t(Next()));
            break;
        default: {
            CImage32 img;
            const int w = in.Range(0, 120), h = in.Range(0, 120);
            // Resize is called only for a real size. Otherwise the image stays as constructed, and
            // the draw has to cope with that.
            if (w > 0 && h > 0) img.Resize(w, h);
            if (img.Pixels())
                for (int y = 0; y < img.Height(); ++y)
                    for (int x = 0; x < img.Width(); ++x) *img.PixelPtr(x, y) = uint32_t(Next());
            const double x0 = Number(in, -40, 160), y0 = Number(in, -40, 160);
            const double x1 = Number(in, -40, 160), y1 = Number(in, -40, 160);
            const int opacity = in.Range(-10, 300);
            const std::vector<uint8_t> before = Bytes(img);
            const bool ok = DrawLineClipped32(img, x0, y0, x1, y1, uint32_t(Next()), opacity);
            if (!ok) FUZZ_CHECK(Bytes(img) == before);
            // An opacity of 0 or less must be refused, while values above 255 carry no such
            // demand.
            if (opacity <= 0 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
                !std::isfinite(y1))
                FUZZ_CHECK(!ok);
            break;
        }
    }
}

// --- Samplers --------------------------------------------------------------------------------

// A 16.16 position: near the image mostly, anywhere sometimes.
int Position(TFuzzInput& in, int size) {
    // One draw in eight is any int and one in eight an end of the int range. The others reach
    // three pixels beyond each side of the image.
    switch (in.Range(0, 7)) {
        case 0:
            return in.I32();
        case 1:
            return in.Bool() ? INT_MIN : INT_MAX;
        default:
            return in.Range(-(3 << 16), (size + 3) << 16);
    }
}

template <class Tile>
void RunSamplers(TFuzzInput& in) {
    using P = typename Tile::Pixel;
    // Sizes below 4 leave no room for the four taps a side of the bicubic sampler, and 127 and 129
    // lie on either side of 128.
    const int sizes[] = {0, 1, 2, 3, 127, 129};
    const int w = in.Bool() ? sizes[in.Range(0, 5)] : in.Range(0, 140);
    const int h = in.Bool() ? sizes[in.Range(0, 5)] : in.Range(0, 140);
    Tile img(w, h);
    const bool uniform = in.Bool();
    P value = RandomPixel<Tile>();
    // Colours are weighted by alpha, so a clear uniform area has no colour to give back.
    if constexpr (Tile::kBitsPerPixel == 32) value |= 0x01000000u;
    if constexpr (Tile::kBitsPerPixel == 64) value |= uint64_t(1) << 48;
    if (uniform) {
        // Written pixels, fills, or both: the samplers must not tell them apart.
        img.Clear(value);
        if (in.Bool() && img.width > 0 && img.height > 0) img.GetTile(0, 0);
        if (in.Bool()) img.FillRect(0, 0, img.width, img.height / 2, value);
    } else {
        FillTiles(img, in);
    }
    const int probes = in.Range(1, 12);
    for (int i = 0; i < probes; ++i) {
        const int x = Position(in, w), y = Position(in, h);
        // The right shift rounds down, so a position of -1 gives pixel -1 and counts as outside. A
        // division by 65536 would give 0 and put it inside.
        const int ix = x >> 16, iy = y >> 16;
        const bool inside = ix >= 0 && ix < w && iy >= 0 && iy < h;
        // Starting from 1 shows that a miss really writes zero. The bilinear check below uses the
        // same trick.
        P out = P(1);
        const bool near = img.SampleNearest(x, y, out);
        FUZZ_CHECK(near == inside);
        FUZZ_CHECK(near ? out == img.GetPixel(ix, iy) : out == 0);
        // Wrapping brings each position back into the image, so a uniform image must always return
        // its value. An empty one has nothing to wrap to and gives 0.
        const P wrapped = img.SampleWrap(x, y);
        if (w == 0 || h == 0) FUZZ_CHECK(wrapped == 0);
        if (uniform && w > 0 && h > 0) FUZZ_CHECK(wrapped == value);
        if constexpr (Tile::kBitsPerPixel == 1) {
            FUZZ_CHECK(wrapped <= 1);
        } else {
            P bl = P(1);
            const bool ok = img.SampleBilinear(x, y, bl);
            // The sampler reads pixels ix and ix + 1 and succeeds when at least one of them can be
            // inside. For a width of 3 that means ix from -1 to 2.
            if (w > 0 && h > 0) FUZZ_CHECK(ok == (ix >= -1 && ix < w && iy >= -1 && iy < h));
            if (!ok) FUZZ_CHECK(bl == 0);
            // At the border one tap falls outside and may change the result, so the exact value is
            // asked for only when all four taps are inside.
            const bool tapsInside = ix >= 0 && ix + 1 < w && iy >= 0 && iy + 1 < h;
            if (uniform && tapsInside) FUZZ_CHECK(ok && bl == value);
            P blw = P(1);
            const P ret = img.SampleBilinearWrap(x, y, blw);
            FUZZ_CHECK(ret == blw);
            if (w == 0 || h == 0) FUZZ_CHECK(ret == 0);
            if (uniform && w > 0 && h > 0) FUZZ_CHECK(ret == value);
            const bool wrap = in.Bool();
            P bc = P(1);
            FUZZ_CHECK(img.SampleBicubic(x, y, bc, wrap));
            // The bicubic sampler reads from ix - 1 to ix + 2 and must succeed at any position,
            // but the exact value is checked only with all sixteen taps inside, wrapped or not.
            const bool cubicInside = ix - 1 >= 0 && ix + 2 < w && iy - 1 >= 0 && iy + 2 < h;
            if (uniform && cubicInside) FUZZ_CHECK(bc == value);

            // A row equals its single samples; positions past the int range fail.
            const int n = in.Range(0, 6);
            // Half the steps are up to three pixels long, the others up to four times the int
            // range, which carries the later samples past what an int position can hold.
            const int64_t dx = in.Bool() ? in.Range(-(3 << 16), 3 << 16) : int64_t(in.I32()) * 4;
            const int64_t dy = in.Bool() ? in.Range(-(3 << 16), 3 << 16) : int64_t(in.I32()) * 4;
            P row[6];
            img.SampleBilinearRow(x, y, dx, dy, n, row);
            for (int k = 0; k < n; ++k) {
                // Worked out in 64 bits, where five of the longest steps still fit. A position
                // outside the int range must not be cut to an int, as it could then land in the
                // image; the row has to hold 0 there.
                const int64_t px = x + dx * k, py = y + dy * k;
                P single = P(0);
                if (px >= INT_MIN && px <= INT_MAX && py >= INT_MIN && py <= INT_MAX) {
                    // A failed single sample counts as 0, and the row must say the same.
                    if (!img.SampleBilinear(int(px), int(py), single)) single = 0;
                }
                FUZZ_CHECK(row[k] == single);
            }
        }
    }
}

}  // namespace raster_misc_fuzz

// Values 14 and 15 have no case of their own and run the rotator as 0 does, which gives it three
// of the sixteen choices. Threading is off while the target runs, apart from the rotator's
// parallel call, and on again at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace raster_misc_fuzz;
    TFuzzInput in(data, size);
    SetMultiThreaded(false);
    // Shifting before setting the low bit keeps all 32 input bits and still makes the seed
    // nonzero.
    gState = (uint64_t(in.U32()) << 1) | 1;
    switch (in.Range(0, 15)) {
        case 0:
            RunRotator(in);
            break;
        case 1:
            RunCircle(in);
            break;
        case 2:
            RunHalftone(in);
            break;
        case 3:
            RunMirror<CImageTile1>(in);
            break;
        case 4:
            RunMirror<CImageTile8>(in);
            break;
        case 5:
            RunMirror<CImageTile16>(in);
            break;
        case 6:
            RunMirror<CImageTile32>(in);
            break;
        case 7:
            RunMirror<CImageTile64>(in);
            break;
        case 8:
            RunLine(in);
            break;
        case 9:
            RunSamplers<CImageTile1>(in);
            break;
        case 10:
            RunSamplers<CImageTile8>(in);
            break;
        case 11:
            RunSamplers<CImageTile16>(in);
            break;
        case 12:
            RunSamplers<CImageTile32>(in);
            break;
        case 13:
            RunSamplers<CImageTile64>(in);
            break;
        default:
            RunRotator(in);
            break;
    }
    SetMultiThreaded(true);
    return 0;
}
