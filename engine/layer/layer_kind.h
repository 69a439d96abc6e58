// Layer kinds as stored in documents and the groups of kinds that commands, views and the
// compositor ask about. Plain functions of the kind number, so readers need no layer object.
#pragma once

#include <cstdint>

namespace neet {

enum TLayerKind : int32_t {
    kLayer1bpp = 1,     // one colour through bits
    kLayer8bpp = 2,     // one colour through 8-bit coverage, optionally halftoned
    kLayer16bpp = 3,    // 16-bit coverage
    kLayer32bpp = 4,    // colour, the default
    kLayer64bpp = 5,    // colour with 16-bit channels
    kLayerFolder = 6,   // no pixels
    kLayerVector = 7,   // shapes drawn into the 32-bit image
    kLayerText = 8,     // text drawn into the 32-bit image
    kLayerPen = 9,      // pen strokes drawn into the 32-bit image
    kLayerAdjust = 10,  // adjustment layer: no pixels and no size of its own
};

constexpr int32_t kLayerKindFirst = kLayer1bpp;
constexpr int32_t kLayerKindLast = kLayerAdjust;

constexpr bool IsValidLayerKind(int32_t kind) {
    return kind >= kLayerKindFirst && kind <= kLayerKindLast;
}
constexpr bool IsBitmapKind(int32_t kind) {
    return kind >= kLayer1bpp && kind <= kLayer64bpp;
}
constexpr bool IsBitmapOrPenKind(int32_t kind) {
    return IsBitmapKind(kind) || kind == kLayerPen;
}
constexpr bool IsBitmapOrFolderKind(int32_t kind) {
    return kind >= kLayer1bpp && kind <= kLayerFolder;
}
constexpr bool IsBitmapFolderOrPenKind(int32_t kind) {
    return IsBitmapOrFolderKind(kind) || kind == kLayerPen;
}
constexpr bool Is8or16bppKind(int32_t kind) {
    return kind == kLayer8bpp || kind == kLayer16bpp;
}
constexpr bool Is1or8bppKind(int32_t kind) {
    return kind == kLayer1bpp || kind == kLayer8bpp;
}
constexpr bool Is32or64bppKind(int32_t kind) {
    return kind == kLayer32bpp || kind == kLayer64bpp;
}
constexpr bool Uses32bppImageKind(int32_t kind) {
    return kind == kLayer32bpp || kind == kLayerText || kind == kLayerPen;
}

// Bits per pixel of the image that holds a kind's pixels (vector layers draw into the 32-bit
// image too); 0 for folders and numbers that are no kind.
constexpr int LayerKindDepth(int32_t kind) {
    switch (kind) {
        case kLayer1bpp:
            return 1;
        case kLayer8bpp:
            return 8;
        case kLayer16bpp:
            return 16;
        case kLayer32bpp:
        case kLayerVector:
        case kLayerText:
        case kLayerPen:
            return 32;
        case kLayer64bpp:
            return 64;
        default:
            return 0;
    }
}

// Bytes of one 128 x 128 tile of the raster a kind owns; 0 for kinds without a raster of their
// own (vector and text layers draw into an image they do not count, folders have none).
constexpr uint64_t TileBytesOfKind(int32_t kind) {
    return IsBitmapOrPenKind(kind) ? uint64_t(128) * 128 * uint64_t(LayerKindDepth(kind)) / 8 : 0;
}

// The type name the document writer uses, null for the 16-bit kind and for non-kinds; and back,
// 0 for an unknown name.
const char* LayerKindTypeName(int32_t kind);
int32_t LayerKindFromTypeName(const char* name);

}  // namespace neet
