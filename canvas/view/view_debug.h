// The label of one cell of the "Show Layer Tile Edit Count" debug display.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

// The tile record keeps no counters besides the change counter; the two others the label shows
// therefore read 0.
constexpr uint64_t kTileSecondCounter = 0;
constexpr uint64_t kTileThirdCounter = 0;

// "a - b" for the change counter a and the third counter b, then the tile's state: " *" changed
// since the second counter, else " +" allocated, else " #" a non-zero fill, else nothing.
template <class Tiled>
std::wstring TileEditCountLabel(const Tiled& image, int col, int row) {
    const uint64_t counter = image.GetCounter(col, row);
    std::wstring text = std::to_wstring(counter) + L" - " + std::to_wstring(kTileThirdCounter);
    if (counter != kTileSecondCounter)
        text += L" *";
    else if (image.IsTileAllocated(col, row))
        text += L" +";
    else if (image.GetTileFill(col, row) != 0)
        text += L" #";
    return text;
}

}  // namespace neet
