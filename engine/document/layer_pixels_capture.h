// What a capture of the whole document taken elsewhere (the history step of an image resize)
// offers the resize: the 32-bit pixels of its layers as they were, so that each such layer may
// lend its old tiles to the layers after it and get its pixels back from the capture on failure.
#pragma once

namespace neet {

class CImage32;
class CMangaLayer;
template <class T, int N>
class CImageTile;

class CLayerPixelsCapture {
public:
    virtual ~CLayerPixelsCapture() = default;
    // Entries of the layer list when captured; a resize lends only when it is the document's.
    virtual int CapturedLayerCount() const = 0;
    // Whether the capture holds the 32-bit pixels of layer, at index in the list, as that very
    // layer's image holds them now (same layer, same kind, same size).
    virtual bool HoldsLayerPixels(int index, const CMangaLayer& layer) const = 0;
    // Writes the captured pixels of layer index into image; false when they could not all be.
    virtual bool RestoreLayerPixels(int index, CImageTile<CImage32, 128>& image) const = 0;
};

}  // namespace neet
