// Mip-map chains of tiled images: ten reduced copies of a base image, each level the 2 x 2
// reduction of the level above, for zoomed-out views, the navigator and thumbnails. One chain
// template serves every depth (8 over 8, 8 over 1, 16, 32 and 64 bits), with whole, rectangle and
// parallel rebuilds that all leave the same levels.
//
// Names other parts of the program know the chain and its rebuilds by:
//
// | other name                                              | here                               |
// |---------------------------------------------------------|------------------------------------|
// | CMipmap8, CMipmap16, CMipmap32, CMipmap64               | CImageTileMip<...> (aliases below) |
// | InitMipLevels, InitMipmapChain, CImageTileMip64         | constructor                        |
// | AttachBase                                              | AttachBase                         |
// | AllocMipLevels, ResizeLevels, Resize16/32/64            | ResizeLevels (AllocMipLevels too)  |
// | ClearLevels, ResetMipLevels8/32/1                       | ClearLevels                        |
// | ReduceTile2x2, BuildLevel8, BuildLevel8From1,           | ReduceLevel (static; one level     |
// |   CMipmap8::BuildLevel, CMipmap8::BuildLevelFrom1       |   rebuilt whole from another)      |
// | RebuildLevel, BuildNextLevel8, BuildNextLevel1          | RebuildLevel                       |
// | RebuildLevels, Rebuild8, Rebuild16, Rebuild32           | RebuildLevels (serial, whole)      |
// | RebuildFull, CMipmap::RebuildFull                       | RebuildFull (parallel, whole)      |
// | RebuildAll8, RebuildAll1, BuildMipChain1                | RebuildAll (resize, then whole)    |
// | RebuildRectSerial8/16/32/64, UpdateRect32,              | RebuildRectSerial                  |
// |   BuildLevelRect8/16/32, ReduceTiles                    |                                    |
// | RebuildRectParallel, RebuildRect, CMipmapNN::UpdateRect,| RebuildRect (parallel over tiles   |
// |   UpdateLevelsFrom1bpp                                  |   once a level's range is large)   |
// | OptimizeRect8/16/32/64/1                                | OptimizeRect                       |
// | LevelBytes32                                            | LevelBytes                         |
// | ReduceTile8/16/32/64 (family ReduceTile)                | ReduceTile8/16/32/64, ReduceTile1  |
// | RunMipReduceJobs, MipReduceJob, MipReduceGroupJob       | RunMipReduceJobs, GroupMipRecords  |
//
// Every level is kept in one form: a level tile is a fill value exactly when all its pixels are
// equal, so a chain rebuilt by parts holds the same tiles, byte for byte, as one rebuilt whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/image_fwd.h"

namespace neet {

constexpr int kMipLevelCount = 10;

// Side of level n (1..10) for a base side: trunc(side * 0.5^n), an odd result raised by one,
// never below 1. Every level comes from the base side, so a level is not always half the last.
int MipLevelSide(int baseSide, int level);

// The 2 x 2 reduction of one block a b / c d per depth. Colour depths weight the channels by
// alpha, so transparent pixels add no colour and a block whose alpha comes out 0 is 0 (no colour
// under alpha 0); equal alphas give plain means. 64-bit weighs by quartered alphas.
uint8_t MipReduce8(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
uint16_t MipReduce16(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
uint32_t MipReduce32(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
uint64_t MipReduce64(uint64_t a, uint64_t b, uint64_t c, uint64_t d);
// Coverage of a block of 1-bit pixels with setCount of four set: 0, 64, 128, 192, 255.
uint8_t MipCoverage1(int setCount);

// One source tile (128 x 128, its first pixel; null for an absent tile, which reads as fill)
// reduced into a 64 x 64 quadrant whose rows lie 128 pixels apart. True when the quadrant came
// out one value, given in value. A uniform source costs a fill, not 4096 averages. Touches only
// the two blocks, so distinct quadrants may be reduced on many threads at once.
bool ReduceTile1(const uint8_t* source, uint8_t* quadrant, uint64_t fill, uint64_t& value);
bool ReduceTile8(const uint8_t* source, uint8_t* quadrant, uint64_t fill, uint64_t& value);
bool ReduceTile16(const uint16_t* source, uint16_t* quadrant, uint64_t fill, uint64_t& value);
bool ReduceTile32(const uint32_t* source, uint32_t* quadrant, uint64_t fill, uint64_t& value);
bool ReduceTile64(const uint64_t* source, uint64_t* quadrant, uint64_t fill, uint64_t& value);

// One reduce job: a source tile into one quadrant of an allocated level tile.
struct TMipReduceRecord {
    const void* source = nullptr;  // first pixel of the source tile; null when absent
    void* quadrant = nullptr;      // first pixel of the destination quadrant
    uint64_t fill = 0;             // the source tile's fill value
    uint64_t value = 0;            // out: the quadrant's one value when uniform
    bool uniform = false;          // out
};
using TMipReduceKernel = bool (*)(const void* source, void* quadrant, uint64_t fill,
                                  uint64_t& value);

// How records are spread over workers: one group per record when there are no more records than
// workers, else `workers` groups where group t holds the indices j with j mod workers = t.
std::vector<std::vector<int>> GroupMipRecords(int recordCount, int workers);
// Runs every record through the kernel on the thread pool (requested 0: automatic) and returns
// when all are done. Jobs never allocate and write only their own quadrant.
void RunMipReduceJobs(std::vector<TMipReduceRecord>& records, TMipReduceKernel kernel,
                      int requestedThreads);
// Tests: how many times the rebuilds have handed a level to the thread pool (a level
// range of fewer than 16 source tiles is reduced on the calling thread instead).
uint64_t CountMipJobRuns();

// The chain. B is the base's pixel class, L the levels' (8-bit levels over a 1-bit base hold
// coverage 0..255). The base is not owned; the ten levels are.
template <class B, class L = B>
class CImageTileMip {
public:
    using BaseImage = CImageTile<B, 128>;
    using LevelImage = CImageTile<L, 128>;

    // Ten empty levels (0 x 0); a level that cannot be had stays null and is passed over.
    CImageTileMip();
    ~CImageTileMip();
    CImageTileMip(const CImageTileMip&) = delete;
    CImageTileMip& operator=(const CImageTileMip&) = delete;

    // Points the chain at image and sizes the levels from it (cleared). False for null.
    bool AttachBase(BaseImage* image);
    void DestroyLevels();
    // Sizes every level from the base and clears it; a level keeps its grid when its size does
    // not change, and a new size lifts its counters past the old maximum. False without a base.
    bool ResizeLevels();
    // Every level back to its default fill; sizes kept.
    void ClearLevels();
    // Level n (1..10); 0 is the base when base and levels share a depth; null otherwise.
    LevelImage* GetLevel(int n) const;

    // Whole rebuilds; false without a base. RebuildLevels runs on the calling thread,
    // RebuildFull shares whole level tiles among the pool's workers once a level is large,
    // RebuildAll first sizes the levels.
    bool RebuildLevels();
    bool RebuildFull();
    bool RebuildAll();
    // Level n + 1 from level n (0: the base), whole. False without a base or outside 0..9.
    bool RebuildLevel(int n);
    // Levels 1..levelCount over the part of the base that rect (base pixels) reaches: every
    // level tile the change reaches is recomputed, the rest is kept. Levels must be sized for
    // the base. Nothing (false) without a base or when rect misses it. RebuildRect may start at
    // a later level when the ones above it are already current there (each level is reduced
    // from the one before).
    bool RebuildRectSerial(const TRect& rect, int levelCount = kMipLevelCount);
    bool RebuildRect(const TRect& rect, int levelCount = kMipLevelCount, int firstLevel = 1);
    bool UpdateRect(const TRect& rect, int levelCount = kMipLevelCount) {
        return RebuildRect(rect, levelCount);
    }
    // RebuildRect from the first level, and copy given the cells of the base that meet copyRect
    // as its CopyTilesFrom gives them: the first level's pass copies the tiles it reduces while
    // they are at hand, so a stroke's end reads its tiles once for its levels and its backup;
    // cells the pass does not reach are copied after it. False, nothing done, without a base or
    // when copy is the base or not its size; else whether every tile of the copy could be had.
    bool RebuildRectCopying(const TRect& rect, int levelCount, BaseImage& copy,
                            const TRect& copyRect);
    // Folds uniform tiles of levels firstLevel..levelCount over the part of the base rect
    // reaches back into fills.
    void OptimizeRect(const TRect& rect, int levelCount = kMipLevelCount, int firstLevel = 1);
    // Bytes of the allocated tiles of levels 1..10.
    size_t LevelBytes() const;

    // One destination level rebuilt whole from a source level (the base or a level) of the same
    // size relation; nothing when either is null. Serial.
    template <class S>
    static void ReduceLevel(LevelImage* destination, const CImageTile<S, 128>* source);
    template <class S>
    static void ReduceTile2x2(LevelImage* destination, const CImageTile<S, 128>* source) {
        ReduceLevel(destination, source);
    }

    BaseImage* base = nullptr;
    LevelImage* levels[kMipLevelCount] = {};
};

using CImageTileMip1 = CImageTileMip<CImage1, CImage8>;
using CImageTileMip8 = CImageTileMip<CImage8>;
using CImageTileMip16 = CImageTileMip<CImage16>;
using CImageTileMip32 = CImageTileMip<CImage32>;
using CImageTileMip64 = CImageTileMip<CImage64>;
using CMipmap8 = CImageTileMip8;
using CMipmap16 = CImageTileMip16;
using CMipmap32 = CImageTileMip32;
using CMipmap64 = CImageTileMip64;

// The sizing of the 8-bit chains under its other name.
inline bool AllocMipLevels(CImageTileMip8& chain) {
    return chain.ResizeLevels();
}
inline bool AllocMipLevels(CImageTileMip1& chain) {
    return chain.ResizeLevels();
}

extern template class CImageTileMip<CImage1, CImage8>;
extern template class CImageTileMip<CImage8>;
extern template class CImageTileMip<CImage16>;
extern template class CImageTileMip<CImage32>;
extern template class CImageTileMip<CImage64>;

}  // namespace neet
