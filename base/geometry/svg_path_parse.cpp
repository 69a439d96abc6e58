#include "base/geometry/svg_path_parse.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "base/geometry/vector_path.h"

namespace neet {

bool ParseDouble(const std::string& text, double* out) {
    if (text.empty()) {
        if (out) *out = 0.0;
        return true;
    }
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no plus sign, but a number written with one is still a number.
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last) return false;
    if (!std::isfinite(v)) return false;  // "nan" and "inf" would poison geometry downstream
    if (out) *out = v;
    return true;
}

namespace {

enum TCommandKind {
    kNone = 0,
    kMove = 1,
    kLine = 2,
    kHorizontal = 3,
    kVertical = 4,
    kCubic = 5,
    kSmoothCubic = 6,
    kQuad = 7,
    kSmoothQuad = 8,
    kClose = 9,
};

// c is an ASCII letter; setting bit 5 makes it lower case.
TCommandKind KindOfLetter(char c) {
    switch (c | 0x20) {
        case 'm':
            return kMove;
        case 'l':
            return kLine;
        case 'h':
            return kHorizontal;
        case 'v':
            return kVertical;
        case 'c':
            return kCubic;
        case 's':
            return kSmoothCubic;
        case 'q':
            return kQuad;
        case 't':
            return kSmoothQuad;
        case 'z':
            return kClose;
        default:
            return kNone;
    }
}

int NumbersNeeded(TCommandKind kind) {
    static const int kNeeded[] = {0, 2, 2, 1, 1, 6, 4, 4, 2, 0};
    return kNeeded[kind];
}

// Only ASCII: bytes of other encodings separate tokens.
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Numbers wait here until the current command has enough of them. Only the first six can ever
// be used (a command takes the front of the list and drops the rest), so a text of a million
// numbers before its first letter does not grow anything.
class CPendingNumbers {
public:
    static constexpr int kKept = 6;

    void Push(double v) {
        if (count_ < kKept) values_[count_] = v;
        ++count_;
    }
    size_t Count() const { return count_; }
    double operator[](int i) const { return values_[i]; }
    void Clear() { count_ = 0; }

private:
    double values_[kKept] = {};
    size_t count_ = 0;
};

}  // namespace

bool CVectorPath::ParseSvg(const std::string& text) {
    Reset();
    TCommandKind kind = kNone;
    bool relative = false;
    bool anyToken = false;
    CPendingNumbers pending;
    std::string token;

    const size_t size = text.size();
    size_t i = 0;
    while (i < size && text[i] != '\0') {
        const char c = text[i];
        if (IsAsciiLetter(c)) {
            anyToken = true;
            ++i;
            kind = KindOfLetter(c);
            relative = c >= 'a';
            if (kind == kNone) return false;  // arcs, exponents, unknown commands
            if (kind == kClose) LineTo(startX_, startY_);
            continue;
        }
        if (!IsDigit(c) && c != '-' && c != '.') {
            ++i;  // blanks, commas, plus signs and anything else only separate tokens
            continue;
        }
        // A number: a leading minus, then digits with at most one point.
        anyToken = true;
        const size_t begin = i;
        bool point = c == '.';
        ++i;
        while (i < size && (IsDigit(text[i]) || (text[i] == '.' && !point))) {
            if (text[i] == '.') point = true;
            ++i;
        }
        token.assign(text, begin, i - begin);
        double value = 0.0;
        if (!ParseDouble(token, &value)) value = 0.0;  // a lone "-" or "." counts as 0
        pending.Push(value);

        const int needed = NumbersNeeded(kind);
        if (needed == 0 || pending.Count() < static_cast<size_t>(needed)) continue;
        const double ox = relative ? curX_ : 0.0;
        const double oy = relative ? curY_ : 0.0;
        const CPendingNumbers& a = pending;
        switch (kind) {
            case kMove:
                MoveTo(a[0] + ox, a[1] + oy);
                kind = kLine;  // further pairs are implicit lines
                break;
            case kLine:
                LineTo(a[0] + ox, a[1] + oy);
                break;
            case kHorizontal:
                LineTo(a[0] + ox, curY_);
                break;
            case kVertical:
                LineTo(curX_, a[0] + oy);
                break;
            case kCubic:
                CurveTo(a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy, a[4] + ox, a[5] + oy);
                break;
            case kSmoothCubic:
                SmoothCurveTo(a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy);
                break;
            case kQuad:
                CurveTo(a[0] + ox, a[1] + oy, a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy);
                break;
            case kSmoothQuad:
                SmoothQuadTo(a[0] + ox, a[1] + oy);
                break;
            default:
                break;
        }
        pending.Clear();
    }
    return anyToken;
}

}  // namespace neet
