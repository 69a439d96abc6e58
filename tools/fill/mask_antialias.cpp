// The edge walk looks at each outside pixel beside the mask and, where an edge run starts, scans
// to its end to choose the ramp: a run that ends against the mask rises (or falls, when it began
// beside it) into it, one that ends in the open peaks (or bottoms out) in its middle.
#include "tools/fill/mask_antialias.h"

#include <algorithm>

#include "image/spans/paint.h"

namespace neet {

namespace {

// Alpha of pixel i of a ramp of the given length.
int RampAlpha(int kind, int i, int length) {
    const int m = length + 2, half = length / 2;
    auto q = [m](int j) { return 255 * j / m; };
    const int k = i - half;
    switch (kind) {
        case kRampRise:
            return q(i + 1);
        case kRampPeak:
            return i < half ? 2 * q(i + 1) : 255 - 2 * q(k + 1);
        case kRampFall:
            return 255 - q(i + 1);
        default:
            return i < half ? 255 - 2 * q(i + 1) : 2 * q(k + 1);
    }
}

// A reader of the mask along rows, or along columns when transposed: walk is the position along
// the line, line the line's index; beyond the image reads 0.
template <bool kColumns>
struct TLineView {
    const CImageTile8& mask;
    int X(int walk, int line) const { return kColumns ? line : walk; }
    int Y(int walk, int line) const { return kColumns ? walk : line; }
    int At(int walk, int line) const { return mask.GetPixel(X(walk, line), Y(walk, line)); }
    bool Inside(int walk, int line) const {
        const int x = X(walk, line), y = Y(walk, line);
        return x >= 0 && y >= 0 && x < mask.width && y < mask.height;
    }
    // The pixels of a line from walk to the end of their tile: the first one and the step to the
    // next, 0 for an unwritten tile (its fill) or a line beyond the image (0).
    const uint8_t* Segment(int walk, int line, int& step) const {
        static const uint8_t kOpen = 0;
        const int x = X(walk, line), y = Y(walk, line);
        step = 0;
        if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return &kOpen;
        const int index = x / 128 + (y / 128) * mask.columns;
        const CImage8* tile = mask.tiles[index];
        if (!tile) return &mask.fills[index];
        step = kColumns ? 128 : 1;
        return reinterpret_cast<const uint8_t*>(tile->pixels) + (y & 127) * 128 + (x & 127);
    }
};

// One line of the walk: `line` is the row (column) walked from `begin` to `end`; before and after
// are the neighbouring lines (the row below / the column to the right first). put writes a ramp.
template <class View, class Put>
void WalkLine(const View& v, int line, int begin, int end, int before, int after, Put put) {
    // Scans from walk until the edge run on `other` ends; returns its length and kind.
    auto scan = [&](int walk, int other, int intoMask, int intoOpen, int& kind) {
        int count = 0;
        for (;;) {
            ++walk;
            ++count;
            const int c = v.At(walk, line), b = v.At(walk, other);
            if (c == 255) {
                kind = intoMask;
                return count;
            }
            if (c == 0 && b == 0) {
                kind = intoOpen;
                return count;
            }
        }
    };
    // A ramp starts only on an outside pixel of the line beside an inside pixel of a
    // neighbouring line: the pixels between such places are passed over a tile at a time.
    auto nextStart = [&](int w) {
        while (w < end) {
            const int stop = std::min(end, (w | 127) + 1);
            int stepLine, stepBefore, stepAfter;
            const uint8_t* l = v.Segment(w, line, stepLine);
            const uint8_t* b = v.Segment(w, before, stepBefore);
            const uint8_t* a = v.Segment(w, after, stepAfter);
            const bool closed = stepLine == 0 && *l != 0;
            const bool open = stepBefore == 0 && stepAfter == 0 && *b != 255 && *a != 255;
            if (!closed && !open)
                for (; w < stop; ++w, l += stepLine, b += stepBefore, a += stepAfter)
                    if (*l == 0 && (*b == 255 || *a == 255)) return w;
            w = stop;
        }
        return w;
    };
    int w = begin;
    while (w < end) {
        w = nextStart(w);
        if (w >= end) break;
        bool wrote = false;
        for (const int other : {before, after}) {
            // The run on the other line starts here.
            const bool fresh = v.At(w - 1, other) == 0 && v.At(w, other) == 255;
            if (fresh && (other == before || v.At(w, line) == 0)) {
                int kind = 0;
                const int length = scan(w, other, kRampRise, kRampPeak, kind);
                put(kind, w, length);
                wrote = true;
            }
            // The run on the other line comes from behind.
            if (v.Inside(w - 1, other) && v.At(w - 1, other) == 255 && v.At(w, line) == 0 &&
                v.At(w, other) == 255) {
                int kind = 0;
                const int length = scan(w, other, kRampValley, kRampFall, kind);
                put(kind, w, length);
                wrote = true;
            }
        }
        if (!wrote) ++w;
    }
}

}  // namespace

void PutRampRow(CImageTile8& edges, int kind, int& x, int y, int length) {
    for (int i = 0; i < length; ++i) edges.BlendPixel(x + i, y, 255, RampAlpha(kind, i, length));
    x += length;
}

void PutRampColumn(CImageTile8& edges, int kind, int x, int& y, int length) {
    for (int i = 0; i < length; ++i) edges.BlendPixel(x, y + i, 255, RampAlpha(kind, i, length));
    y += length;
}

void AntialiasRows(const TRect& rect, const CImageTile8& mask, CImageTile8& edges) {
    const TLineView<false> view{mask};
    for (int y = rect.y; y < rect.y + rect.h; ++y)
        WalkLine(view, y, rect.x, rect.x + rect.w, y + 1, y - 1,
                 [&](int kind, int& x, int length) { PutRampRow(edges, kind, x, y, length); });
}

void AntialiasColumns(const TRect& rect, const CImageTile8& mask, CImageTile8& edges) {
    const TLineView<true> view{mask};
    for (int x = rect.x; x < rect.x + rect.w; ++x)
        WalkLine(view, x, rect.y, rect.y + rect.h, x + 1, x - 1,
                 [&](int kind, int& y, int length) { PutRampColumn(edges, kind, x, y, length); });
}

bool AntialiasMask(CImageTile8& mask, const TRect& rect) {
    if (rect.w <= 0 || rect.h <= 0) return true;
    CImageTile8 edges;
    if (!edges.Resize(mask.width, mask.height)) return true;
    mask.Optimize();
    AntialiasRows(rect, mask, edges);
    AntialiasColumns(rect, mask, edges);
    TPaintContext8 ctx;
    ctx.op = kOpUnion;
    ctx.opacity = 255;
    mask.Blt(ctx, 0, 0, edges, 0, 0, edges.width, edges.height);
    return true;
}

}  // namespace neet
