#include "engine/history/undo_tiles.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/io/bit_stream.h"
#include "base/io/block_compress.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kTile = 128;
constexpr int kStoreChunk = 1024;
constexpr int kSaveChunk = 1 << 20;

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
template <class T>
bool TileIsUniform(const T& tile, typename CImageTile<T, kTile>::Pixel& value) {
    using Tiled = CImageTile<T, kTile>;
    using Pixel = typename Tiled::Pixel;
    constexpr int kBytes = Tiled::kTileRowBytes * kTile;
    if constexpr (Tiled::kBitsPerPixel == 1) {
        const uint8_t first = tile.pixels[0];
        if (first != 0x00 && first != 0xFF) return false;
        for (int i = 1; i < kBytes; ++i)
            if (tile.pixels[i] != first) return false;
        value = static_cast<Pixel>(first & 1);
        return true;
    } else {
        const Pixel* p = reinterpret_cast<const Pixel*>(tile.pixels);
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

// One parsed record; payload points into the store's buffer.
struct TRecord {
    int col = 0;
    int row = 0;
    int kind = 0;
    uint64_t counter = 0;
    uint64_t value = 0;
    const uint8_t* payload = nullptr;
    int payloadSize = 0;
};

}  // namespace

template <class T>
CMangaUndoTiles<T>::CMangaUndoTiles(int m)
    : mode(m), stream(new (std::nothrow) CBitStream(kStoreChunk)) {}

template <class T>
CMangaUndoTiles<T>::~CMangaUndoTiles() = default;

template <class T>
int64_t CMangaUndoTiles<T>::GetMemorySize() const {
    return stream ? stream->GetCapacity() : 0;
}

template <class T>
void CMangaUndoTiles<T>::Drop() {
    // The stream's failure is sticky, so a fresh one replaces it.
    stream.reset(new (std::nothrow) CBitStream(kStoreChunk));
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
    std::unique_ptr<uint8_t[]> scratch(
        failAllocations ? nullptr : new (std::nothrow) uint8_t[static_cast<size_t>(kRaw) * 2]);
    std::unique_ptr<CBitStream> records(
        failAllocations ? nullptr : new (std::nothrow) CBitStream(kSaveChunk));
    if (!scratch || !records || !stream) {
        Drop();
        return false;
    }
    CBitStream& s = *records;
    s.WriteInt32(count);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const int col = cells[2 * i], row = cells[2 * i + 1];
        const uint64_t counter = image.GetCounter(col, row);
        s.WriteInt32(col);
        s.WriteInt32(row);
        const T* tile = image.InGrid(col, row) ? image.tiles[col + row * image.columns] : nullptr;
        Pixel value = image.GetTileFill(col, row);
        if (!tile || (fold && TileIsUniform(*tile, value))) {
            if (value == 0) {
                s.WriteInt32(kKindEmpty);
                WriteCounter(s, counter);
            } else {
                s.WriteInt32(kKindUniform);
                WriteCounter(s, counter);
                WriteValue(s, value);
            }
            continue;
        }
        int packed = 0;
        if (mode == kKindCompressed) packed = fastlz_compress(tile->pixels, kRaw, scratch.get());
        if (packed > 0 && packed < kRaw) {
            s.WriteInt32(kKindCompressed);
            WriteCounter(s, counter);
            s.WriteInt32(packed);
            s.WriteBytes(scratch.get(), packed);
        } else {
            // Incompressible tiles are kept as they are: never larger than the raw bytes.
            s.WriteInt32(kKindStored);
            WriteCounter(s, counter);
            s.WriteInt32(kRaw);
            s.WriteBytes(tile->pixels, kRaw);
        }
        s.PadTo4(false);
        ok = !s.IsFailed();
    }
    scratch.reset();
    // A shortened record list must never pass for a saved step.
    if (!ok || s.IsFailed()) {
        Drop();
        return false;
    }
    const int size = s.GetPosition();
    stream->Clear();
    if (stream->IsFailed() || !stream->WriteBytes(s.GetBuffer(), size) || stream->IsFailed()) {
        Drop();
        return false;
    }
    length = size;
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
    for (TRecord& rec : list) {
        int32_t lo = 0, hi = 0, size = 0;
        if (!reader.Int(rec.col) || !reader.Int(rec.row) || !reader.Int(rec.kind) ||
            !reader.Int(lo) || !reader.Int(hi))
            return false;
        rec.counter =
            static_cast<uint32_t>(lo) | (static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32);
        if (!image.InGrid(rec.col, rec.row)) return false;
        switch (rec.kind) {
            case kKindEmpty:
                break;
            case kKindUniform: {
                Pixel v = 0;
                if (!ReadValue(reader, v)) return false;
                rec.value = v;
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

    std::vector<int> made;
    std::vector<uint64_t> madeCounters;
    made.reserve(list.size());
    madeCounters.reserve(list.size());
    const auto undoMade = [&]() {
        for (size_t k = 0; k < made.size(); ++k) {
            const int i = made[k];
            image.SetTileValue(i % image.columns, i / image.columns, image.fills[i]);
            image.records[i].changeCounter = madeCounters[k];
        }
    };
    for (const TRecord& rec : list) {
        if (rec.kind != kKindStored && rec.kind != kKindCompressed) continue;
        const int i = rec.col + rec.row * image.columns;
        if (image.tiles[i]) continue;
        const uint64_t before = image.records[i].changeCounter;
        made.push_back(i);
        madeCounters.push_back(before);
        if (!image.GetTile(rec.col, rec.row)) {
            made.pop_back();
            madeCounters.pop_back();
            undoMade();
            return false;
        }
    }

    // Second pass: write. Decoding goes straight into the tile; a block that does not decode to
    // a whole tile is damage the first pass could not see, and is reported.
    bool ok = true;
    for (const TRecord& rec : list) {
        const int i = rec.col + rec.row * image.columns;
        switch (rec.kind) {
            case kKindEmpty:
                image.ClearTile(rec.col, rec.row);
                break;
            case kKindUniform:
                image.SetTileValue(rec.col, rec.row, static_cast<Pixel>(rec.value));
                break;
            case kKindStored:
                if (image.tiles[i])
                    std::memcpy(image.tiles[i]->pixels, rec.payload, kRaw);
                else
                    ok = false;
                break;
            case kKindCompressed:
                if (image.tiles[i] && fastlz_decompress(rec.payload, rec.payloadSize,
                                                        image.tiles[i]->pixels, kRaw) != kRaw)
                    ok = false;
                break;
        }
        if (!image.noCount) image.records[i].changeCounter = rec.counter;
    }
    return ok;
}

template class CMangaUndoTiles<CImage1>;
template class CMangaUndoTiles<CImage8>;
template class CMangaUndoTiles<CImage16>;
template class CMangaUndoTiles<CImage32>;
template class CMangaUndoTiles<CImage64>;

}  // namespace neet
