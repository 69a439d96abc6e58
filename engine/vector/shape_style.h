// A vector shape's kinds, the tests that group them and the style record every shape carries.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

// The kind numbers files store; 0 is an object no setter has given a kind yet, 4 is never used.
enum : int32_t {
    kShapeNone = 0,
    kShapeRect = 1,
    kShapePolygon = 2,
    kShapeEllipse = 3,
    kShapeFrame = 5,
    kShapeRectFrame = 6,
    kShapeBitmap = 7,
    kShapeText = 8,
    kShapeCurve = 9,
    kShapeLine = 10,
    kShapeComic = 11,
    kShapeScene = 12,
};

inline bool IsNotComicKind(int kind) {
    return kind != kShapeComic;
}
inline bool IsBoxKind(int kind) {
    return kind == kShapeRect || kind == kShapeEllipse || kind == kShapeRectFrame;
}
inline bool IsSizeBoxKind(int kind) {
    return IsBoxKind(kind) || kind == kShapeScene;
}
inline bool IsPositionKind(int kind) {
    return IsSizeBoxKind(kind) || kind == kShapeBitmap || kind == kShapeText;
}
inline bool IsPolylineKind(int kind) {
    return kind == kShapePolygon || kind == kShapeFrame || kind == kShapeLine;
}
inline bool IsPointListKind(int kind) {
    return IsPolylineKind(kind) || kind == kShapeCurve;
}

// Copied field by field; the constructor and Reset give the same defaults.
struct TShapeStyle {
    int32_t kind = kShapeNone;
    bool visible = true;
    std::wstring name;
    uint32_t colour = 0xff000000u;
    uint8_t opacity = 255;
    bool aa = false;
    bool oddEven = false;
    int32_t r = 1;
    bool round = false;
    double roundRate = 1.0;
    double m = 0.0;
    bool curve = true;
    int32_t dpi = 600;
    double zoomx = 1.0;
    double zoomy = 1.0;
    int32_t repeatx = 1;
    int32_t repeaty = 1;
    // The comic page, in centimetres.
    double innerWidth = 21.2;
    double innerHeight = 30.0;
    double outerWidth = 25.7;
    double outerHeight = 36.4;
    double cutSize = 0.5;
    bool open = false;
    double openOffset = 0.0;

    void Reset() { *this = TShapeStyle(); }
};

}  // namespace neet
