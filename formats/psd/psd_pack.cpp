/*
 * Packs channel rows with PackBits in two parallel passes over the same bands of rows. Count comes
 * first: it cuts the units into bands, sizes each row and keeps the row sizes and channel totals.
 * The Place functions turn those totals into table and data positions inside the units, and Write
 * then fills the rows again and encodes them straight to their final place. Bands touch separate
 * rows and byte ranges, so they share only read-only state and an atomic failure flag. The packer
 * keeps just a pointer to the units, so the same vector must stay alive until Write returns.
 */
#include "formats/psd/psd_pack.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "base/system/parallel.h"
#include "formats/psd/psd_layout.h"

namespace neet {

namespace {

// A band holds about this many bytes of rows: enough to keep a worker busy, few enough that the
// bands of one small layer still spread.
constexpr int64_t kBandBytes = 256 * 1024;

}  // namespace

// One worker's rows, packets and fill scratch, sized for the largest unit.
struct CPsdPacker::TSlot {
    std::vector<uint8_t> scratch;
    // Room for kPsdPackMaxChannels rows of the widest unit; a narrower unit places its rows closer
    // together, at its own width.
    std::vector<uint8_t> rows;
    std::vector<uint8_t> packed;
};

struct CPsdPacker::TShared {
    std::vector<TPsdPackUnit>* units = nullptr;
    uint16_t* counts = nullptr;
    const size_t* countAt = nullptr;
    uint8_t* block = nullptr;  // null while counting
    size_t scratchBytes = 0;
    size_t rowBytes = 0;
    std::unique_ptr<TSlot> slots[kMaxThreads];
    // Once false it stays false until Count makes a new TShared, so a failed pass also fails later
    // Write calls.
    std::atomic<bool> ok{true};
};

namespace {

using TShared = CPsdPacker::TShared;
using TSlot = CPsdPacker::TSlot;

void PutRowCount(uint8_t* p, size_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

}  // namespace

struct CPsdPacker::TBand {
    TShared* shared = nullptr;
    size_t unit = 0;
    int firstRow = 0;
    int rows = 0;
    // Bytes of this band in each channel, and where they start in the channel's rows.
    int64_t bytes[kPsdPackMaxChannels] = {};
    int64_t offset[kPsdPackMaxChannels] = {};
};

namespace {

// Creates the slot on a thread's first band and reuses it afterwards, in Write too. No lock is
// taken because a worker touches only the entry of its own thread index.
TSlot* SlotFor(TShared& shared, int thread) {
    if (thread < 0 || thread >= kMaxThreads) return nullptr;
    std::unique_ptr<TSlot>& slot = shared.slots[thread];
    if (slot) return slot.get();
    slot.reset(new (std::nothrow) TSlot);
    if (!slot) return nullptr;
    try {
        slot->scratch.resize(std::max<size_t>(shared.scratchBytes, 8));
        slot->rows.resize(shared.rowBytes * kPsdPackMaxChannels);
        slot->packed.resize(PackBitsBound(shared.rowBytes));
    } catch (const std::bad_alloc&) {
        // Drops a half-sized slot, so that a later band does not find it and run past its buffers.
        slot.reset();
    }
    return slot.get();
}

void PackBand(TParallelFuncParam* param) {
    int thread = 0;
    auto* band =
        static_cast<CPsdPacker::TBand*>(GetParallelParam(param, &thread, nullptr, nullptr));
    TShared& shared = *band->shared;
    TSlot* slot = SlotFor(shared, thread);
    if (!slot) {
        shared.ok.store(false);
        return;
    }
    const TPsdPackUnit& unit = (*shared.units)[band->unit];
    const size_t width = size_t(unit.rowBytes);
    uint8_t* rows[kPsdPackMaxChannels];
    for (int c = 0; c < kPsdPackMaxChannels; ++c) rows[c] = slot->rows.data() + size_t(c) * width;
    uint16_t* counts = shared.counts + shared.countAt[band->unit];
    int64_t done[kPsdPackMaxChannels] = {};
    for (int y = band->firstRow; y < band->firstRow + band->rows; ++y) {
        unit.fill(unit.source, y, slot->scratch.data(), rows);
        for (int c = 0; c < unit.channels; ++c) {
            // Counts lie channel after channel within a unit: with 100 rows, channel 2 row 5 is
            // entry 205.
            uint16_t& count = counts[size_t(c) * size_t(unit.rows) + size_t(y)];
            if (!shared.block) {
                const size_t n = PackBitsRowSize(rows[c], width);
                // A row table entry has 16 bits. A row of 65535 bytes without triples packs to
                // 65535 + 525 = 66060 bytes and is refused.
                if (n > 0xFFFF) {
                    shared.ok.store(false);
                    return;
                }
                count = uint16_t(n);
                band->bytes[c] += count;
                continue;
            }
            const size_t n = EncodePackBitsRow(rows[c], width, slot->packed.data());
            // Offsets were summed from the first pass, so fill must give the same bytes both
            // times; a row of another size would shift or overwrite its neighbours.
            if (n != count) {
                shared.ok.store(false);
                return;
            }
            std::memcpy(shared.block + unit.dataAt[c] + band->offset[c] + done[c],
                        slot->packed.data(), n);
            PutRowCount(shared.block + unit.tableAt[c] + 2 * int64_t(y), n);
            done[c] += int64_t(n);
        }
    }
}

bool RunBands(std::vector<CPsdPacker::TBand>& bands) {
    std::vector<CPsdPacker::TBand*> items;
    items.reserve(bands.size());
    for (CPsdPacker::TBand& band : bands) items.push_back(&band);
    TParallelFunc pack(PackBand);
    pack.Run(items);
    return items.empty() || pack.state == kParallelFinished;
}

}  // namespace

CPsdPacker::CPsdPacker() = default;
CPsdPacker::~CPsdPacker() = default;

bool CPsdPacker::Count(std::vector<TPsdPackUnit>& units) {
    units_ = &units;
    counts_.clear();
    countAt_.clear();
    channelBytes_.assign(units.size() * kPsdPackMaxChannels, 0);
    bands_.clear();
    shared_.reset(new (std::nothrow) TShared);
    if (!shared_) return false;
    TShared* shared = shared_.get();
    size_t total = 0;
    try {
        for (size_t u = 0; u < units.size(); ++u) {
            const TPsdPackUnit& unit = units[u];
            // Pushed before the skip below, so countAt_ keeps one entry per unit, even for a unit
            // that gets no bands.
            countAt_.push_back(total);
            if (unit.rows <= 0 || unit.rowBytes <= 0 || unit.channels < 1 ||
                unit.channels > kPsdPackMaxChannels || !unit.fill)
                continue;
            total += size_t(unit.channels) * size_t(unit.rows);
            shared->scratchBytes = std::max(shared->scratchBytes, unit.scratchBytes);
            shared->rowBytes = std::max(shared->rowBytes, size_t(unit.rowBytes));
            const int64_t rowBytes = int64_t(unit.rowBytes) * unit.channels;
            // With three channels of 4000 bytes a band gets 262144 / 12000 = 21 rows; a row set
            // larger than kBandBytes gives 0, raised to 1 so the loop advances.
            const int step =
                int(std::max<int64_t>(1, std::min<int64_t>(unit.rows, kBandBytes / rowBytes)));
            for (int y = 0; y < unit.rows; y += step) {
                TBand band;
                band.unit = u;
                band.firstRow = y;
                band.rows = std::min(step, unit.rows - y);
                bands_.push_back(band);
            }
        }
        counts_.resize(total);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (TBand& band : bands_) band.shared = shared;
    shared->units = &units;
    shared->counts = counts_.data();
    shared->countAt = countAt_.data();
    if (!RunBands(bands_) || !shared->ok.load()) return false;
    // Each band's rows start after the bands above it in the same channel.
    for (TBand& band : bands_) {
        // Works because a unit's bands were added top to bottom: bands of 500, 300 and 200 bytes
        // start at 0, 500 and 800, and the total ends at 1000.
        int64_t* sums = &channelBytes_[band.unit * kPsdPackMaxChannels];
        for (int c = 0; c < kPsdPackMaxChannels; ++c) {
            band.offset[c] = sums[c];
            sums[c] += band.bytes[c];
        }
        band.shared = nullptr;
    }
    return true;
}

// Packed row data only, without the row table or compression code. Call it after Count, since
// units_ is dereferenced.
int64_t CPsdPacker::ChannelBytes(size_t unit, int channel) const {
    if (unit >= units_->size() || channel < 0 || channel >= kPsdPackMaxChannels) return 0;
    return channelBytes_[unit * kPsdPackMaxChannels + size_t(channel)];
}

// Needs tableAt and dataAt set for each channel of the counted units, and a block that reaches the
// end of the last one.
bool CPsdPacker::Write(uint8_t* block) {
    if (!units_ || !shared_ || !block) return false;
    shared_->block = block;
    for (TBand& band : bands_) band.shared = shared_.get();
    const bool ok = RunBands(bands_) && shared_->ok.load();
    for (TBand& band : bands_) band.shared = nullptr;
    shared_->block = nullptr;
    return ok;
}

// Layout is a 2-byte compression code, the row table, then the data. For 10 rows packed to 300
// bytes at pos 1000, the table is at 1002, the data at 1022, and 322 is returned.
int64_t PlacePsdLayerChannel(std::vector<TPsdPackUnit>& units, size_t index, int channel,
                             const CPsdPacker& packer, int64_t pos) {
    TPsdPackUnit& unit = units[index];
    const int64_t table = 2 * int64_t(std::max(unit.rows, 0));
    unit.tableAt[channel] = pos + 2;
    unit.dataAt[channel] = pos + 2 + table;
    return 2 + table + packer.ChannelBytes(index, channel);
}

// Here one compression code serves all channels, and every table precedes the first data: three
// channels of 10 rows at pos 100 have tables at 102, 122 and 142 and data from 162.
int64_t PlacePsdMergedChannels(std::vector<TPsdPackUnit>& units, size_t index,
                               const CPsdPacker& packer, int64_t pos) {
    TPsdPackUnit& unit = units[index];
    const int64_t table = 2 * int64_t(std::max(unit.rows, 0));
    int64_t at = pos + 2;
    for (int c = 0; c < unit.channels; ++c, at += table) unit.tableAt[c] = at;
    for (int c = 0; c < unit.channels; ++c) {
        unit.dataAt[c] = at;
        at += packer.ChannelBytes(index, c);
    }
    return at - pos;
}

}  // namespace neet
