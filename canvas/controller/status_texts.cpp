/*
 * Builds the strings of the status line and picks the ids of the canvas hints, keeping no state
 * between calls. The pixel readers share one walk over a square of positions: the grey and colour
 * depths average it through two templates, and the 1-bit depth takes a majority. Their result can
 * be handed to ColorText as the layer value, with the flag that marks it as averaged. The measure
 * texts work on document coordinates and truncate to whole pixels, while ToolHintIds runs through
 * an ordered list of rules in which a later match replaces an earlier one.
 */
#include "canvas/controller/status_texts.h"

#include <cmath>

#include "base/io/convert.h"
#include "engine/document/snap_state.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

std::wstring Num(int64_t v) {
    return std::to_wstring(v);
}

// Sums the square's positions as the reader of each depth needs them; each row reads straight
// from the tile image and lets the clipped parts count as zero.
template <class Image, class Visit>
void VisitSquare(const Image& image, int x, int y, int radius, Visit&& visit) {
    for (int j = y - radius; j <= y + radius; ++j)
        for (int i = x - radius; i <= x + radius; ++i) visit(image.GetPixel(i, j));
}

// The full square is the divisor even where it hangs over the image edge, so averages fall off
// there: at the corner of an all-255 grey image, radius 1 finds 4 pixels and gives 1020 / 9 = 113.
int64_t SquareArea(int radius) {
    const int64_t side = int64_t(radius) * 2 + 1;
    return side * side;
}

// The averages of a grey depth and of a colour depth (colours weighed by their alpha) over the
// square; the pixel itself at radius 0.
template <class Image, class Pixel>
void AverageGrey(const Image& image, Pixel& out, int x, int y, int radius) {
    if (radius <= 0) {
        out = image.GetPixel(x, y);
        return;
    }
    int64_t sum = 0;
    VisitSquare(image, x, y, radius, [&](Pixel p) { sum += p; });
    out = Pixel(sum / SquareArea(radius));
}

// Bits is the width of one channel, with alpha in the top field and then red, green and blue. Each
// mean stays within its channel's maximum, so the packed fields cannot run into each other.
template <int Bits, class Image, class Pixel>
void AverageColour(const Image& image, Pixel& out, int x, int y, int radius) {
    if (radius <= 0) {
        out = image.GetPixel(x, y);
        return;
    }
    constexpr uint64_t kMax = (uint64_t(1) << Bits) - 1;
    uint64_t a = 0, r = 0, g = 0, b = 0;
    VisitSquare(image, x, y, radius, [&](Pixel p) {
        const uint64_t pa = uint64_t(p) >> (3 * Bits) & kMax;
        a += pa;
        // Weighing by alpha keeps transparent pixels from darkening the colour. One opaque pixel
        // with red 255 among eight empty ones sums to 65025, and 65025 / 255 is still 255, while
        // alpha drops to 255 / 9 = 28.
        r += (uint64_t(p) >> (2 * Bits) & kMax) * pa;
        g += (uint64_t(p) >> Bits & kMax) * pa;
        b += (uint64_t(p) & kMax) * pa;
    });
    // The colour sums are divided by the alpha sum, so a fully transparent square has to leave
    // here.
    if (a == 0) {
        out = 0;
        return;
    }
    const uint64_t n = uint64_t(SquareArea(radius));
    out = Pixel(((a / n) << (3 * Bits)) | ((r / a) << (2 * Bits)) | ((g / a) << Bits) | (b / a));
}

}  // namespace

std::wstring PositionText(double x, double y, bool nearest) {
    const double px = nearest ? std::round(x) : std::floor(x);
    const double py = nearest ? std::round(y) : std::floor(y);
    return L"( " + Num(int64_t(px)) + L", " + Num(int64_t(py)) + L" )";
}

void ReadAveragedPixel1(const CImageTile<CImage1, 128>& image, uint8_t& out, int x, int y,
                        int radius) {
    if (radius <= 0) {
        out = image.GetPixel(x, y) ? 1 : 0;
        return;
    }
    int64_t set = 0;
    VisitSquare(image, x, y, radius, [&](uint8_t p) { set += p ? 1 : 0; });
    // The area is odd, so there is no exact tie: at radius 1, five set positions of nine give 1
    // and four give 0.
    out = set * 2 >= SquareArea(radius) ? 1 : 0;
}

void ReadAveragedPixel8(const CImageTile<CImage8, 128>& image, uint8_t& out, int x, int y,
                        int radius) {
    AverageGrey(image, out, x, y, radius);
}

void ReadAveragedPixel16(const CImageTile<CImage16, 128>& image, uint16_t& out, int x, int y,
                         int radius) {
    AverageGrey(image, out, x, y, radius);
}

void ReadAveragedPixel32(const CImageTile<CImage32, 128>& image, uint32_t& out, int x, int y,
                         int radius) {
    AverageColour<8>(image, out, x, y, radius);
}

void ReadAveragedPixel64(const CImageTile<CImage64, 128>& image, uint64_t& out, int x, int y,
                         int radius) {
    AverageColour<16>(image, out, x, y, radius);
}

std::wstring ColorText(uint32_t canvasColour, const TStatusLayerValue& layer, bool averaged,
                       const std::wstring& hint) {
    std::wstring text = averaged ? L"* " : L"";
    text += L"RGB [ " + Num(canvasColour >> 16 & 0xFF) + L", " + Num(canvasColour >> 8 & 0xFF) +
            L", " + Num(canvasColour & 0xFF) + L" ]";
    const uint64_t v = layer.value;
    switch (layer.depth) {
        case 64: {
            const uint64_t a = v >> 48, r = v >> 32 & 0xFFFF, g = v >> 16 & 0xFFFF, b = v & 0xFFFF;
            // Each channel appears twice, first as its high byte and then in full: 0x8000 reads
            // 128 and then 32768.
            text += L" RGB/A [ " + Num(r >> 8) + L", " + Num(g >> 8) + L", " + Num(b >> 8) +
                    L" / " + Num(a >> 8) + L" ] = [ " + Num(r) + L", " + Num(g) + L", " + Num(b) +
                    L" / " + Num(a) + L" ]";
            break;
        }
        case 32:
            text += L"   " + layer.name + L" RGB/A [ " + Num(v >> 16 & 0xFF) + L", " +
                    Num(v >> 8 & 0xFF) + L", " + Num(v & 0xFF) + L" / " + Num(v >> 24 & 0xFF) +
                    L" ]";
            break;
        case 8:
            text += L"   " + layer.name + L" [ " + Num(v & 0xFF) + L" , " +
                    Num(int64_t(v & 0xFF) * 100 / 255) + L"% ]";
            break;
        case 1:
            text += L"   " + layer.name + (v ? L" [1]" : L" [0]");
            break;
        default:
            break;
    }
    if (layer.hasMask)
        text += L"    Mask: [ " + Num(layer.mask >> 8) + L" , " +
                Num(int64_t(layer.mask) * 100 / 65535) + L"% ]";
    if (!hint.empty()) text += L"  " + hint;
    return text;
}

std::wstring MoveText(int dx, int dy) {
    return L"-> ( " + Num(dx) + L", " + Num(dy) + L" )";
}

std::wstring MeasureText(double x0, double y0, double x1, double y1, int dpi) {
    // The difference is truncated by itself, so it may disagree with the printed ends: from 0.6 to
    // 2.4 the text shows 0 and 2 but a distance of 1.
    const int64_t dx = int64_t(std::fabs(x1 - x0));
    const int64_t dy = int64_t(std::fabs(y1 - y0));
    // An inch is 2.54 cm, so 300 pixels at 300 dpi give 2.54.
    const double perPixel = dpi != 0 ? 2.54 / dpi : 0.0;
    return L" ( " + Num(int64_t(x0)) + L", " + Num(int64_t(y0)) + L" ) - ( " + Num(int64_t(x1)) +
           L", " + Num(int64_t(y1)) + L" ) = ( " + Num(dx) + L", " + Num(dy) + L" ) px = ( " +
           FormatDoubleW(double(dx) * perPixel, 2) + L", " +
           FormatDoubleW(double(dy) * perPixel, 2) + L" ) cm ";
}

std::wstring BoxMeasureText(double x0, double y0, double x1, double y1, bool square,
                            bool fromCentre) {
    double w = x1 - x0, h = y1 - y0;
    // The square is formed before the doubling: a drag of -30 by 20 gives 30 by 30, and 60 by 60
    // from the centre.
    if (square) w = h = std::fmax(std::fabs(w), std::fabs(h));
    if (fromCentre) {
        w *= 2.0;
        h *= 2.0;
    }
    return L" ( " + Num(int64_t(std::fabs(w))) + L", " + Num(int64_t(std::fabs(h))) + L" )";
}

std::vector<int> ToolHintIds(const TToolHintState& s) {
    std::vector<int> ids;
    if (!s.hasLayer) return ids;
    // Replaces the whole list, so the order of the rules below is their priority. A plain brush of
    // kind 5 without an opaque edge on a locked layer goes from 13 to 19 and ends with 22.
    const auto set = [&ids](std::initializer_list<int> list) { ids.assign(list); };
    const bool plainBrush = s.tool == 0 && s.subMode == 0;
    if (plainBrush) {
        static const int kBlock[] = {13, 14, 15, 16, 17};
        // Reason 0 also has an entry, so a plain brush that is free to draw gets hint 13.
        if (s.blockReason >= 0 && s.blockReason <= 4) set({kBlock[s.blockReason]});
        if (s.brushKind == 5 || s.brushKind == 6) set({s.opaqueEdge ? 18 : 19});
    }
    if (s.tool == 5 && s.subMode != 6) set({s.selectSubAlt ? 21 : 20});
    if (s.tool == 3 && s.subMode == 1) set({37});
    if (s.chord == 1 || s.chord == 2) set({s.chord == 1 ? 25 : 26, s.zoomDir == 0 ? 27 : 28});
    if (s.tool == 4) set({32});
    // Ruler kinds without a rule here keep the hint chosen so far, while a curve that already has
    // a point clears it.
    if (s.snapEditing) {
        if (s.snapKind == kSnapVanishing) set({29});
        if (s.snapKind == kSnapCurve) {
            if (s.curveHasPoint)
                ids.clear();
            else
                set({31});
        }
        if (s.snapKind == kSnapParallel) set({23});
    } else if (s.snapKind == kSnapCurve && !s.curveClosed) {
        set({30});
    }
    if (s.tool == 9 || (s.tool == 6 && s.subMode == 0)) set({24});
    if (plainBrush && s.scriptBasePoint) set({33});
    const bool editsLayers =
        s.tool == 0 || s.tool == 1 || s.tool == 3 || s.tool == 6 || s.tool == 8 || s.tool == 9;
    if (s.layerLocked && editsLayers) set({22});
    // Comes last so that a running transform silences every hint, the locked-layer one included.
    if (s.transforming) ids.clear();
    return ids;
}

}  // namespace neet
