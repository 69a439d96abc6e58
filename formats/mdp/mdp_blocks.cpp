#include "formats/mdp/mdp_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/io/bit_stream.h"
#include "base/io/block_compress.h"
#include "base/io/compress.h"
#include "base/numeric/bits.h"
#include "base/system/alloc_fault.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_pack.h"

namespace neet {

namespace {

struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using TBuffer = std::unique_ptr<uint8_t, TFreeDeleter>;

TBuffer AllocateBuffer(size_t n) {
    return TBuffer(AllocationAllowed() ? static_cast<uint8_t*>(std::malloc(n)) : nullptr);
}

uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <class T>
using TTiled = CImageTile<T, 128>;

// Raw tile bytes of a tile's fill value.
template <class T>
void FillRawTile(uint8_t* raw, typename TTiled<T>::Pixel value) {
    constexpr int bytes = MDPRawTileBytes<T>();
    if constexpr (TTiled<T>::kBitsPerPixel == 1) {
        std::memset(raw, (value & 1) ? 0xFF : 0x00, bytes);
    } else {
        using Pixel = typename TTiled<T>::Pixel;
        Pixel* p = reinterpret_cast<Pixel*>(raw);
        for (int i = 0; i < bytes / int(sizeof(Pixel)); ++i) p[i] = value;
    }
}

// Colour of transparent pixels is meaningless; clearing it lets equal pictures fold equally.
template <class T>
void ClearTransparentRaw(uint8_t* raw) {
    constexpr int bits = TTiled<T>::kBitsPerPixel;
    if constexpr (bits == 32 || bits == 64) {
        using Pixel = typename TTiled<T>::Pixel;
        constexpr int shift = bits == 32 ? 24 : 48;
        Pixel* p = reinterpret_cast<Pixel*>(raw);
        for (int i = 0; i < 128 * 128; ++i)
            if ((p[i] >> shift) == 0) p[i] = 0;
    }
}

// The value every pixel of a raw tile holds, when they all hold one.
template <class T>
bool UniformRaw(const uint8_t* raw, typename TTiled<T>::Pixel& value) {
    constexpr int bytes = MDPRawTileBytes<T>();
    if constexpr (TTiled<T>::kBitsPerPixel == 1) {
        if (raw[0] != 0x00 && raw[0] != 0xFF) return false;
        for (int i = 1; i < bytes; ++i)
            if (raw[i] != raw[0]) return false;
        value = raw[0] ? 1 : 0;
        return true;
    } else {
        using Pixel = typename TTiled<T>::Pixel;
        const Pixel* p = reinterpret_cast<const Pixel*>(raw);
        for (int i = 1; i < bytes / int(sizeof(Pixel)); ++i)
            if (p[i] != p[0]) return false;
        value = p[0];
        return true;
    }
}

// Inflates or block-decodes one record's data; true only for exactly bytes raw bytes. raw is
// left undefined when it fails.
bool DecodeRaw(uint32_t method, const uint8_t* data, uint32_t size, uint8_t* raw, int bytes) {
    if (size == 0 || size > INT32_MAX) return false;
    if (method == kMDPTileZlib) return InflateExact(data, static_cast<int>(size), raw, bytes);
    // raw is scratch that a failure discards, so the block is decoded in one pass.
    if (method == kMDPTileBlock)
        return fastlz_decompress_one_pass(data, static_cast<int>(size), raw, bytes) == bytes;
    return false;
}

template <class T>
bool DecodeTile(uint32_t method, const uint8_t* data, uint32_t size, uint8_t* raw) {
    return DecodeRaw(method, data, size, raw, MDPRawTileBytes<T>());
}

// Decodes a record straight into a pool block of its own, and only then puts it in its cell
// (in the grid, which the framing walk checked): uniform tiles as fill values, others as the
// block itself, the cell's fill kept as a new tile keeps it. A damaged record leaves the cell as
// it was, and no block is ever set to the fill first only to be overwritten.
template <class T>
bool DecodeIntoCell(TTiled<T>& image, uint32_t method, const uint8_t* data, uint32_t size, int col,
                    int row) {
    T* tile = NewTileBlock<T, 128>();
    if (!tile) return false;
    uint8_t* raw = tile->pixels;
    if (!DecodeTile<T>(method, data, size, raw)) {
        delete tile;
        return false;
    }
    ClearTransparentRaw<T>(raw);
    typename TTiled<T>::Pixel value{};
    if (UniformRaw<T>(raw, value)) {
        delete tile;
        image.SetTileValue(col, row, value);
        return true;
    }
    const int index = col + row * image.columns;
    delete image.tiles[index];
    image.tiles[index] = tile;
    image.TouchTile(index);
    return true;
}

// A tile's raw bytes for writing: the tile itself, or its fill expanded into scratch. Null for
// a cell with nothing to record.
template <class T>
const uint8_t* RawTileForWriting(const TTiled<T>& image, int col, int row, uint8_t* fillScratch) {
    if (!image.InGrid(col, row)) return nullptr;
    const T* tile = image.tiles[col + row * image.columns];
    if (tile) return tile->pixels;
    const auto fill = image.fills[col + row * image.columns];
    if (fill == 0) return nullptr;
    FillRawTile<T>(fillScratch, fill);
    return fillScratch;
}

// Compresses a raw tile into scratch (twice the raw size); -1 when it does not fit.
template <class T>
int CompressTile(const uint8_t* raw, uint8_t* scratch, int compress, uint32_t& method) {
    constexpr int bytes = MDPRawTileBytes<T>();
    if (compress == 0) {
        method = kMDPTileBlock;
        return fastlz_compress(raw, bytes, scratch);
    }
    method = kMDPTileZlib;
    int length = 0;
    if (!Compress(raw, bytes, scratch, length, 2 * bytes)) return -1;
    return length;
}

// Tiles per unit of the shared encoding work: small enough to balance the workers, large enough
// that claiming one costs nothing.
constexpr int kTilesPerEncodeUnit = 8;

// The records of a tile stream in file order, encoded by all workers at once: each unit of
// consecutive records goes to a stream of its own, and the streams join in order.
template <class T>
struct TTileEncodeWork {
    const TTiled<T>* image = nullptr;
    const std::vector<TTileCell>* order = nullptr;
    std::vector<std::unique_ptr<CBitStream>>* units = nullptr;
    int compress = 1;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
};

template <class T>
struct TTileEncodeJob {
    TTileEncodeWork<T>* work = nullptr;
    uint8_t* scratch = nullptr;  // compressed tile (twice the raw size), then the expanded fill
};

// Encodes one unit into its stream; false when a tile does not compress or memory runs out.
template <class T>
bool EncodeUnit(TTileEncodeWork<T>& work, int unit, uint8_t* scratch) {
    constexpr int bytes = MDPRawTileBytes<T>();
    const std::vector<TTileCell>& order = *work.order;
    const size_t first = size_t(unit) * kTilesPerEncodeUnit;
    const size_t last = std::min(order.size(), first + kTilesPerEncodeUnit);
    auto stream = std::make_unique<CBitStream>(1024, true);
    for (size_t i = first; i < last; ++i) {
        const TTileCell cell = order[i];
        const uint8_t* raw = RawTileForWriting<T>(*work.image, cell.x, cell.y, scratch + 2 * bytes);
        if (!raw) return false;  // the list holds only cells with something to record
        uint32_t method = 0;
        const int length = CompressTile<T>(raw, scratch, work.compress, method);
        if (length <= 0) return false;
        stream->WriteInt32(cell.x);
        stream->WriteInt32(cell.y);
        stream->WriteInt32(static_cast<int32_t>(method));
        stream->WriteInt32(length);
        stream->WriteBytes(scratch, length);
        stream->PadTo4(false);
        if (stream->IsFailed()) return false;
    }
    (*work.units)[size_t(unit)] = std::move(stream);
    return true;
}

template <class T>
void EncodeTilesJob(TParallelFuncParam* param) {
    auto* job = static_cast<TTileEncodeJob<T>*>(param->item);
    TTileEncodeWork<T>& work = *job->work;
    const int units = static_cast<int>(work.units->size());
    for (;;) {
        if (work.failed.load(std::memory_order_relaxed)) return;
        const int unit = work.next.fetch_add(1, std::memory_order_relaxed);
        if (unit >= units) return;
        if (!EncodeUnit<T>(work, unit, job->scratch)) work.failed.store(true);
    }
}

// Bytes of the padded row of a row stream: widths rounded up to 64 pixels.
template <class T>
int64_t RowRecordBytes(int width) {
    const int64_t padded = (int64_t(width) + 63) / 64 * 64;
    return padded * TTiled<T>::kBitsPerPixel / 8;
}

// The first width pixels of src into the row buffer, leaving the rest of it as read.
template <class T>
void CopyRowPixels(typename TTiled<T>::Pixel* buffer, const uint8_t* src, int width) {
    if constexpr (TTiled<T>::kBitsPerPixel == 1) {
        const int full = width / 8;
        std::memcpy(buffer, src, static_cast<size_t>(full));
        if (width & 7) {
            const uint8_t mask = uint8_t((1u << (width & 7)) - 1);
            buffer[full] = uint8_t((buffer[full] & ~mask) | (src[full] & mask));
        }
    } else {
        std::memcpy(buffer, src, static_cast<size_t>(width) * sizeof(*buffer));
    }
}

// One tile record of a stream whose framing has been checked.
struct TTileRecord {
    int col = 0;
    int row = 0;
    uint32_t method = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// Records decoded per worker at least: below this the hand-off costs more than it saves.
constexpr int kMinRecordsPerWorker = 8;

template <class T>
struct TTileDecodeJob {
    TTiled<T>* image = nullptr;
    const std::vector<TTileRecord>* records = nullptr;
    // Shared by the workers: each takes the next record, so a worker the system holds back
    // leaves its share to the others instead of keeping them all waiting at the end.
    std::atomic<size_t>* next = nullptr;
    uint8_t failed = 0;
};

template <class T>
void DecodeTilesJob(TParallelFuncParam* param) {
    auto* job = static_cast<TTileDecodeJob<T>*>(param->item);
    const std::vector<TTileRecord>& records = *job->records;
    for (size_t i = job->next->fetch_add(1, std::memory_order_relaxed); i < records.size();
         i = job->next->fetch_add(1, std::memory_order_relaxed)) {
        const TTileRecord& r = records[i];
        if (!DecodeIntoCell<T>(*job->image, r.method, r.data, r.length, r.col, r.row))
            job->failed = 1;
    }
}

// Decodes the records into their tiles; false when one fails. Workers own distinct tiles, so
// records that name one tile twice are decoded in order on this thread.
template <class T>
bool DecodeTileRecords(TTiled<T>& image, const std::vector<TTileRecord>& records, bool repeated) {
    if (records.empty()) return true;
    int workers = 1;
    if (!repeated && IsMultiThreaded())
        workers = GetThreadsForItems(int(records.size()), kMinRecordsPerWorker);
    std::vector<TTileDecodeJob<T>> jobs(static_cast<size_t>(workers));
    std::vector<void*> items;
    std::atomic<size_t> next{0};
    for (int k = 0; k < workers; ++k) {
        TTileDecodeJob<T>& job = jobs[size_t(k)];
        job.image = &image;
        job.records = &records;
        job.next = &next;
        items.push_back(&job);
    }
    if (workers == 1) {
        TParallelFuncParam param;
        param.item = items[0];
        DecodeTilesJob<T>(&param);
    } else {
        TParallelFunc run(&DecodeTilesJob<T>);
        run.threads = workers;
        run.Run(items);
    }
    bool ok = true;
    for (const TTileDecodeJob<T>& job : jobs)
        if (job.failed) ok = false;
    return ok;
}

// Bytes of one row of a square piece of side pixels: whole bytes, as the tiles' rows are.
template <class T>
int64_t PieceRowBytes(int side) {
    return (int64_t(side) * TTiled<T>::kBitsPerPixel + 7) / 8;
}

// Copies a decoded piece into the image with its corner at (x, y) inside the image, clipped to
// it; false when a tile or the row buffer could not be had.
template <class T>
bool PutPiece(TTiled<T>& image, const uint8_t* raw, int side, int x, int y) {
    using Pixel = typename TTiled<T>::Pixel;
    const int64_t rowBytes = PieceRowBytes<T>(side);
    const int w = std::min(side, image.width - x);
    const int h = std::min(side, image.height - y);
    Pixel* buffer = image.FirstRowBuffer();
    if (!buffer) return false;
    const uint64_t failed = image.CountFailedAllocations();
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = raw + r * rowBytes;
        image.GetSpan(buffer, x, y + r, w);
        if constexpr (TTiled<T>::kBitsPerPixel == 1) {
            BitRunCopy(src, 0, w, buffer, x, kBitOpCopy);
        } else {
            std::memcpy(buffer + x, src, size_t(w) * sizeof(Pixel));
        }
        image.PutSpan(buffer, x, y + r, w);
    }
    return image.CountFailedAllocations() == failed;
}

// Walks the framing of a tile stream's count records (16-byte header: column, row, method,
// length; data padded to 4 bytes), handing each whole record to visit(col, row, method, length,
// data). False when the stream ends inside a record; the records before it were visited.
template <class Visit>
bool WalkTileRecords(const uint8_t* body, int64_t size, uint32_t count, Visit&& visit) {
    int64_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 16) return false;
        const uint32_t col = LoadU32(body + at);
        const uint32_t row = LoadU32(body + at + 4);
        const uint32_t method = LoadU32(body + at + 8);
        const uint32_t length = LoadU32(body + at + 12);
        at += 16;
        if (int64_t(length) > size - at) return false;
        visit(col, row, method, length, body + at);
        at += (int64_t(length) + 3) & ~int64_t(3);
    }
    return true;
}

// A stream of another tile size than the image's: each record is a square piece of side pixels
// at (column x side, row x side). Pieces share tiles, so they are placed in stream order on this
// thread; pieces beyond the image are clipped away, and the image is folded at the end.
template <class T>
bool ReadPieces(TTiled<T>& image, const uint8_t* body, int64_t size, uint32_t count, int side) {
    const int64_t rawBytes = PieceRowBytes<T>(side) * side;
    TBuffer raw = AllocateBuffer(size_t(rawBytes));
    if (!raw) return false;
    bool ok = true;
    const bool whole = WalkTileRecords(
        body, size, count,
        [&](uint32_t col, uint32_t row, uint32_t method, uint32_t length, const uint8_t* data) {
            const int64_t x = int64_t(col) * side;
            const int64_t y = int64_t(row) * side;
            if (x >= image.width || y >= image.height) return;
            // Decoded aside first: a damaged record changes no pixel.
            if (!DecodeRaw(method, data, length, raw.get(), int(rawBytes)) ||
                !PutPiece<T>(image, raw.get(), side, int(x), int(y)))
                ok = false;
        });
    image.Optimize();
    return ok && whole;
}

}  // namespace

template <class T>
bool ReadTiles(TTiled<T>& image, const uint8_t* body, int64_t size) {
    if (size == 0) return true;
    if (body == nullptr || size < 4) return false;
    const uint32_t count = LoadU32(body);
    if (count == 0) return true;
    if (size < 8) return false;
    const uint32_t side = LoadU32(body + 4);
    if (!MDPTileSizeReadable(side)) return false;
    if (side != kMDPTileSize) return ReadPieces<T>(image, body, size, count, int(side));
    // The framing is walked first, on this thread; the records it finds whole are decoded after,
    // also when the stream is cut further on.
    bool ok = true;
    bool repeated = false;
    std::vector<TTileRecord> records;
    std::vector<uint8_t> seen(size_t(image.columns) * size_t(image.rows > 0 ? image.rows : 0));
    const bool whole = WalkTileRecords(
        body, size, count,
        [&](uint32_t col, uint32_t row, uint32_t method, uint32_t length, const uint8_t* data) {
            if (col > INT32_MAX || row > INT32_MAX || !image.InGrid(int(col), int(row))) {
                ok = false;
                return;
            }
            uint8_t& mark = seen[size_t(col) + size_t(row) * size_t(image.columns)];
            if (mark) repeated = true;
            mark = 1;
            records.push_back(TTileRecord{int(col), int(row), method, length, data});
        });
    if (!DecodeTileRecords<T>(image, records, repeated)) ok = false;
    return ok && whole;
}

template <class T>
bool ReadRows(TTiled<T>& image, const uint8_t* body, int64_t size) {
    if (size == 0) return true;
    if (body == nullptr || size < 0) return false;
    const int64_t rowBytes = RowRecordBytes<T>(image.width);
    const int64_t record = 4 + rowBytes;
    if (image.width <= 0 || image.height <= 0) return size % record == 0;
    using Pixel = typename TTiled<T>::Pixel;
    Pixel* buffer = image.FirstRowBuffer();
    if (!buffer) return false;
    bool ok = true;
    int64_t at = 0;
    while (at < size) {
        if (size - at < record) return false;
        const uint32_t y = LoadU32(body + at);
        if (y < uint32_t(image.height)) {
            const uint64_t failed = image.CountFailedAllocations();
            image.GetSpan(buffer, 0, int(y), image.width);
            CopyRowPixels<T>(buffer, body + at + 4, image.width);
            image.PutSpan(buffer, 0, int(y), image.width);
            if (image.CountFailedAllocations() != failed) ok = false;
        }
        at += record;
    }
    image.Optimize();
    return ok;
}

template <class T>
bool WriteTilesSequential(const TTiled<T>& image, CPackWriter& out, int compress) {
    constexpr int bytes = MDPRawTileBytes<T>();
    const int64_t start = out.GetPosition();
    std::vector<TTileCell> cells;
    image.GetNonEmptyTiles(cells);
    if (!out.WriteUInt32(static_cast<uint32_t>(cells.size()))) return false;
    if (cells.empty()) return true;
    if (!out.WriteUInt32(kMDPTileSize)) return false;
    TBuffer scratch = AllocateBuffer(3 * size_t(bytes));
    if (!scratch) return false;
    uint8_t* fillScratch = scratch.get() + 2 * bytes;
    for (const TTileCell& cell : cells) {
        const uint8_t* raw = RawTileForWriting<T>(image, cell.x, cell.y, fillScratch);
        if (!raw) return false;  // the list holds only cells with something to record
        uint32_t method = 0;
        const int length = CompressTile<T>(raw, scratch.get(), compress, method);
        if (length <= 0) return false;
        if (!out.WriteUInt32(uint32_t(cell.x)) || !out.WriteUInt32(uint32_t(cell.y)) ||
            !out.WriteUInt32(method) || !out.WriteUInt32(uint32_t(length)) ||
            !out.Write(scratch.get(), length) || !out.PadTo4(start))
            return false;
    }
    return true;
}

template <class T>
bool WriteTiles(const TTiled<T>& image, CPackWriter& out, int compress) {
    constexpr int bytes = MDPRawTileBytes<T>();
    std::vector<TTileCell> cells;
    image.GetNonEmptyTiles(cells);
    const int n = static_cast<int>(cells.size());
    int workers = n / MDPTilesPerWorker<T>();
    const int limit = GetThreadLimit();
    if (workers > limit) workers = limit;
    if (workers < 1) workers = 1;
    if (!IsMultiThreaded() || n < 2 * kTilesPerEncodeUnit)
        return WriteTilesSequential<T>(image, out, compress);

    // The file order: worker k of the stream takes every workers-th tile from the k-th, and
    // the workers' records follow one another in worker order (row-major for one worker).
    // Which thread compresses a tile does not change its bytes, so every thread of the pool
    // shares the encoding whatever the count of workers the order is made for.
    std::vector<TTileCell> order;
    order.reserve(cells.size());
    for (int k = 0; k < workers; ++k)
        for (size_t i = size_t(k); i < cells.size(); i += size_t(workers))
            order.push_back(cells[i]);
    cells.clear();

    std::vector<std::unique_ptr<CBitStream>> units(
        size_t((n + kTilesPerEncodeUnit - 1) / kTilesPerEncodeUnit));
    TTileEncodeWork<T> work;
    work.image = &image;
    work.order = &order;
    work.units = &units;
    work.compress = compress;
    const int threads = ClampThreadCount(static_cast<int>(units.size()));
    std::vector<TBuffer> scratch;
    std::vector<TTileEncodeJob<T>> jobs(static_cast<size_t>(threads));
    std::vector<void*> items;
    for (int k = 0; k < threads; ++k) {
        scratch.push_back(AllocateBuffer(3 * size_t(bytes)));
        if (!scratch.back()) return false;
        jobs[size_t(k)].work = &work;
        jobs[size_t(k)].scratch = scratch.back().get();
        items.push_back(&jobs[size_t(k)]);
    }
    TParallelFunc run(&EncodeTilesJob<T>);
    run.threads = threads;
    run.Run(items);
    if (work.failed.load()) return false;

    if (!out.WriteUInt32(static_cast<uint32_t>(n)) || !out.WriteUInt32(kMDPTileSize)) return false;
    for (const std::unique_ptr<CBitStream>& unit : units) {
        if (!unit || unit->IsFailed()) return false;
        if (unit->GetPosition() > 0 && !out.Write(unit->GetBuffer(), unit->GetPosition()))
            return false;
    }
    return true;
}

template <class T>
bool WriteRows(const TTiled<T>& image, CBitStream& stream) {
    using Pixel = typename TTiled<T>::Pixel;
    const int64_t rowBytes = RowRecordBytes<T>(image.width);
    if (image.width <= 0 || image.height <= 0) return true;
    Pixel* buffer = image.FirstRowBuffer();
    if (!buffer) return false;
    const int64_t bufferBytes = int64_t(image.columns) * TTiled<T>::kTileRowBytes;
    for (int y = 0; y < image.height; ++y) {
        if (!image.RowHasContent(y)) continue;
        image.GetSpan(buffer, 0, y, image.width);
        // Padding pixels past the width are written as zeros.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer);
        if constexpr (TTiled<T>::kBitsPerPixel == 1) {
            if (image.width & 7) bytes[image.width / 8] &= uint8_t((1u << (image.width & 7)) - 1);
            std::memset(bytes + (image.width + 7) / 8, 0,
                        size_t(bufferBytes - (image.width + 7) / 8));
        } else {
            const int64_t used = int64_t(image.width) * int64_t(sizeof(Pixel));
            std::memset(bytes + used, 0, size_t(bufferBytes - used));
        }
        stream.WriteInt32(y);
        stream.WriteBytes(buffer, static_cast<int>(rowBytes));
        if (stream.IsFailed()) break;
    }
    return true;
}

template <class T>
bool ReadImageBlock(CPackReader& reader, const std::string& name, int binType, TTiled<T>& image) {
    TPackHeader header;
    CPackBody body;
    if (!reader.ReadChunk(name, header, body)) return false;
    if (binType == kMDPBinTiles) return ReadTiles<T>(image, body.data, body.size);
    return ReadRows<T>(image, body.data, body.size);
}

#define BRELVANE_MDP_BLOCKS(T)                                                  \
    template bool ReadTiles<T>(TTiled<T>&, const uint8_t*, int64_t);            \
    template bool ReadRows<T>(TTiled<T>&, const uint8_t*, int64_t);             \
    template bool WriteTiles<T>(const TTiled<T>&, CPackWriter&, int);           \
    template bool WriteTilesSequential<T>(const TTiled<T>&, CPackWriter&, int); \
    template bool WriteRows<T>(const TTiled<T>&, CBitStream&);                  \
    template bool ReadImageBlock<T>(CPackReader&, const std::string&, int, TTiled<T>&);
BRELVANE_MDP_BLOCKS(CImage1)
BRELVANE_MDP_BLOCKS(CImage8)
BRELVANE_MDP_BLOCKS(CImage16)
BRELVANE_MDP_BLOCKS(CImage32)
BRELVANE_MDP_BLOCKS(CImage64)
#undef BRELVANE_MDP_BLOCKS

template <class T>
bool WriteImageChunk(CPackWriter& writer, int binType, const std::string& name,
                     const TTiled<T>& image, int compress) {
    if (binType == kMDPBinTiles) {
        const int64_t position = writer.ReserveChunkHeader();
        if (position < 0) return false;
        const int64_t start = writer.GetPosition();
        if (!WriteTiles<T>(image, writer, compress)) return false;
        return writer.FinishChunkHeader(position, writer.GetPosition() - start, name);
    }
    if (binType == kMDPBinRows) {
        CBitStream stream(1 << 20, true);
        if (!WriteRows<T>(image, stream) || stream.IsFailed()) return false;
        return writer.WriteChunk(stream.GetBuffer(), stream.GetPosition(), name, kPackModeDeflated);
    }
    return true;
}

#define BRELVANE_MDP_IMAGE_CHUNK(T) \
    template bool WriteImageChunk<T>(CPackWriter&, int, const std::string&, const TTiled<T>&, int);
BRELVANE_MDP_IMAGE_CHUNK(CImage1)
BRELVANE_MDP_IMAGE_CHUNK(CImage8)
BRELVANE_MDP_IMAGE_CHUNK(CImage32)
#undef BRELVANE_MDP_IMAGE_CHUNK

namespace {

// Decoding (41) and encoding (42) of layer and mask blocks, which the open and save lines print.
constexpr int kSlotDecode = CProfiler::kFileFirst;
constexpr int kSlotEncode = CProfiler::kFileFirst + 1;

class CSlotScope {
public:
    explicit CSlotScope(int s) : slot(s) { GetProfiler().Start(slot); }
    ~CSlotScope() { GetProfiler().Stop(slot); }
    CSlotScope(const CSlotScope&) = delete;
    CSlotScope& operator=(const CSlotScope&) = delete;

private:
    int slot;
};

bool PassedOver(const CMangaLayer& layer, const MDPSaveOptions& options) {
    return options.writeImages == 0 || (options.onlyChangedLayers && !layer.NeedsSave());
}

}  // namespace

bool WriteLayerImageBlock(CPackWriter& writer, int binType, const std::string& name,
                          const CMangaLayer& layer, const MDPSaveOptions& options) {
    if (PassedOver(layer, options)) return true;
    const CSlotScope timed(kSlotEncode);
    const int compress = options.compress;
    switch (layer.GetKind()) {
        case kLayer64bpp:
            return WriteImageChunk(writer, binType, name, layer.GetImage64(), compress);
        case kLayer32bpp:
            return WriteImageChunk(writer, binType, name, layer.GetImage32(), compress);
        case kLayer16bpp:
            return WriteImageChunk(writer, binType, name, layer.GetImage16(), compress);
        case kLayer8bpp:
            return WriteImageChunk(writer, binType, name, layer.GetImage8(), compress);
        case kLayer1bpp:
            return WriteImageChunk(writer, binType, name, layer.GetImage1(), compress);
        case kLayerText:
            if (binType != kMDPBinTiles) return true;
            return WriteImageChunk(writer, binType, name, layer.GetImage32(), compress);
        default:
            return true;
    }
}

bool WriteLayerMaskBlock(CPackWriter& writer, int binType, const std::string& name,
                         const CMangaLayer& layer, const MDPSaveOptions& options) {
    if (PassedOver(layer, options) || !layer.HasMask() || binType != kMDPBinTiles) return true;
    const CSlotScope timed(kSlotEncode);
    return WriteImageChunk(writer, binType, name, layer.GetMask()->image, options.compress);
}

bool ReadLayerImageBlock(CPackReader& reader, const std::string& name, int binType,
                         CMangaLayer& layer) {
    const CSlotScope timed(kSlotDecode);
    switch (layer.GetKind()) {
        case kLayer64bpp:
            return ReadImageBlock(reader, name, binType, layer.GetImage64());
        case kLayer32bpp:
        case kLayerText:
            return ReadImageBlock(reader, name, binType, layer.GetImage32());
        case kLayer16bpp:
            return ReadImageBlock(reader, name, binType, layer.GetImage16());
        case kLayer8bpp:
            return ReadImageBlock(reader, name, binType, layer.GetImage8());
        case kLayer1bpp:
            return ReadImageBlock(reader, name, binType, layer.GetImage1());
        default:
            return false;
    }
}

bool ReadLayerMaskBlock(CPackReader& reader, const std::string& name, int binType,
                        CMangaLayer& layer) {
    if (!layer.HasMask()) return false;
    const CSlotScope timed(kSlotDecode);
    return ReadImageBlock(reader, name, binType, layer.GetMask()->image);
}

}  // namespace neet
