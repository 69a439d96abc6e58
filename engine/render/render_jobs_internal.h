// The jobs of the parallel full renders and region maps: one band of 128 document rows each,
// drawn by the compositor with the worker's slot and moved into the caller's tiled targets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/system/parallel.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"

namespace neet {

class CImage8;
template <class T, int N>
class CImageTile;
class CMangaEngine;

constexpr int kRenderBandRows = 128;
// Bands are drawn this many columns at a time: the chunk and the folder and clip buffers the
// compositor sizes to it stay in the core's cache while every layer passes over them, and the
// per-slot buffers stay small.
constexpr int kRenderChunkColumns = 512;

// Draws band `band` of a picture `width` columns wide in chunks of kRenderChunkColumns into
// `chunk` (a CImage32 or CImage64, kept between calls), handing each to put(chunk, first column,
// columns); the last chunk is drawn whole but only its columns inside the width count. False
// when the chunk cannot be sized or a put failed.
template <class Image, class Put>
bool DrawBandInChunks(CMangaDrawer& drawer, Image& chunk, int width, const CMangaDrawOption& option,
                      int band, int slot, Put put) {
    if (width <= 0) return false;
    const int columns = width < kRenderChunkColumns ? width : kRenderChunkColumns;
    if (chunk.width != columns || chunk.height != kRenderBandRows || !chunk.HasPixels()) {
        if (!chunk.Resize(columns, kRenderBandRows) || !chunk.HasPixels()) return false;
    }
    bool ok = true;
    for (int x0 = 0; x0 < width; x0 += columns) {
        if constexpr (std::is_same_v<Image, CImage64>)
            drawer.Draw(nullptr, &chunk, option, band, -x0, slot);
        else
            drawer.Draw(&chunk, nullptr, option, band, -x0, slot);
        ok &= put(chunk, x0, width - x0 < columns ? width - x0 : columns);
    }
    return ok;
}

// One band of a parallel render: replaced into the 32-bit target and/or converted (code 0) into
// the 8-bit one, or drawn into its rows of a flat image.
struct CMangaBandJob {
    CImageTile<CImage32, 128>* target32 = nullptr;
    // Drawn in place, strips of whole rows at a time; each band owns its rows of it.
    CImage32* flat = nullptr;
    // Set when a pixel the band drew into the flat image is not opaque.
    std::atomic<bool>* flatTranslucent = nullptr;
    CImageTile<CImage8, 128>* target8 = nullptr;
    CMangaEngine* document = nullptr;
    const CMangaDrawOption* option = nullptr;
    int32_t band = 0;

    // band is the image reused between the jobs a worker runs; false when it cannot be sized or
    // a target row buffer or tile cannot be had.
    bool Run(CImage32& bandImage, int slot) const;

private:
    // The band's rows of a flat target alone, drawn where they lie.
    bool DrawFlatRows(int slot) const;
};

// One band of a region map: the difference mask (code 65) of the band against a colour.
struct CMangaRegionBandJob {
    CImageTile<CImage8, 128>* target = nullptr;
    CMangaEngine* document = nullptr;
    const CMangaDrawOption* option = nullptr;
    uint32_t reference = 0;
    int32_t band = 0;

    bool Run(CImage32& bandImage, int slot) const;
};

// Runs every band job on the parallel-for. With a progress callback each job is one item;
// without one the jobs are dealt round-robin into one list per thread, each list run in order by
// one worker on one band image. False when any job failed.
bool RunBandJobs(const std::vector<CMangaBandJob>& jobs, TProgressFunc progress);
// One item per job, with the callback.
bool RunRegionBandJobs(const std::vector<CMangaRegionBandJob>& jobs, TProgressFunc progress);

}  // namespace neet
