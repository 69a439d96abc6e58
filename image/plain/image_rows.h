// A run of rows of a plain 32-bit image seen as an image of its own, so work split in bands can
// draw straight into its part of a larger picture instead of into a copy pasted back.
#pragma once

#include "image/plain/image.h"

namespace neet {

// Rows top .. top + rows - 1 of the image (clipped to it), written in place. The image must
// stay alive and keep its size while this lives. Empty (no pixels) when nothing is left after
// clipping or the image does not keep its rows in one block. It cannot be resized.
class CImage32Rows : public CImage32 {
public:
    CImage32Rows(CImage32& image, int top, int rows);
    ~CImage32Rows() override;
    CImage32Rows(const CImage32Rows&) = delete;
    CImage32Rows& operator=(const CImage32Rows&) = delete;

    bool IsLinear() const override { return true; }
    // The rows belong to the image: nothing is freed.
    void FreePixels() override {}
    // Only its own size is accepted.
    bool Resize(int w, int h) override { return pixels && w == width && h == height; }
};

}  // namespace neet
