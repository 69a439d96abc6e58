// The history's tile stores: the 128 x 128 tiles of one tiled image that a history step may
// change, kept empty, as one uniform value or compressed, so that undo or redo writes them back.
// Large saves and restores spread their tiles over the thread pool; the records are the same.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "image/tiles/image_fwd.h"

namespace neet {

class CBitStream;

// How a store's save or restore spreads its tiles over threads: by the amount of work, or forced
// one way (tests and benchmarks compare the two; the records and the image are the same).
enum class TTileThreading { kAuto, kSerial, kParallel };

// Tests and benchmarks: how the stores left at kAuto spread their tiles, for the whole process
// (kAuto, the default: by the amount of work). Lets a test run whole history steps both ways.
void SetUndoTileThreading(TTileThreading threading);

// Tiles a save may take over instead of packing its own: while a donation is open on a thread,
// every save on that thread of an offered image takes the donor's allocated tiles at the cells it
// saves and keeps them as they are, leaving those cells of the donor unallocated. The donor must
// hold, at every allocated cell, exactly the pixels the image holds there (a copy kept before an
// edit that was then put back). Offers hold pointers: the images outlive the donation.
class CUndoTileDonation {
public:
    CUndoTileDonation();
    ~CUndoTileDonation();
    CUndoTileDonation(const CUndoTileDonation&) = delete;
    CUndoTileDonation& operator=(const CUndoTileDonation&) = delete;

    // A donor of another size than the image is passed over.
    template <class T>
    void Offer(const CImageTile<T, 128>& image, CImageTile<T, 128>& donor);
    // The donor offered for image on this thread, or null.
    template <class T>
    static CImageTile<T, 128>* DonorFor(const CImageTile<T, 128>& image);

private:
    CUndoTileDonation* outer = nullptr;
    struct TOffer {
        const void* image;
        void* donor;
        int bits;
    };
    std::vector<TOffer> offers;
};

// One store per tile depth; T is the tile image class (CImage1 ... CImage64).
template <class T>
class CMangaUndoTiles {
public:
    using Image = CImageTile<T, 128>;

    // Record kinds in the stream.
    static constexpr int kKindStored = 0;
    static constexpr int kKindCompressed = 1;
    // A tile taken over from a donor, kept beside the records; the record holds its index.
    static constexpr int kKindAdopted = 2;
    static constexpr int kKindEmpty = 128;
    static constexpr int kKindUniform = 255;

    // mode 0 keeps pixel tiles as they are, 1 compresses them.
    explicit CMangaUndoTiles(int mode = 1);
    ~CMangaUndoTiles();
    CMangaUndoTiles(const CMangaUndoTiles&) = delete;
    CMangaUndoTiles& operator=(const CMangaUndoTiles&) = delete;

    // Saves the tiles meeting rect (null: the whole image); fold records a tile whose pixels are
    // all equal as one value. Replaces what the store held. False, the store left unsaved, when
    // memory for the records could not be had.
    bool SaveRect(const Image& image, const TRect* rect, bool fold);
    // Saves the cells the grid flags. A grid that flags nothing saves nothing and leaves the
    // store as it was (true).
    bool SaveDirty(const Image& image, const CDirtyTileGrid& grid, bool fold);
    // Writes the saved tiles back. False, with the image untouched, when nothing was saved, the
    // image's size differs from the saved one, a tile cannot be allocated or the records are
    // damaged (a cell recorded twice included); a packed tile that does not unpack whole is found
    // only while writing, and its cell is then left at its fill value. The store stays as it is,
    // so it can be restored again.
    bool Restore(Image& image) const;

    bool IsSaved() const { return saved; }
    int64_t GetMode() const { return mode; }
    // Bytes of the stream's buffer and of the tiles taken over (what the history counts against
    // its budget).
    int64_t GetMemorySize() const;
    // Tiles the last save took over from a donor.
    int GetAdoptedCount() const { return static_cast<int>(adopted.size()); }
    // Bytes of records written by the last save.
    int GetStoredBytes() const { return length; }
    // The records, for writers that keep stores elsewhere (and tests that damage them).
    CBitStream* GetStream() { return stream.get(); }
    // Tests: makes the next saves fail as if the record memory could not be had.
    void SimulateAllocationFailure(bool on) { failAllocations = on; }
    void SetThreading(TTileThreading t) { threading = t; }

    bool saved = false;
    int64_t mode = 1;
    int width = 0;
    int height = 0;

private:
    std::unique_ptr<CBitStream> stream;
    std::vector<std::unique_ptr<T>> adopted;
    int length = 0;
    bool failAllocations = false;
    TTileThreading threading = TTileThreading::kAuto;

    // cells holds count (column, row) pairs.
    bool SaveCells(const Image& image, const int* cells, int count, bool fold);
    void Drop();
};

using CMangaUndoTiles1 = CMangaUndoTiles<CImage1>;
using CMangaUndoTiles8 = CMangaUndoTiles<CImage8>;
using CMangaUndoTiles16 = CMangaUndoTiles<CImage16>;
using CMangaUndoTiles32 = CMangaUndoTiles<CImage32>;
using CMangaUndoTiles64 = CMangaUndoTiles<CImage64>;

extern template class CMangaUndoTiles<CImage1>;
extern template class CMangaUndoTiles<CImage8>;
extern template class CMangaUndoTiles<CImage16>;
extern template class CMangaUndoTiles<CImage32>;
extern template class CMangaUndoTiles<CImage64>;

}  // namespace neet
