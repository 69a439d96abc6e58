/*
 * Turns a list of colour stops into a lookup table of packed colours. Stop positions become table
 * indices, a pair of neighbouring stops fills the entries between its indices along the first
 * stop's curve, entries outside the pairs take an end value, and repeat then squeezes the result
 * into several copies. MakeTable32 and MakeTable64 do this for the whole table, MakeTableEntries32
 * for chosen entries with the same result, so a change to BuildTable or RepeatTable needs its
 * match in BuildEntries and the index mapping. A gradient also keeps a second copy of its fields
 * as its revert point.
 */
#include "image/plain/gradient.h"

#include <algorithm>
#include <cstring>

#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"
#include "image/spans/paint_init.h"

namespace neet {

namespace {

constexpr int kEntries = CGradient::kTableSize;
constexpr int kLastIndex = kEntries - 1;

// A null text matches no name, so the FromText functions below give their default for it.
bool TextIs(const char* text, const char* name) {
    return text && std::strcmp(text, name) == 0;
}

// Stops read from files may hold anything; NaN counts as the low end.
double Clamp01(double v) {
    // The negated test is what catches NaN: written as v <= 0.0, a NaN would fail both comparisons
    // and come out as 1.
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

int PositionIndex(double position) {
    // The fraction is cut, not rounded: 0.5 gives 32767 and 1.0 gives 65535. Clamping first keeps
    // any stored position within the range of int.
    return static_cast<int>(Clamp01(position) * 65535.0);
}

// Channels of a resolved stop colour, B, G, R, A, as ints of the table's depth.
struct TStopColour {
    // Signed ints, because TPairRun takes differences between two stops that may be negative.
    int c[4];
};

// kDepth 8 or 16: the colour words are widened for the 64-bit table.
template <int kDepth>
TStopColour ResolveStop(const TGradientStop& stop, uint32_t foreground, uint32_t background) {
    constexpr int kMax = kDepth == 8 ? 255 : 65535;
    const double alpha = Clamp01(stop.alpha);
    // A colour type that is neither foreground nor background falls through to the stop's own
    // colour.
    const uint32_t word = stop.colourType == TGradientStop::kForeground   ? foreground
                          : stop.colourType == TGradientStop::kBackground ? background
                                                                          : stop.colour;
    // The stop's alpha enters differently by type. At 8 bits an alpha of 0.5 gives 127 for a
    // foreground stop, whatever the alpha byte of the foreground word, but 64 for an own colour
    // whose alpha byte is 0x80.
    TStopColour out;
    for (int i = 0; i < 4; ++i) {
        const int byte = static_cast<int>((word >> (8 * i)) & 0xFFu);
        // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, 0x80 becoming
        // 0x8080 and 0xFF becoming 0xFFFF, so full stays full.
        out.c[i] = kDepth == 8 ? byte : byte * 257;
    }
    // Fore and back colours bring no alpha of their own: the stop's alpha is the whole of it.
    if (stop.colourType == TGradientStop::kForeground ||
        stop.colourType == TGradientStop::kBackground)
        out.c[3] = static_cast<int>(alpha * static_cast<double>(kMax));
    else
        out.c[3] = static_cast<int>(out.c[3] * alpha);
    return out;
}

// Channels go in as they are, without a mask, so each must already lie within kDepth bits or it
// would spill into its neighbour. TPairRun keeps to this because its values stay between those of
// two resolved stops.
template <class Word, int kDepth>
Word PackColour(const int c[4]) {
    // The casts come before the shifts because an int could not hold the alpha channel once
    // shifted: 255 << 24 already passes its range.
    return static_cast<Word>(static_cast<Word>(c[0]) | static_cast<Word>(c[1]) << kDepth |
                             static_cast<Word>(c[2]) << (2 * kDepth) |
                             static_cast<Word>(c[3]) << (3 * kDepth));
}

// The hue turned by shift degrees (0 < shift <= 360) in single precision; alpha kept.
uint32_t ShiftHue(uint32_t colour, float shift) {
    const float r = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    const float b = static_cast<float>(colour & 0xFFu) / 255.0f;
    // HSV value and, below it, the least channel. The value is a copy of one of the channels,
    // which makes the exact float comparisons further down reliable.
    const float v = std::max(r, std::max(g, b));
    const float m = std::min(r, std::min(g, b));
    float sat = 0.0f;
    float h = 0.0f;
    // Black would divide by zero in d / v, and a grey, with d = 0, in the hue quotients. Both keep
    // saturation 0, so turning the hue leaves them without colour.
    if (v != 0.0f) {
        const float d = v - m;
        sat = d / v;
        if (sat != 0.0f) {
            if (r == v)
                h = (g - b) / d;
            else if (g == v)
                h = (b - r) / d + 2.0f;
            else
                h = (r - g) / d + 4.0f;
            h *= 60.0f;
            // Red as the greatest channel with more blue than green gives a negative angle: r = 1,
            // g = 0, b = 0.5 yields -30 degrees, which is 330.
            if (h < 0.0f) h += 360.0f;
        }
    }
    h += shift;
    // One subtraction is enough, since a hue within one turn plus a shift of at most 360 stays
    // within two turns.
    if (h >= 360.0f) h -= 360.0f;
    uint8_t bgr[3];
    HsvToRgb(h, sat, v, bgr);
    return (colour & 0xFF000000u) | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
}

// Curves from one stop to the next over t in 0 .. 1.
struct CurveFlat {
    // The pair stays on its first stop's colour up to the next stop, where the following pair
    // starts with a hard edge.
    static double At(double) { return 0.0; }
};
struct CurveLinear {
    static double At(double t) { return t; }
};
struct CurveSmooth50 {
    // The mean of the smooth curve and the straight line: t = 0.25 gives (0.15625 + 0.25) / 2 =
    // 0.203125.
    static double At(double t) { return ((3.0 - 2.0 * t) * t * t + t) / 2.0; }
};
struct CurveSmooth {
    static double At(double t) { return (3.0 - 2.0 * t) * t * t; }
};
struct CurveCubic {
    static double At(double t) {
        // The two halves meet at t = 0.5, where 4 * 0.125 and 1 - 1 / 2 are both 0.5; the second
        // half is the first one turned about that point.
        if (t < 0.5) return 4.0 * t * t * t;
        const double u = 2.0 - 2.0 * t;
        return 1.0 - u * u * u / 2.0;
    }
};
struct CurveQuint {
    static double At(double t) {
        // Built like the cubic: 16 / 32 from below and 1 - 1 / 2 from above both give 0.5 in the
        // middle.
        if (t < 0.5) return 16.0 * t * t * t * t * t;
        const double u = 2.0 - 2.0 * t;
        return 1.0 - u * u * u * u * u / 2.0;
    }
};

// The entries of one stop pair, from colour x towards colour y along the curve.
template <class Word, int kDepth, class Curve, bool kHue>
struct TPairRun {
    // The span is a double so that the division in At is not an integer one. It must be above
    // zero; the callers skip pairs whose end index is not beyond the start.
    int start;
    double span;
    TStopColour x;
    int d[4];
    float hue;

    TPairRun(int start, int end, const TStopColour& from, const TStopColour& to, float hue)
        : start(start), span(end - start), x(from), hue(hue) {
        for (int i = 0; i < 4; ++i) d[i] = to.c[i] - from.c[i];
    }
    // Each entry is worked out from j alone, with no running sum, so a single entry gets the same
    // word as in a fill of the whole pair.
    Word At(int j) const {
        // A true division, not a reciprocal: entries on exact fractions (the middle of a
        // smooth50 pair) must land on them.
        const double f = Curve::At((j - start) / span);
        int c[4];
        // The cast cuts toward zero, that is toward the first stop's colour. A linear channel over
        // four entries from 0 to 255 runs 0, 63, 127, 191, and from 255 to 0 it runs 255, 192,
        // 128, 64. The far colour itself is left to the next pair's first entry.
        for (int i = 0; i < 4; ++i) c[i] = x.c[i] + static_cast<int>(d[i] * f);
        Word w = PackColour<Word, kDepth>(c);
        // The hue is turned after mixing, on the packed colour. ShiftHue takes a 32-bit word, so
        // kHue may be true only for the 8-bit depth.
        if constexpr (kHue) w = ShiftHue(w, hue);
        return w;
    }
};

// Entries start .. end - 1 of the pair, or only those listed in [first, last).
template <class Word, int kDepth, class Curve, bool kHue>
void FillPair(Word* table, int start, int end, const TStopColour& x, const TStopColour& y,
              float hue, const int* first, const int* last) {
    const TPairRun<Word, kDepth, Curve, kHue> run(start, end, x, y, hue);
    // A null first means the whole pair, so an empty list has to be passed as two equal pointers
    // that are not null.
    if (first) {
        for (const int* p = first; p != last; ++p) table[*p] = run.At(*p);
        return;
    }
    for (int j = start; j < end; ++j) table[j] = run.At(j);
}

// Picks the curve once per pair, so the entry loop runs with a fixed curve type. Unknown
// interpolation codes become linear.
template <class Word, int kDepth, bool kHue>
void FillPairCurve(Word* table, int start, int end, int32_t interpolation, const TStopColour& x,
                   const TStopColour& y, float hue, const int* first = nullptr,
                   const int* last = nullptr) {
    switch (interpolation) {
        case TGradientStop::kFlat:
            return FillPair<Word, kDepth, CurveFlat, kHue>(table, start, end, x, y, hue, first,
                                                           last);
        case TGradientStop::kSmooth50:
            return FillPair<Word, kDepth, CurveSmooth50, kHue>(table, start, end, x, y, hue, first,
                                                               last);
        case TGradientStop::kSmooth:
            return FillPair<Word, kDepth, CurveSmooth, kHue>(table, start, end, x, y, hue, first,
                                                             last);
        case TGradientStop::kCubic:
            return FillPair<Word, kDepth, CurveCubic, kHue>(table, start, end, x, y, hue, first,
                                                            last);
        case TGradientStop::kQuint:
            return FillPair<Word, kDepth, CurveQuint, kHue>(table, start, end, x, y, hue, first,
                                                            last);
        default:
            return FillPair<Word, kDepth, CurveLinear, kHue>(table, start, end, x, y, hue, first,
                                                             last);
    }
}

// The stop sequence shown n times across the table, sampling every n-th entry.
template <class Word>
void RepeatTable(std::vector<Word>& table, int32_t repeat) {
    // Zero and negative counts from a file count as one showing.
    if (repeat <= 1) return;
    const int n = repeat > CGradient::kMaxRepeat ? CGradient::kMaxRepeat : repeat;
    // The copy is needed because the second round would otherwise read entries the first has
    // already overwritten.
    const std::vector<Word> source(table.begin(), table.begin() + kLastIndex);
    // The division drops a remainder, and the entries from n * w on keep their unrepeated colours.
    // With a last index of 10 and n = 3, w is 3: entries 0 .. 8 hold source entries 0, 3, 6 three
    // times over, while 9 and 10 stay as they were.
    const int w = kLastIndex / n;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < w; ++j) table[k * w + j] = source[static_cast<size_t>(j) * n];
}

// Needs at least two stops and a table already sized to kEntries; MakeTable32 and MakeTable64 see
// to both. Pairs are written in list order, so where positions fall back a later pair overwrites
// an earlier one.
template <class Word, int kDepth, bool kHue>
void BuildTable(const CGradient& g, std::vector<Word>& table, uint32_t foreground,
                uint32_t background, float hue) {
    const std::vector<TGradientStop>& stops = g.stops;
    Word* t = table.data();
    const TStopColour first = ResolveStop<kDepth>(stops.front(), foreground, background);
    const int firstStart = PositionIndex(stops.front().position);
    std::fill(t, t + firstStart, PackColour<Word, kDepth>(first.c));
    int lastWritten = -1;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const int start = PositionIndex(stops[i].position);
        const int end = PositionIndex(stops[i + 1].position);
        // Two stops on the same index make a hard edge: the pair before runs up to it and the pair
        // after starts with the second stop's colour. Skipping the empty pair also keeps the span
        // above zero.
        if (end <= start) continue;
        const TStopColour x = ResolveStop<kDepth>(stops[i], foreground, background);
        const TStopColour y = ResolveStop<kDepth>(stops[i + 1], foreground, background);
        FillPairCurve<Word, kDepth, kHue>(t, start, end, stops[i].interpolation, x, y, hue);
        lastWritten = end - 1;
    }
    if (lastWritten < 0) {
        // Every stop on one position: the first colour before it, the last from it on.
        const TStopColour last = ResolveStop<kDepth>(stops.back(), foreground, background);
        std::fill(t + firstStart, t + kEntries, PackColour<Word, kDepth>(last.c));
    } else {
        // The entries after the last pair repeat its final entry rather than the last stop's
        // resolved colour. BuildEntries has to reproduce exactly this value.
        std::fill(t + lastWritten + 1, t + kEntries, t[lastWritten]);
    }
    RepeatTable(table, g.repeat);
}

// BuildTable for the listed entries only (ascending, once each); the stops' table positions
// must not fall, so that each entry has at most one pair and the pairs come in entry order.
template <class Word, int kDepth, bool kHue>
void BuildEntries(const CGradient& g, Word* t, const int* first, const int* last,
                  uint32_t foreground, uint32_t background, float hue) {
    const std::vector<TGradientStop>& stops = g.stops;
    const TStopColour head = ResolveStop<kDepth>(stops.front(), foreground, background);
    const int firstStart = PositionIndex(stops.front().position);
    const Word headWord = PackColour<Word, kDepth>(head.c);
    // p walks the list once: the entries before it are done, and each step below takes those up to
    // its own end index.
    const int* p = first;
    for (; p != last && *p < firstStart; ++p) t[*p] = headWord;
    // The stop count stands for no pair found, since a pair's index is always below it.
    size_t lastPair = stops.size();
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const int start = PositionIndex(stops[i].position);
        const int end = PositionIndex(stops[i + 1].position);
        if (end <= start) continue;
        // The entries from p to q all lie in this pair. None is below start, because the positions
        // do not fall and the earlier steps have used up everything before it.
        const int* q = p;
        while (q != last && *q < end) ++q;
        if (q != p) {
            const TStopColour x = ResolveStop<kDepth>(stops[i], foreground, background);
            const TStopColour y = ResolveStop<kDepth>(stops[i + 1], foreground, background);
            FillPairCurve<Word, kDepth, kHue>(t, start, end, stops[i].interpolation, x, y, hue, p,
                                              q);
        }
        p = q;
        // Recorded even when no listed entry fell into the pair, as the tail depends on the last
        // pair that has a span.
        lastPair = i;
    }
    if (p == last) return;
    Word tail;
    if (lastPair == stops.size()) {
        tail =
            PackColour<Word, kDepth>(ResolveStop<kDepth>(stops.back(), foreground, background).c);
    } else {
        // The pair's last entry, as the whole table copies it onwards.
        const int start = PositionIndex(stops[lastPair].position);
        const int end = PositionIndex(stops[lastPair + 1].position);
        const TStopColour x = ResolveStop<kDepth>(stops[lastPair], foreground, background);
        const TStopColour y = ResolveStop<kDepth>(stops[lastPair + 1], foreground, background);
        // This entry may not be in the list, but its word is needed for the tail. It is computed
        // in place in t, so one unlisted entry can be written, with the value the full table would
        // have there.
        const int at = end - 1;
        FillPairCurve<Word, kDepth, kHue>(t, start, end, stops[lastPair].interpolation, x, y, hue,
                                          &at, &at + 1);
        tail = t[at];
    }
    for (; p != last; ++p) t[*p] = tail;
}

// Hues from files may lie anywhere; 0 .. 360 are taken as they are.
float HueShiftOf(int32_t hue) {
    // The remainder of a negative number is negative in C++, hence the added turn: -400 gives -40,
    // then 320. The second remainder brings 0 + 360 back to 0.
    if (hue >= 0 && hue <= 360) return static_cast<float>(hue);
    return static_cast<float>((hue % 360 + 360) % 360);
}

}  // namespace

// The saved fields are left alone, so Revert still returns to the earlier state until
// SetRevertPoint is called.
void CGradient::Reset(const std::wstring& newName, int32_t newType, int32_t newSpread) {
    name = newName;
    type = newType;
    spread = newSpread;
    antiAlias = 1;
    hue = 0;
    repeat = 1;
    stops.clear();
}

// Works on the list it is given, which need not be this gradient's stops, whereas the revert point
// always saves the gradient's own fields. Only the two end positions are set; stops between them
// are neither sorted nor moved.
void CGradient::NormalizeEnds(std::vector<TGradientStop>& list, bool setRevertPoint) {
    const size_t n = list.size();
    if (n >= 2) {
        list.front().position = 0.0;
        list.back().position = 1.0;
        // A flat last pair carries its first colour through to the end of the table, and the last
        // stop's stored colour is made to agree. Its colour type and alpha stay.
        if (list[n - 2].interpolation == TGradientStop::kFlat)
            list.back().colour = list[n - 2].colour;
    }
    if (setRevertPoint) SetRevertPoint();
}

CGradient CGradient::MakeDefault(const std::wstring& newName) {
    CGradient g;
    g.Reset(newName, 0, 0);
    g.AddStop(TGradientStop::kForeground, 1.0, TGradientStop::kLinear, 0.0);
    g.AddStop(TGradientStop::kBackground, 1.0, TGradientStop::kLinear, 1.0);
    // Setting the revert point last makes a new default gradient count as unmodified.
    g.NormalizeEnds(g.stops, true);
    return g;
}

// Appends without sorting, so the caller adds stops in rising position.
void CGradient::AddStop(int32_t colourType, double alpha, int32_t interpolation, double position) {
    TGradientStop s;
    s.position = position;
    s.colourType = colourType;
    // Opaque black fills the field; ResolveStop does not read it for foreground and background
    // stops.
    s.colour = 0xFF000000u;
    s.alpha = alpha;
    s.interpolation = interpolation;
    stops.push_back(s);
}

void CGradient::AddSpecStop(uint32_t colour, double alpha, int32_t interpolation, double position) {
    TGradientStop s;
    s.position = position;
    s.colourType = TGradientStop::kOwnColour;
    s.colour = colour;
    s.alpha = alpha;
    s.interpolation = interpolation;
    stops.push_back(s);
}

// This list of fields has to match those in Revert and IsModified: a field missing from one of
// them would be lost on reverting or its change would go unnoticed.
void CGradient::SetRevertPoint() {
    savedName = name;
    savedType = type;
    savedSpread = spread;
    savedAntiAlias = antiAlias;
    savedHue = hue;
    savedRepeat = repeat;
    savedStops = stops;
}

void CGradient::Revert() {
    name = savedName;
    type = savedType;
    spread = savedSpread;
    antiAlias = savedAntiAlias;
    hue = savedHue;
    repeat = savedRepeat;
    stops = savedStops;
}

bool CGradient::IsModified() const {
    // Comparing the sizes here keeps the loop below within both lists.
    if (name != savedName || type != savedType || spread != savedSpread ||
        antiAlias != savedAntiAlias || hue != savedHue || repeat != savedRepeat ||
        stops.size() != savedStops.size())
        return true;
    for (size_t i = 0; i < stops.size(); ++i) {
        const TGradientStop& a = stops[i];
        const TGradientStop& b = savedStops[i];
        if (a.position != b.position || a.colourType != b.colourType || a.colour != b.colour ||
            a.alpha != b.alpha || a.interpolation != b.interpolation)
            return true;
    }
    return false;
}

void CGradient::MakeTable32(TGradientTable32& out, uint32_t foreground, uint32_t background) const {
    // A table that already has the right size is reused without clearing, because every entry is
    // written below.
    if (out.table.size() != static_cast<size_t>(kEntries)) out.table.assign(kEntries, 0u);
    if (stops.size() < 2) {
        // Black to white over the table's level.
        const int64_t level = std::clamp<int64_t>(out.level, 0, 255);
        const TPixel32 white = TPixel32::FromWord(0xFFFFFFFFu);
        for (int i = 0; i < kEntries; ++i) {
            TPixel32 p = TPixel32::FromWord(0xFF000000u);
            // The weight grows with the entry: at level 255, entry 32768 gives 32768 * 255 >> 16 =
            // 127.
            BlendNormal32(p, white, static_cast<uint8_t>((i * level) >> 16));
            out.table[static_cast<size_t>(i)] = p.ToWord();
        }
        return;
    }
    if (hue != 0)
        BuildTable<uint32_t, 8, true>(*this, out.table, foreground, background, HueShiftOf(hue));
    else
        BuildTable<uint32_t, 8, false>(*this, out.table, foreground, background, 0.0f);
}

// Entries must be valid table indices and, without repeats, ascending and without duplicates,
// since they then go straight to BuildEntries. Other entries of the table keep what they held and
// must not be relied on.
void CGradient::MakeTableEntries32(TGradientTable32& out, uint32_t foreground, uint32_t background,
                                   const std::vector<int>& entries,
                                   TGradientEntryScratch& scratch) const {
    bool ordered = stops.size() >= 2;
    // Compares table indices rather than positions, as stops too close to differ in the table do
    // no harm. Falling indices, or fewer than two stops, go to the full build, which handles both.
    for (size_t i = 0; ordered && i + 1 < stops.size(); ++i)
        ordered = PositionIndex(stops[i].position) <= PositionIndex(stops[i + 1].position);
    if (!ordered) {
        MakeTable32(out, foreground, background);
        return;
    }
    if (out.table.size() != static_cast<size_t>(kEntries)) out.table.assign(kEntries, 0u);
    // With repeats, entry j shows entry source(j) of the stops laid once.
    const int n = repeat <= 1 ? 1 : std::min<int>(repeat, kMaxRepeat);
    // The same n and w as in RepeatTable; any difference would make the chosen entries disagree
    // with the full table.
    const int w = kLastIndex / n;
    const std::vector<int>* wanted = &entries;
    uint32_t* target = out.table.data();
    if (n > 1) {
        scratch.indices.clear();
        // Maps a shown entry to the one it is copied from. With a last index of 10, n = 3 and w =
        // 3, entry 4 becomes (4 % 3) * 3 = 3, while entry 9 lies past the repeats and stays 9.
        for (const int j : entries) scratch.indices.push_back(j < n * w ? (j % w) * n : j);
        // The mapping starts again with each repeat, so it gives falling and repeated indices, and
        // BuildEntries needs them ascending and once each.
        std::sort(scratch.indices.begin(), scratch.indices.end());
        scratch.indices.erase(std::unique(scratch.indices.begin(), scratch.indices.end()),
                              scratch.indices.end());
        // The unrepeated colours need a buffer of their own, since the same index can mean a
        // source entry and a shown entry. Old contents may stay: only indices computed in this
        // call are read back.
        if (scratch.source.size() != static_cast<size_t>(kEntries))
            scratch.source.assign(kEntries, 0u);
        wanted = &scratch.indices;
        target = scratch.source.data();
    }
    const int* first = wanted->data();
    const int* last = first + wanted->size();
    if (hue != 0)
        BuildEntries<uint32_t, 8, true>(*this, target, first, last, foreground, background,
                                        HueShiftOf(hue));
    else
        BuildEntries<uint32_t, 8, false>(*this, target, first, last, foreground, background, 0.0f);
    if (n > 1)
        for (const int j : entries) out.table[size_t(j)] = target[j < n * w ? (j % w) * n : j];
}

void CGradient::MakeTable64(TGradientTable64& out, uint32_t foreground, uint32_t background) const {
    if (out.table.size() != static_cast<size_t>(kEntries)) out.table.assign(kEntries, 0u);
    if (stops.size() < 2) {
        // The 64-bit level matters for the product below: at level 65535, entry 40000 gives about
        // 2.6 billion, more than an int holds.
        const int64_t level = std::clamp<int64_t>(out.level, 0, 65535);
        const TPixel64 white = TPixel64::FromWord(Pixel32To64(0xFFFFFFFFu));
        for (int i = 0; i < kEntries; ++i) {
            TPixel64 p = TPixel64::FromWord(Pixel32To64(0xFF000000u));
            BlendNormal64(p, white, static_cast<uint16_t>((i * level) >> 16));
            out.table[static_cast<size_t>(i)] = p.ToWord();
        }
        return;
    }
    BuildTable<uint64_t, 16, false>(*this, out.table, foreground, background, 0.0f);
}

// Names are matched exactly, case included; anything else, null included, is type 0.
int32_t GradientTypeFromText(const char* text) {
    if (TextIs(text, "radial")) return 1;
    if (TextIs(text, "conic")) return 2;
    return 0;
}

int32_t GradientSpreadFromText(const char* text) {
    if (TextIs(text, "repeat")) return 1;
    if (TextIs(text, "reflect")) return 2;
    return 0;
}

int32_t GradientAntiAliasFromText(const char* text) {
    // Only the exact word "false" turns it off; a missing or unknown value leaves it on.
    return TextIs(text, "false") ? 0 : 1;
}

int32_t GradientColourTypeFromText(const char* text) {
    if (TextIs(text, "bg")) return TGradientStop::kBackground;
    if (TextIs(text, "spec")) return TGradientStop::kOwnColour;
    return TGradientStop::kForeground;
}

int32_t GradientInterpolationFromText(const char* text) {
    if (TextIs(text, "flat")) return TGradientStop::kFlat;
    if (TextIs(text, "smooth50")) return TGradientStop::kSmooth50;
    // "cosine" and "power" are the names older files use.
    if (TextIs(text, "smooth") || TextIs(text, "cosine")) return TGradientStop::kSmooth;
    if (TextIs(text, "cubic") || TextIs(text, "power")) return TGradientStop::kCubic;
    if (TextIs(text, "quint")) return TGradientStop::kQuint;
    return TGradientStop::kLinear;
}

// Leaves antiAlias and option untouched, so an owner has to set them itself, as the CGradientLine
// constructor does.
void TGradientParam::Set(double x0, double y0, double x1, double y1, int32_t newType,
                         int32_t newSpread) {
    startX = x0;
    startY = y0;
    endX = x1;
    endY = y1;
    type = newType;
    spread = newSpread;
}

CGradientLine::CGradientLine() {
    request.Set(100.0, 100.0, 200.0, 150.0, 0, 0);
    request.antiAlias = 1;
    request.option = 0;
}

}  // namespace neet
