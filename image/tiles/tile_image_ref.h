// TTileImageRef: one handle for a tiled image of any of the five depths (1, 8, 16, 32, 64 bits),
// its depth tag and Visit, which calls a generic function once with the concrete image type, so
// code that works on "the layer's image" picks the depth once, outside its pixel loops.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "image/tiles/image_fwd.h"

namespace neet {

// Bits per pixel of a plain image class of the tiled images, and of a tiled image class.
template <class T>
struct TTileDepthOf;
template <>
struct TTileDepthOf<CImage1> : std::integral_constant<int, 1> {};
template <>
struct TTileDepthOf<CImage8> : std::integral_constant<int, 8> {};
template <>
struct TTileDepthOf<CImage16> : std::integral_constant<int, 16> {};
template <>
struct TTileDepthOf<CImage32> : std::integral_constant<int, 32> {};
template <>
struct TTileDepthOf<CImage64> : std::integral_constant<int, 64> {};
template <class T>
struct TTileDepthOf<CImageTile<T, 128>> : TTileDepthOf<T> {};
template <class T>
struct TTileDepthOf<const T> : TTileDepthOf<T> {};
template <class T>
constexpr int kTileDepth = TTileDepthOf<std::remove_reference_t<T>>::value;

class TTileImageRef {
public:
    TTileImageRef() = default;
    TTileImageRef(std::nullptr_t) {}
    // A null image gives an empty handle.
    template <class T>
    TTileImageRef(CImageTile<T, 128>* image)
        : image_(image), depth_(image ? TTileDepthOf<T>::value : 0) {}

    // 1, 8, 16, 32 or 64; 0 when empty.
    int Depth() const { return depth_; }
    bool IsEmpty() const { return depth_ == 0; }
    explicit operator bool() const { return depth_ != 0; }

    // The image when it is of that tiled class (CImageTile32 and so on), else null.
    template <class Tile>
    Tile* As() const {
        return depth_ == kTileDepth<Tile> ? static_cast<Tile*>(image_) : nullptr;
    }

    // f(image) with the image as its concrete tiled class, once; an empty handle calls nothing and
    // gives R() (nothing for void). Every depth instantiates f, and all must return one type:
    // branch on kTileDepth<decltype(image)> with if constexpr for depths f leaves alone.
    template <class F>
    auto Visit(F&& f) const -> decltype(f(std::declval<CImageTile<CImage32, 128>&>())) {
        using R = decltype(f(std::declval<CImageTile<CImage32, 128>&>()));
        switch (depth_) {
            case 1:
                return f(*static_cast<CImageTile<CImage1, 128>*>(image_));
            case 8:
                return f(*static_cast<CImageTile<CImage8, 128>*>(image_));
            case 16:
                return f(*static_cast<CImageTile<CImage16, 128>*>(image_));
            case 32:
                return f(*static_cast<CImageTile<CImage32, 128>*>(image_));
            case 64:
                return f(*static_cast<CImageTile<CImage64, 128>*>(image_));
            default:
                return R();
        }
    }

    friend bool operator==(const TTileImageRef& a, const TTileImageRef& b) {
        return a.image_ == b.image_;
    }
    friend bool operator!=(const TTileImageRef& a, const TTileImageRef& b) { return !(a == b); }

private:
    void* image_ = nullptr;
    int depth_ = 0;
};

}  // namespace neet
