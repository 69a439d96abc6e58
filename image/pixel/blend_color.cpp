// Integer HSV conversions and the HLS hue-sector helper.
#include "image/pixel/blend_color.h"

namespace neet {

bool RgbToHsvInt(uint32_t colour, int& hue, int& saturation, int& value) {
    const int r = int((colour >> 16) & 0xFF);
    const int g = int((colour >> 8) & 0xFF);
    const int b = int(colour & 0xFF);
    const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    value = mx;
    // Unequal channels give at least 1 * 1000 / 255 = 3 here, so a saturation of 0 means exactly a
    // grey, and the divisions by delta below never meet zero.
    saturation = mx > 0 ? (mx - mn) * 1000 / mx : 0;
    if (saturation == 0) {
        hue = 0;
        return true;
    }
    const int delta = mx - mn;
    int h;
    if (r == mx) {
        h = (g - b) * 100 / delta;
    } else if (g == mx) {
        h = (b - r) * 100 / delta + 200;
    } else {
        h = (r - g) * 100 / delta + 400;
    }
    // h counts hundredths of a 60-degree sector, so 6 turns it into tenths of a degree: 255, 128,
    // 0 gives 128 * 100 / 255 = 50, then 300, which is 30 degrees.
    h *= 6;
    // Only a red maximum with more blue than green goes negative: magenta moves from -600 to 3000.
    if (h < 0) h += 3600;
    hue = h;
    return true;
}

bool HsvIntToRgb(int hue, int saturation, int value, TPixel32& p) {
    // Out-of-range inputs must not wrap around a byte.
    auto store = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    saturation = saturation < 0 ? 0 : saturation > 1000 ? 1000 : saturation;
    value = value < 0 ? 0 : value > 255 ? 255 : value;
    int r, g, b;
    if (saturation == 0) {
        r = g = b = value;
    } else {
        const int h = hue == 3600 ? 0 : hue;
        // Hues outside the circle are black; deciding that first keeps f within 0..99.
        const int i = h < 0 || h >= 3600 ? -1 : h / 600;
        // Position inside the sector in hundredths: hue 900 lies in sector 1 at 900 / 6 - 100 =
        // 50, so at full saturation and value 255 the falling channel q is 500 * 255 / 1000 = 127.
        const int f = i < 0 ? 0 : h / 6 - 100 * i;
        const int v = value;
        const int pp = (1000 - saturation) * v / 1000;
        const int q = (1000 - (10 * f * saturation) / 1000) * v / 1000;
        const int t = (1000 - ((1000 - 10 * f) * saturation) / 1000) * v / 1000;
        switch (i) {
            case 0:
                r = v, g = t, b = pp;
                break;
            case 1:
                r = q, g = v, b = pp;
                break;
            case 2:
                r = pp, g = v, b = t;
                break;
            case 3:
                r = pp, g = q, b = v;
                break;
            case 4:
                r = t, g = pp, b = v;
                break;
            case 5:
                r = v, g = pp, b = q;
                break;
            default:
                r = g = b = 0;
                break;
        }
    }
    p.r = store(r);
    p.g = store(g);
    p.b = store(b);
    return true;
}

double HlsValue(float m1, float m2, float h) {
    // One turn either way is enough for a hue in 0..360 shifted by 120 degrees. Exactly 360 stays
    // as it is and ends in the last branch, giving m1 just as 0 does.
    if (h > 360.0f) {
        h -= 360.0f;
    } else if (h < 0.0f) {
        h += 360.0f;
    }
    float v;
    if (h < 60.0f) {
        v = m1 + (m2 - m1) * h / 60.0f;
    } else if (h < 180.0f) {
        v = m2;
    } else if (h < 240.0f) {
        v = m1 + (m2 - m1) * (240.0f - h) / 60.0f;
    } else {
        v = m1;
    }
    return double(v);
}

}  // namespace neet
