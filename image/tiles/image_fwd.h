// Forward declarations of the plain and tiled image classes of every depth, for the headers that
// name them only by reference or pointer and so need not pull in their definitions.
#pragma once

namespace neet {

class CImage1;
class CImage8;
class CImage16;
class CImage32;
class CImage64;
template <class T, int N>
class CImageTile;
template <class B, class L>
class CImageTileMip;

}  // namespace neet
