// PackBits channel data made on the thread pool in two passes: the first counts the packed bytes
// of every row, so that the caller can size the whole block once and place every channel; the
// second packs each row straight into its place and writes the row tables. The bytes are the same
// at any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace neet {

constexpr int kPsdPackMaxChannels = 5;

// Channels whose rows are made together, one call per row for all of them.
struct TPsdPackUnit {
    int channels = 1;  // 1 .. kPsdPackMaxChannels
    int rows = 0;
    int rowBytes = 0;
    // Worker scratch the fill needs, handed to it zeroed the first time.
    size_t scratchBytes = 0;
    // Makes row y of every channel: rows[c] has room for rowBytes.
    void (*fill)(const void* source, int y, uint8_t* scratch, uint8_t* const* rows) = nullptr;
    const void* source = nullptr;
    // Block offsets of each channel's row table (2 bytes a row, big-endian) and of its first row,
    // set by the caller between the passes.
    int64_t tableAt[kPsdPackMaxChannels] = {};
    int64_t dataAt[kPsdPackMaxChannels] = {};
};

class CPsdPacker {
public:
    CPsdPacker();
    ~CPsdPacker();
    CPsdPacker(const CPsdPacker&) = delete;
    CPsdPacker& operator=(const CPsdPacker&) = delete;

    // Counts every row of every unit (kept in units until Write). False when a worker's scratch
    // cannot be had.
    bool Count(std::vector<TPsdPackUnit>& units);
    // The packed bytes of one channel of a counted unit, its row table not included.
    int64_t ChannelBytes(size_t unit, int channel) const;
    // Packs every row into block at the places the units give. False when a worker's scratch
    // cannot be had or a row packs to another size than counted (nothing is written past the
    // counted size).
    bool Write(uint8_t* block);

    struct TBand;
    struct TShared;
    struct TSlot;

private:
    std::vector<TPsdPackUnit>* units_ = nullptr;
    std::unique_ptr<TShared> shared_;    // the workers' slots, kept for both passes
    std::vector<uint16_t> counts_;       // per unit, channel after channel, row after row
    std::vector<size_t> countAt_;        // where each unit's counts start
    std::vector<int64_t> channelBytes_;  // per unit, kPsdPackMaxChannels each
    std::vector<TBand> bands_;
};

// Places channel `channel` of counted unit `index` as a layer channel at pos: its compression
// code, its row table and its rows. Returns the channel's length.
int64_t PlacePsdLayerChannel(std::vector<TPsdPackUnit>& units, size_t index, int channel,
                             const CPsdPacker& packer, int64_t pos);
// Places every channel of counted unit `index` as the merged picture at pos: one compression
// code, the row tables of all channels, then the rows channel after channel. Returns the length.
int64_t PlacePsdMergedChannels(std::vector<TPsdPackUnit>& units, size_t index,
                               const CPsdPacker& packer, int64_t pos);

}  // namespace neet
