// The document's merged picture as the region searches read it: a tiled image whose tiles are
// composited the first time a search reaches them, so a click on a small area composites only
// the tiles around it.
#pragma once

#include <cstdint>
#include <vector>

#include "image/tiles/tile_image.h"

namespace neet {

class CMangaEngine;
class CMangaSelection;

// Made and read by the one thread that runs the search; the document must not change meanwhile.
class CMergedTiles {
public:
    // Sizes the grid to the document, nothing composited yet; tiles of an earlier search of a
    // document of the same size keep their blocks, to be composited over. With
    // withSelection the current selection pulls selected pixels toward mid-grey, as the tinted
    // merged rows show them. False when the grid cannot be had, the document has no compositor,
    // or withSelection is asked with no current selection.
    bool Begin(CMangaEngine& engine, bool withSelection);

    // Tile `index` of the grid, composited on first use. Null when it cannot be had; Failed()
    // then stays true, and the image reads the tile as transparent.
    const CImage32* Tile(int index) {
        return fresh[size_t(index)] ? image.tiles[index] : Compose(index);
    }
    // The merged pixel at a document point inside the grid, its tile composited first.
    uint32_t Pixel(int x, int y) {
        Tile(x / CImageTile32::kTileSize + (y / CImageTile32::kTileSize) * image.columns);
        return image.GetPixel(x, y);
    }
    // Composites every tile. False when one could not be had.
    bool ComposeAll();
    bool Failed() const { return failed; }
    // The tiles composited so far; the others hold anything.
    const CImageTile32& Image() const { return image; }
    // Tiles composited since Begin.
    int CountComposed() const;
    // Gives the tiles back once they hold more than kKeptBytes, so a search of a huge document
    // does not keep its merged picture resident until the next one.
    void Trim();
    static constexpr size_t kKeptBytes = size_t(128) << 20;

private:
    const CImage32* Compose(int index);

    CMangaEngine* engine = nullptr;
    const CMangaSelection* selection = nullptr;
    CImageTile32 image;
    std::vector<uint8_t> fresh;  // per tile: composited since Begin
    bool failed = false;
};

// The merged tiles of the calling thread, kept between its searches so that a click does not map
// and clear a document's worth of fresh pages.
CMergedTiles& ThreadMergedTiles();

// Trims the calling thread's merged tiles when the search using them ends.
struct TTrimMergedTiles {
    CMergedTiles& tiles;
    ~TTrimMergedTiles() { tiles.Trim(); }
};

}  // namespace neet
