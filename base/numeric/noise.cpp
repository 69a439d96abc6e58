#include "base/numeric/noise.h"

#include <cmath>

namespace neet {

namespace {

constexpr int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

struct DoubledTable {
    int p[512];
    DoubledTable() {
        for (int i = 0; i < 512; ++i) p[i] = kPermutation[i & 255];
    }
};

double Fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double Lerp(double a, double b, double t) {
    return a + t * (b - a);
}

double Grad(int hash, double x, double y, double z) {
    switch (hash & 15) {
        case 0:
        case 12:
            return x + y;
        case 1:
        case 14:
            return y - x;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x + z;
        case 5:
            return z - x;
        case 6:
            return x - z;
        case 7:
            return -x - z;
        case 8:
            return y + z;
        case 9:
        case 13:
            return z - y;
        case 10:
            return y - z;
        default:
            return -y - z;  // 11 and 15
    }
}

// Tiles v into [0, repeat). For v >= 0 this is v - repeat * (trunc(v) / repeat) with integer
// division; flooring keeps negative coordinates on the same lattice instead of mirroring them.
double Wrap(double v, int repeat) {
    const double r = static_cast<double>(repeat);
    const double w = v - r * std::floor(v / r);
    return (w >= 0.0 && w < r) ? w : 0.0;  // rounding can land on an end
}

// Lattice cell of a coordinate reduced to 0..255, defined for any finite value. Flooring (not
// truncating) keeps the fraction in [0, 1) for negative coordinates too, so the result stays in
// 0..1 there; for v >= 0 both are the same.
int Lattice(double v) {
    const double f = std::floor(v);
    if (!(std::fabs(f) < 9.0e18)) return 0;
    return static_cast<int>(static_cast<long long>(f) & 255);
}

}  // namespace

const int* DefaultNoiseTable() {
    static const DoubledTable table;
    return table.p;
}

namespace {

// One octave; without Depth the caller's z is 0, and the far half of the cube, which the last
// blend weighs by Fade(0) = 0, is left out: the value is the same to the last bit.
template <bool Depth>
double Noise(double x, double y, double z, int repeat, const int* table) {
    const int* p = table ? table : DefaultNoiseTable();
    if (repeat > 0) {
        x = Wrap(x, repeat);
        y = Wrap(y, repeat);
        if constexpr (Depth) z = Wrap(z, repeat);
    }
    const int xi = Lattice(x);
    const int yi = Lattice(y);
    const int zi = Depth ? Lattice(z) : 0;
    const double xf = x - std::floor(x);
    const double yf = y - std::floor(y);
    const double zf = Depth ? z - std::floor(z) : 0.0;
    const double u = Fade(xf);
    const double v = Fade(yf);

    // The lattice indices stay in 0..255, so the sums below stay inside the 512 entries.
    auto inc = [repeat](int i) { return repeat > 0 ? (i + 1) % repeat : i + 1; };
    auto at = [p](int i) { return p[i & 511]; };
    const int xi1 = inc(xi);
    const int yi1 = inc(yi);
    const int aaa = at(at(at(xi) + yi) + zi);
    const int aba = at(at(at(xi) + yi1) + zi);
    const int baa = at(at(at(xi1) + yi) + zi);
    const int bba = at(at(at(xi1) + yi1) + zi);

    double x1 = Lerp(Grad(aaa, xf, yf, zf), Grad(baa, xf - 1, yf, zf), u);
    double x2 = Lerp(Grad(aba, xf, yf - 1, zf), Grad(bba, xf - 1, yf - 1, zf), u);
    const double y1 = Lerp(x1, x2, v);
    if constexpr (!Depth) {
        return (y1 + 1.0) / 2.0;
    } else {
        const double w = Fade(zf);
        const int zi1 = inc(zi);
        const int aab = at(at(at(xi) + yi) + zi1);
        const int abb = at(at(at(xi) + yi1) + zi1);
        const int bab = at(at(at(xi1) + yi) + zi1);
        const int bbb = at(at(at(xi1) + yi1) + zi1);
        x1 = Lerp(Grad(aab, xf, yf, zf - 1), Grad(bab, xf - 1, yf, zf - 1), u);
        x2 = Lerp(Grad(abb, xf, yf - 1, zf - 1), Grad(bbb, xf - 1, yf - 1, zf - 1), u);
        const double y2 = Lerp(x1, x2, v);
        return (Lerp(y1, y2, w) + 1.0) / 2.0;
    }
}

template <bool Depth>
double Octaves(double x, double y, double z, int octaves, double persistence, int repeat,
               const int* table) {
    double total = 0.0;
    double frequency = 1.0;
    double amplitude = 1.0;
    double sum = 0.0;
    for (int i = 0; i < octaves; ++i) {
        total +=
            Noise<Depth>(x * frequency, y * frequency, z * frequency, repeat, table) * amplitude;
        sum += amplitude;
        amplitude *= persistence;
        frequency *= 2.0;
    }
    if (sum == 0.0) return 0.5;
    return total / sum;
}

}  // namespace

double PerlinNoise(double x, double y, double z, int repeat, const int* table) {
    return Noise<true>(x, y, z, repeat, table);
}

double PerlinNoisePlane(double x, double y, int repeat, const int* table) {
    return Noise<false>(x, y, 0.0, repeat, table);
}

double OctavePerlinNoise(double x, double y, double z, int octaves, double persistence, int repeat,
                         const int* table) {
    return Octaves<true>(x, y, z, octaves, persistence, repeat, table);
}

double OctavePerlinNoisePlane(double x, double y, int octaves, double persistence, int repeat,
                              const int* table) {
    return Octaves<false>(x, y, 0.0, octaves, persistence, repeat, table);
}

}  // namespace neet
