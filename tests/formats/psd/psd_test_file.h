// A strict walk over a whole PSD file for the writer tests: every section, every layer record
// with its additional blocks, every channel decoded, and the merged planes; anything that does
// not add up is a failure with a reason.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/psd/psd_layout.h"

namespace psd_test {

struct TPsdChannel {
    int id = 0;
    uint32_t length = 0;
    std::vector<uint8_t> pixels;  // decoded, width x height of its rectangle
};

struct TPsdRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<TPsdChannel> channels;
    std::string key;
    int opacity = 0;
    int clipping = 0;
    int flags = 0;
    bool hasMask = false;
    int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    int maskDefault = 0;
    int maskFlags = 0;
    std::string name;        // the counted name's bytes
    std::u16string luni;     // the "luni" block
    int section = -1;        // "lsct" type, -1 without the block
    std::string sectionKey;  // the folder's blend key in "lsct", empty without one
    size_t nameField = 0;    // bytes of the counted name with its padding

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    const TPsdChannel* Channel(int id) const;
};

struct TPsdFile {
    neet::TPsdHeader header;
    std::map<int, std::string> resources;
    std::vector<std::string> resourceNames;
    bool hasLayerSection = false;
    std::vector<TPsdRecord> records;
    std::vector<std::vector<uint8_t>> merged;  // one plane per channel
};

// Empty text when the file walks cleanly to its last byte.
std::string ParsePsd(const std::vector<uint8_t>& bytes, TPsdFile* out);

}  // namespace psd_test
