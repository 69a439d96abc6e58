// Choosing and filling mip levels outside the chain's own rebuilds: which level a reduced view
// or thumbnail reads, the first coverage level of a 1-bit image, copies of whole level sets, and
// the mask's panel preview drawn from its levels.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "image/tiles/image_fwd.h"

namespace neet {

class CMangaLayerMask;

// Halvings of the base size, less one, after which both sides first fit within the wanted size
// (0 when one halving fits); 10 when ten halvings do not. Level 0 is then the base and level n
// the n-th level, so the level read is at most twice the wanted size.
int ChooseMipLevel(int baseWidth, int baseHeight, int wantedWidth, int wantedHeight);
template <class B, class L>
int ChooseMipLevel(const CImageTileMip<B, L>& chain, int wantedWidth, int wantedHeight) {
    if (!chain.base) return 10;  // nothing to read: as if no level fitted
    return ChooseMipLevel(chain.base->width, chain.base->height, wantedWidth, wantedHeight);
}

// The half-size 8-bit coverage level of a 1-bit image over a rectangle of its pixels (clipped;
// sides below 2 become 2): each level pixel is the coverage of its 2 x 2 block, 0, 64, 128, 192
// or 255. Absent tiles fill their whole 64 x 64 block at once.
void BuildLevel1From1bpp(CImageTile<CImage8, 128>& level, const CImageTile<CImage1, 128>& image,
                         int x, int y, int w, int h);

// Every level of dst resized to and copied from the same level of src. False when a level or
// tile could not be had.
bool CopyMipLevels(CImageTileMip<CImage8, CImage8>& dst,
                   const CImageTileMip<CImage8, CImage8>& src);
bool CopyMipLevels(CImageTileMip<CImage1, CImage8>& dst,
                   const CImageTileMip<CImage1, CImage8>& src);
bool CopyMipLevels(CImageTileMip<CImage16, CImage16>& dst,
                   const CImageTileMip<CImage16, CImage16>& src);
bool CopyMipLevels(CImageTileMip<CImage32, CImage32>& dst,
                   const CImageTileMip<CImage32, CImage32>& src);
bool CopyMipLevels(CImageTileMip<CImage64, CImage64>& dst,
                   const CImageTileMip<CImage64, CImage64>& src);

// The mask scaled into target from the level nearest the target's size, or the target cleared
// when the mask hides nothing. The mask's own preview passed as target is first fitted into the
// thumbnail square.
void DrawMaskPreview(CMangaLayerMask& mask, CImage16* target);

}  // namespace neet
