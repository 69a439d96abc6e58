#include "engine/history/undo_tiles.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "base/io/bit_stream.h"
#include "base/io/block_compress.h"
#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kTile = 128;
constexpr int kStoreChunk = 1024;

// Bounds-checked little-endian reads over the saved records; any read past the end fails the
// reader for good, so a damaged store can never read outside its buffer.
class CRecordReader {
public:
    CRecordReader(const uint8_t* data, int size) : data(data), size(size) {}
    bool Int(int32_t& v) {
        uint32_t u = 0;
        if (!Bytes(&u, 4)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Bytes(void* out, int n) {
        const uint8_t* p = Take(n);
        if (!p) return false;
        if (n > 0) std::memcpy(out, p, static_cast<size_t>(n));
        return true;
    }
    const uint8_t* Take(int n) {
        if (failed || n < 0 || n > size - position) {
            failed = true;
            return nullptr;
        }
        const uint8_t* p = data + position;
        position += n;
        return p;
    }
    bool Align() { return Take((4 - (position & 3)) & 3) != nullptr; }

private:
    const uint8_t* data;
    int size;
    int position = 0;
    bool failed = false;
};

// All pixels of a tile equal; the value is returned through value.
template <class Tiled>
bool TileIsUniform(const uint8_t* pixels, typename Tiled::Pixel& value) {
    using Pixel = typename Tiled::Pixel;
    constexpr int kBytes = Tiled::kTileRowBytes * kTile;
    if constexpr (Tiled::kBitsPerPixel == 1) {
        const uint8_t first = pixels[0];
        if (first != 0x00 && first != 0xFF) return false;
        for (int i = 1; i < kBytes; ++i)
            if (pixels[i] != first) return false;
        value = static_cast<Pixel>(first & 1);
        return true;
    } else {
        const Pixel* p = reinterpret_cast<const Pixel*>(pixels);
        constexpr int kCount = kTile * kTile;
        const Pixel first = p[0];
        // Branch-free inner accumulation so the whole tile is one vectorised pass.
        Pixel diff = 0;
        for (int i = 1; i < kCount; ++i) diff |= static_cast<Pixel>(p[i] ^ first);
        value = first;
        return diff == 0;
    }
}

template <class Pixel>
void WriteValue(CBitStream& s, Pixel value) {
    uint8_t bytes[sizeof(Pixel)];
    for (size_t i = 0; i < sizeof(Pixel); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    s.WriteBytes(bytes, static_cast<int>(sizeof(Pixel)));
    s.PadTo4(false);
}

template <class Pixel>
bool ReadValue(CRecordReader& r, Pixel& value) {
    uint8_t bytes[sizeof(Pixel)];
    if (!r.Bytes(bytes, static_cast<int>(sizeof(Pixel))) || !r.Align()) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(Pixel); ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    value = static_cast<Pixel>(v);
    return true;
}

void WriteCounter(CBitStream& s, uint64_t counter) {
    s.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(counter)));
    s.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(counter >> 32)));
}

// The innermost open donation of this thread.
thread_local CUndoTileDonation* gDonation = nullptr;

// One parsed record; payload points into the store's buffer (or an adopted tile).
struct TRecord {
    int col = 0;
    int row = 0;
    int kind = 0;
    uint64_t counter = 0;
    uint64_t value = 0;
    const uint8_t* payload = nullptr;
    int payloadSize = 0;
};

// The record kinds, alike at every depth.
using Kinds = CMangaUndoTiles<CImage1>;

// One position of a save: what the grid holds there, then the record it becomes. Positions are
// settled independently (in parallel for large saves) and written in their order afterwards.
struct TSaveCell {
    int col = 0;
    int row = 0;
    uint64_t counter = 0;
    const uint8_t* pixels = nullptr;  // the allocated tile's pixels, or none
    uint64_t value = 0;               // the fill, or the value a folded tile has
    int kind = 0;
    const uint8_t* payload = nullptr;  // the tile's own pixels or packed
    int payloadSize = 0;
    std::unique_ptr<uint8_t[]> packed;
};

// Below this many pixel bytes to compress or decode (two 32-bit tiles), handing tiles to the pool
// costs about what it gives; from three such tiles on it gains half the time (tile store
// benchmark).
constexpr int64_t kParallelMinBytes = 128 * 1024;

std::atomic<TTileThreading> gThreading{TTileThreading::kAuto};

// Runners for items tiles of work bytes in all; 1 runs them on the calling thread.
int ChooseRunners(TTileThreading threading, int items, int64_t bytes) {
    if (threading == TTileThreading::kAuto) threading = gThreading.load(std::memory_order_relaxed);
    if (items < 2 || threading == TTileThreading::kSerial) return 1;
    if (threading == TTileThreading::kAuto && (bytes < kParallelMinBytes || !IsMultiThreaded()))
        return 1;
    return std::min(GetThreadLimit(), items);
}

// The shared list of a parallel tile pass: every runner takes the next index until none is left,
// so a slow tile never keeps the other runners waiting behind it.
template <class Fn>
struct TTileQueue {
    const Fn* fn = nullptr;
    int count = 0;
    std::atomic<int> next{0};
};

template <class Fn>
void TileQueueEntry(TParallelFuncParam* param) {
    auto* queue = static_cast<TTileQueue<Fn>*>(TParallelFuncParam::GetItem(param));
    for (int i = queue->next.fetch_add(1, std::memory_order_relaxed); i < queue->count;
         i = queue->next.fetch_add(1, std::memory_order_relaxed))
        (*queue->fn)(i, param->threadIndex);
}

// Calls fn(index, slot) for every index below count; slot < runners names the runner, so it can
// keep its own scratch. One runner works on the calling thread.
template <class Fn>
void RunTileQueue(int count, int runners, const Fn& fn) {
    if (runners <= 1) {
        for (int i = 0; i < count; ++i) fn(i, 0);
        return;
    }
    TTileQueue<Fn> queue;
    queue.fn = &fn;
    queue.count = count;
    std::vector<void*> items(static_cast<size_t>(runners), &queue);
    TParallelFunc run(TileQueueEntry<Fn>);
    run.threads = runners;
    run.Run(items);
}

// Settles one position of a save: empty, uniform, packed into scratch and kept in a buffer of
// its own, or the tile's pixels as they are. False when that buffer cannot be had or the records
// would outgrow what a stream can address (payloadBytes counts every position's payload).
template <class Tiled>
bool SettleCell(TSaveCell& cell, bool fold, int64_t mode, uint8_t* scratch,
                std::atomic<int64_t>& payloadBytes) {
    using Pixel = typename Tiled::Pixel;
    constexpr int kRaw = Tiled::kTileRowBytes * kTile;
    Pixel value = static_cast<Pixel>(cell.value);
    if (!cell.pixels || (fold && TileIsUniform<Tiled>(cell.pixels, value))) {
        cell.value = value;
        cell.kind = value == 0 ? Kinds::kKindEmpty : Kinds::kKindUniform;
        return true;
    }
    // The compressor picks the level by size (2 from 64 KiB on). Level 1 packs 32-bit tiles
    // barely faster but unpacks them slower and keeps more (tile store benchmark), so it stays.
    const int packed =
        mode == Kinds::kKindCompressed ? fastlz_compress(cell.pixels, kRaw, scratch) : 0;
    // Incompressible tiles are kept as they are: never larger than the raw bytes.
    const bool keepPacked = packed > 0 && packed < kRaw;
    const int size = keepPacked ? packed : kRaw;
    if (payloadBytes.fetch_add(size, std::memory_order_relaxed) + size > INT_MAX) return false;
    cell.payloadSize = size;
    if (!keepPacked) {
        cell.kind = Kinds::kKindStored;
        cell.payload = cell.pixels;
        return true;
    }
    cell.packed.reset(AllocationAllowed() ? new (std::nothrow) uint8_t[static_cast<size_t>(size)]
                                          : nullptr);
    if (!cell.packed) return false;
    std::memcpy(cell.packed.get(), scratch, static_cast<size_t>(size));
    cell.kind = Kinds::kKindCompressed;
    cell.payload = cell.packed.get();
    return true;
}

// The bytes a settled position's record takes in the stream.
template <class Pixel>
int64_t RecordBytes(const TSaveCell& cell) {
    int64_t n = 20;  // column, row, kind, counter
    if (cell.kind == Kinds::kKindUniform) n += (sizeof(Pixel) + 3) / 4 * 4;
    if (cell.kind == Kinds::kKindAdopted) n += 4;
    if (cell.payload) n += 4 + (static_cast<int64_t>(cell.payloadSize) + 3) / 4 * 4;
    return n;
}

}  // namespace

CUndoTileDonation::CUndoTileDonation() : outer(gDonation) {
    gDonation = this;
}

CUndoTileDonation::~CUndoTileDonation() {
    gDonation = outer;
}

template <class T>
void CUndoTileDonation::Offer(const CImageTile<T, 128>& image, CImageTile<T, 128>& donor) {
    if (donor.width != image.width || donor.height != image.height) return;
    offers.push_back(TOffer{&image, &donor, CImageTile<T, 128>::kBitsPerPixel});
}

template <class T>
CImageTile<T, 128>* CUndoTileDonation::DonorFor(const CImageTile<T, 128>& image) {
    for (CUndoTileDonation* d = gDonation; d; d = d->outer)
        for (const TOffer& o : d->offers)
            if (o.image == &image && o.bits == CImageTile<T, 128>::kBitsPerPixel)
                return static_cast<CImageTile<T, 128>*>(o.donor);
    return nullptr;
}

void SetUndoTileThreading(TTileThreading threading) {
    gThreading.store(threading, std::memory_order_relaxed);
}

template <class T>
CMangaUndoTiles<T>::CMangaUndoTiles(int m)
    : mode(m), stream(new (std::nothrow) CBitStream(kStoreChunk)) {}

template <class T>
CMangaUndoTiles<T>::~CMangaUndoTiles() = default;

template <class T>
int64_t CMangaUndoTiles<T>::GetMemorySize() const {
    constexpr int64_t kTileBytes = Image::kTileRowBytes * kTile + sizeof(T);
    return (stream ? stream->GetCapacity() : 0) + static_cast<int64_t>(adopted.size()) * kTileBytes;
}

template <class T>
void CMangaUndoTiles<T>::Drop() {
    // The stream's failure is sticky, so a fresh one replaces it.
    stream.reset(new (std::nothrow) CBitStream(kStoreChunk));
    adopted.clear();
    length = 0;
    saved = false;
}

template <class T>
bool CMangaUndoTiles<T>::SaveRect(const Image& image, const TRect* rect, bool fold) {
    int64_t x0 = 0, y0 = 0, x1 = image.width, y1 = image.height;
    if (rect) {
        x0 = std::max<int64_t>(x0, rect->x);
        y0 = std::max<int64_t>(y0, rect->y);
        x1 = std::min<int64_t>(x1, static_cast<int64_t>(rect->x) + rect->w);
        y1 = std::min<int64_t>(y1, static_cast<int64_t>(rect->y) + rect->h);
    }
    std::vector<int> cells;
    if (x0 < x1 && y0 < y1) {
        const int c0 = static_cast<int>(x0 / kTile), r0 = static_cast<int>(y0 / kTile);
        const int c1 = static_cast<int>((x1 + kTile - 1) / kTile);
        const int r1 = static_cast<int>((y1 + kTile - 1) / kTile);
        cells.reserve(static_cast<size_t>(c1 - c0) * static_cast<size_t>(r1 - r0) * 2);
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) {
                cells.push_back(c);
                cells.push_back(r);
            }
    }
    width = image.width;
    height = image.height;
    return SaveCells(image, cells.data(), static_cast<int>(cells.size() / 2), fold);
}

template <class T>
bool CMangaUndoTiles<T>::SaveDirty(const Image& image, const CDirtyTileGrid& grid, bool fold) {
    std::vector<TRect> rects;
    grid.GetDirtyRects(rects);
    std::vector<int> cells;
    for (const TRect& r : rects) {
        if (r.x < 0 || r.y < 0) continue;
        const int c = r.x / kTile, row = r.y / kTile;
        if (!image.InGrid(c, row)) continue;
        cells.push_back(c);
        cells.push_back(row);
    }
    if (cells.empty()) return true;
    width = image.width;
    height = image.height;
    return SaveCells(image, cells.data(), static_cast<int>(cells.size() / 2), fold);
}

template <class T>
bool CMangaUndoTiles<T>::SaveCells(const Image& image, const int* cells, int count, bool fold) {
    using Pixel = typename Image::Pixel;
    constexpr int kRaw = Image::kTileRowBytes * kTile;
    if (failAllocations || !stream) {
        Drop();
        return false;
    }
    std::vector<TSaveCell> list(static_cast<size_t>(count));
    // A donor's tiles are taken as they are (their cells are settled already); without the room
    // to list them the save packs them like any other.
    Image* donor = CUndoTileDonation::DonorFor(image);
    std::vector<std::unique_ptr<T>> taken;
    if (donor && !AllocationAllowed()) donor = nullptr;
    if (donor) {
        taken.reserve(static_cast<size_t>(count));
        if (taken.capacity() < static_cast<size_t>(count)) donor = nullptr;
    }
    int pixelTiles = 0;
    for (int i = 0; i < count; ++i) {
        TSaveCell& cell = list[static_cast<size_t>(i)];
        cell.col = cells[2 * i];
        cell.row = cells[2 * i + 1];
        cell.counter = image.GetCounter(cell.col, cell.row);
        cell.value = image.GetTileFill(cell.col, cell.row);
        if (donor && donor->IsTileAllocated(cell.col, cell.row)) {
            T*& tile = donor->tiles[cell.col + cell.row * donor->columns];
            cell.kind = kKindAdopted;
            cell.value = taken.size();
            taken.emplace_back(tile);
            tile = nullptr;
            continue;
        }
        if (image.IsTileAllocated(cell.col, cell.row)) {
            cell.pixels = image.tiles[cell.col + cell.row * image.columns]->pixels;
            ++pixelTiles;
        }
    }

    // Settling is all the work (the fold test, compression); only positions with a tile have
    // any, and with neither folding nor compression none has.
    const bool compress = mode == kKindCompressed;
    const int64_t work = compress || fold ? static_cast<int64_t>(pixelTiles) * kRaw : 0;
    const int runners = ChooseRunners(threading, pixelTiles, work);
    std::vector<std::unique_ptr<uint8_t[]>> scratch;
    if (compress && pixelTiles > 0) {
        scratch.resize(static_cast<size_t>(runners));
        for (auto& buffer : scratch) {
            buffer.reset(AllocationAllowed() ? new (std::nothrow)
                                                   uint8_t[static_cast<size_t>(kRaw) * 2]
                                             : nullptr);
            if (!buffer) {
                Drop();
                return false;
            }
        }
    }
    std::atomic<int64_t> payloadBytes{0};
    std::atomic<bool> failed{false};
    const auto settle = [&](int i, int slot) {
        if (failed.load(std::memory_order_relaxed)) return;
        uint8_t* buffer = scratch.empty() ? nullptr : scratch[static_cast<size_t>(slot)].get();
        if (!SettleCell<Image>(list[static_cast<size_t>(i)], fold, mode, buffer, payloadBytes))
            failed.store(true, std::memory_order_relaxed);
    };
    // Positions without a tile settle here at once; those with one are handed out.
    std::vector<int> busy;
    busy.reserve(static_cast<size_t>(pixelTiles));
    for (int i = 0; i < count; ++i) {
        const TSaveCell& cell = list[static_cast<size_t>(i)];
        if (cell.pixels)
            busy.push_back(i);
        else if (cell.kind != kKindAdopted)
            settle(i, 0);
    }
    RunTileQueue(pixelTiles, runners, [&](int k, int slot) { settle(busy[k], slot); });
    scratch.clear();

    int64_t total = 4;
    for (const TSaveCell& cell : list) total += RecordBytes<Pixel>(cell);
    // A failed save gives the taken tiles up: the image still holds the same pixels.
    if (failed.load() || total > INT_MAX) {
        Drop();
        return false;
    }
    // The stream takes exactly the records, in a buffer rounded up to its growth step.
    stream->Clear();
    if (!stream->Reserve(static_cast<int>(total))) {
        Drop();
        return false;
    }
    CBitStream& s = *stream;
    s.WriteInt32(count);
    for (const TSaveCell& cell : list) {
        s.WriteInt32(cell.col);
        s.WriteInt32(cell.row);
        s.WriteInt32(cell.kind);
        WriteCounter(s, cell.counter);
        if (cell.kind == kKindUniform) WriteValue(s, static_cast<Pixel>(cell.value));
        if (cell.kind == kKindAdopted) s.WriteInt32(static_cast<int32_t>(cell.value));
        if (cell.payload) {
            s.WriteInt32(cell.payloadSize);
            s.WriteBytes(cell.payload, cell.payloadSize);
            s.PadTo4(false);
        }
    }
    // A shortened record list must never pass for a saved step.
    if (s.IsFailed() || s.GetPosition() != total) {
        Drop();
        return false;
    }
    adopted = std::move(taken);
    length = static_cast<int>(total);
    saved = true;
    return true;
}

template <class T>
bool CMangaUndoTiles<T>::Restore(Image& image) const {
    using Pixel = typename Image::Pixel;
    constexpr int kRaw = Image::kTileRowBytes * kTile;
    if (!saved || !stream || image.width != width || image.height != height) return false;

    // First pass: read every record and make every tile it needs, so that a damaged store or a
    // tile that cannot be had fails before one pixel is written.
    CRecordReader reader(stream->GetBuffer(), length);
    int32_t count = 0;
    // Every record takes at least 20 bytes, so a damaged count cannot ask for a huge list.
    if (!reader.Int(count) || count < 0 || count > length / 20) return false;
    std::vector<TRecord> list(static_cast<size_t>(count));
    std::vector<int> cellsSeen;
    cellsSeen.reserve(list.size());
    for (TRecord& rec : list) {
        int32_t lo = 0, hi = 0, size = 0;
        if (!reader.Int(rec.col) || !reader.Int(rec.row) || !reader.Int(rec.kind) ||
            !reader.Int(lo) || !reader.Int(hi))
            return false;
        rec.counter =
            static_cast<uint32_t>(lo) | (static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32);
        if (!image.InGrid(rec.col, rec.row)) return false;
        cellsSeen.push_back(rec.col + rec.row * image.columns);
        switch (rec.kind) {
            case kKindEmpty:
                break;
            case kKindUniform: {
                Pixel v = 0;
                if (!ReadValue(reader, v)) return false;
                rec.value = v;
                break;
            }
            case kKindAdopted: {
                int32_t index = 0;
                if (!reader.Int(index) || index < 0 || index >= static_cast<int>(adopted.size()))
                    return false;
                rec.payload = adopted[static_cast<size_t>(index)]->pixels;
                rec.payloadSize = kRaw;
                break;
            }
            case kKindStored:
            case kKindCompressed:
                if (!reader.Int(size) || size <= 0 || size > kRaw) return false;
                if (rec.kind == kKindStored && size != kRaw) return false;
                rec.payload = reader.Take(size);
                rec.payloadSize = size;
                if (!rec.payload || !reader.Align()) return false;
                break;
            default:
                return false;
        }
    }
    // A save records each cell once; a cell twice is damage, and would have two writers.
    std::sort(cellsSeen.begin(), cellsSeen.end());
    if (std::adjacent_find(cellsSeen.begin(), cellsSeen.end()) != cellsSeen.end()) return false;

    std::vector<const TRecord*> pixelRecords;
    for (const TRecord& rec : list)
        if (rec.payload) pixelRecords.push_back(&rec);
    const int pixelCount = static_cast<int>(pixelRecords.size());
    const int runners =
        ChooseRunners(threading, pixelCount, static_cast<int64_t>(pixelCount) * kRaw);

    // The cells that need a tile get one, on the runners: every pixel of it is written below, so
    // it is not filled first, and its pages are first touched by the decode. A tile that cannot
    // be had takes the ones made back out, and the image is as it was.
    std::vector<int> missing;
    for (const TRecord* rec : pixelRecords) {
        const int i = rec->col + rec->row * image.columns;
        if (!image.tiles[i]) missing.push_back(i);
    }
    const int missingCount = static_cast<int>(missing.size());
    std::vector<uint64_t> madeCounters(missing.size());
    std::vector<uint8_t> made(missing.size(), 0);
    std::atomic<bool> noTile{false};
    RunTileQueue(missingCount, ChooseRunners(threading, missingCount, int64_t(missingCount) * kRaw),
                 [&](int k, int) {
                     if (noTile.load(std::memory_order_relaxed)) return;
                     const int i = missing[size_t(k)];
                     madeCounters[size_t(k)] = image.records[i].changeCounter;
                     if (image.GetTileForOverwrite(i % image.columns, i / image.columns))
                         made[size_t(k)] = 1;
                     else
                         noTile.store(true, std::memory_order_relaxed);
                 });
    if (noTile.load()) {
        for (int k = 0; k < missingCount; ++k) {
            if (!made[size_t(k)]) continue;
            const int i = missing[size_t(k)];
            image.SetTileValue(i % image.columns, i / image.columns, image.fills[i]);
            image.records[i].changeCounter = madeCounters[size_t(k)];
        }
        return false;
    }

    // Second pass: write. Every cell is distinct, so the tiles with pixels decode on their own,
    // in parallel when there are enough; a block that does not decode to a whole tile is damage
    // the first pass could not see: the cell is set to its fill and the restore reported, so
    // each block is decoded straight into its tile in one pass.
    for (const TRecord& rec : list) {
        if (rec.kind == kKindEmpty)
            image.ClearTile(rec.col, rec.row);
        else if (rec.kind == kKindUniform)
            image.SetTileValue(rec.col, rec.row, static_cast<Pixel>(rec.value));
    }
    std::vector<uint8_t> damaged(pixelRecords.size(), 0);
    RunTileQueue(pixelCount, runners, [&](int k, int) {
        const TRecord& rec = *pixelRecords[static_cast<size_t>(k)];
        uint8_t* pixels = image.tiles[rec.col + rec.row * image.columns]->pixels;
        if (rec.kind != kKindCompressed)
            std::memcpy(pixels, rec.payload, kRaw);
        else if (fastlz_decompress_one_pass(rec.payload, rec.payloadSize, pixels, kRaw) != kRaw)
            damaged[static_cast<size_t>(k)] = 1;
    });
    bool whole = true;
    for (int k = 0; k < pixelCount; ++k) {
        if (!damaged[size_t(k)]) continue;
        const TRecord& rec = *pixelRecords[size_t(k)];
        image.SetTileValue(rec.col, rec.row, image.fills[rec.col + rec.row * image.columns]);
        whole = false;
    }
    if (!image.noCount) {
        for (const TRecord& rec : list)
            image.records[rec.col + rec.row * image.columns].changeCounter = rec.counter;
    }
    return whole;
}

#define NEET_UNDO_DONATION(T)                                                                  \
    template void CUndoTileDonation::Offer<T>(const CImageTile<T, 128>&, CImageTile<T, 128>&); \
    template CImageTile<T, 128>* CUndoTileDonation::DonorFor<T>(const CImageTile<T, 128>&);
NEET_UNDO_DONATION(CImage1)
NEET_UNDO_DONATION(CImage8)
NEET_UNDO_DONATION(CImage16)
NEET_UNDO_DONATION(CImage32)
NEET_UNDO_DONATION(CImage64)
#undef NEET_UNDO_DONATION

template class CMangaUndoTiles<CImage1>;
template class CMangaUndoTiles<CImage8>;
template class CMangaUndoTiles<CImage16>;
template class CMangaUndoTiles<CImage32>;
template class CMangaUndoTiles<CImage64>;

}  // namespace neet
