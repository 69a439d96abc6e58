// The layer pixel blocks of MDP files: a tiled image as a tile stream (each 128-pixel tile
// compressed on its own, written by several workers when the image is large) or as a row stream
// (whole padded rows), the block writers that store a layer's image and mask as chunks, and the
// readers that decode them back. Readers trust nothing in a body: every record is bounded by
// the body, every tile by the image's grid, and a tile that does not decode to exactly its raw
// size is reported, never kept half-written.
#pragma once

#include <cstdint>
#include <string>

#include "image/tiles/tile_image.h"

namespace neet {

class CBitStream;
class CMangaLayer;
class CPackReader;
class CPackWriter;
struct MDPSaveOptions;

// "binType" values of the XML part.
constexpr int kMDPBinRows = 1;
constexpr int kMDPBinTiles = 2;
// Tile record methods.
constexpr uint32_t kMDPTileZlib = 0;
constexpr uint32_t kMDPTileBlock = 2;
// The tile size streams are written with. Streams of other sizes (older writers) are read as
// square pieces of that side, up to a side whose pieces are still small to decode whole; a larger
// size is taken for damage.
constexpr uint32_t kMDPTileSize = 128;
constexpr uint32_t kMDPMaxReadTileSize = 1024;
inline bool MDPTileSizeReadable(uint32_t size) {
    return size >= 1 && size <= kMDPMaxReadTileSize;
}

// Bytes of one raw 128 x 128 tile, and the tiles per worker of the parallel writer (one worker
// per 4 MiB of raw tiles).
template <class T>
constexpr int MDPRawTileBytes() {
    return CImageTile<T, 128>::kTileRowBytes * 128;
}
template <class T>
constexpr int MDPTilesPerWorker() {
    return (4 << 20) / MDPRawTileBytes<T>();
}

// Decodes a tile stream of size bytes into image (sized by the caller, tiles left out keep their
// fill). Every record whose framing is whole is decoded; a tile outside the grid, a tile that does
// not decode to exactly its raw size, an unknown method or a tile size MDPTileSizeReadable refuses
// makes the result false, and so does a stream cut inside a record (nothing past the body is
// read). Uniform tiles are stored as fill values; 32- and 64-bit tiles have the colour of
// transparent pixels cleared. The framing is checked first; the records are then decoded by
// several workers when threading is on, each into tiles of its own (a stream that names one tile
// twice is decoded in stream order, the later record winning). A stream of another tile size is
// read on this thread, piece by piece at (column x size, row x size); pieces beyond the image are
// clipped away without failing, and the whole image is folded after.
template <class T>
bool ReadTiles(CImageTile<T, 128>& image, const uint8_t* body, int64_t size);
// Decodes a row stream; false for a body that is not a whole number of records (the rows before
// stay). Rows outside the image are passed over.
template <class T>
bool ReadRows(CImageTile<T, 128>& image, const uint8_t* body, int64_t size);

// Appends the image as a tile stream to the writer's current chunk body: compress 1 deflates
// each tile, 0 block-compresses it. With threading on, the records follow the parallel writer's
// order (worker k of min(tiles / MDPTilesPerWorker, thread limit), at least one, takes every
// worker-th tile from the k-th; the workers' records join in worker order) while every pool thread
// shares the compressing; with threading off, or fewer than 16 tiles, they are written row-major
// here. False when memory cannot be had, a tile does not compress within twice its raw size, or a
// write fails.
template <class T>
bool WriteTiles(const CImageTile<T, 128>& image, CPackWriter& out, int compress);
// The same on the calling thread, records in row-major order.
template <class T>
bool WriteTilesSequential(const CImageTile<T, 128>& image, CPackWriter& out, int compress);
// Appends the image as a row stream; false when the image's row buffer cannot be had. The caller
// checks the stream's failure flag.
template <class T>
bool WriteRows(const CImageTile<T, 128>& image, CBitStream& stream);

// Writes the image as one chunk: a tile stream for binType 2, a deflated row stream for 1; nothing
// for other types. False when memory cannot be had or a write fails.
template <class T>
bool WriteImageChunk(CPackWriter& writer, int binType, const std::string& name,
                     const CImageTile<T, 128>& image, int compress);

// Writes a layer's pixels (the image of its kind; 16-bit layers too) as one chunk. Kinds without
// pixels of their own, and layers the options pass over, write nothing and succeed.
bool WriteLayerImageBlock(CPackWriter& writer, int binType, const std::string& name,
                          const CMangaLayer& layer, const MDPSaveOptions& options);
// Writes a layer's mask as one tile-stream chunk; nothing for other block types, for layers
// without a mask and for layers the options pass over.
bool WriteLayerMaskBlock(CPackWriter& writer, int binType, const std::string& name,
                         const CMangaLayer& layer, const MDPSaveOptions& options);

// Reads the chunk name into image as a block of binType (row stream for any value but 2). False
// when the chunk is missing, unreadable or damaged; what was decoded before the damage stays.
template <class T>
bool ReadImageBlock(CPackReader& reader, const std::string& name, int binType,
                    CImageTile<T, 128>& image);
// The same into the image of the layer's kind (sized by the caller), or into its mask image;
// false also for a kind without pixels or a layer without a mask.
bool ReadLayerImageBlock(CPackReader& reader, const std::string& name, int binType,
                         CMangaLayer& layer);
bool ReadLayerMaskBlock(CPackReader& reader, const std::string& name, int binType,
                        CMangaLayer& layer);

}  // namespace neet
