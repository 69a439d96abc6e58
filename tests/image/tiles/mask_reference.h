// A plain reference for the mask grow and shrink tests: masks copied into plain value lists and the
// extreme over square, cross and disc windows worked out pixel by pixel with no sliding or
// separation tricks, compiled optimised because the tests call it over whole masks many times.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "image/tiles/tile_image.h"

namespace neet {
namespace mask_reference {

// A plain copy of a mask: w x h values in row order.
struct TPlain {
    int w = 0, h = 0;
    std::vector<int> v;
};

TPlain ToPlain(const CImageTile8& m);
TPlain ToPlain(const CImageTile1& m);

// The extreme over a window given by its rows (dy, half-width), outside reading `outside`. A square
// is every row at half-width n.
TPlain Window(const TPlain& s, const std::vector<std::pair<int, int>>& rows, bool isMax,
              int outside);

// The square by rows then columns (exact for a square); fast enough for large n.
TPlain Square(const TPlain& s, int n, bool isMax, int outside);

// The rows of the disc of radius n as (dy, half-width).
std::vector<std::pair<int, int>> DiscRows(int n);

// The larger of the row and the column of half-length n, outside reading 0.
TPlain Cross(const TPlain& s, int n);

// Fails the test at the first differing value, naming `what` and the pixel.
void ExpectSame(const TPlain& got, const TPlain& want, const std::string& what);

}  // namespace mask_reference
}  // namespace neet
