// The records that travel through one MDP write and one MDP read: the switches that tell a save
// from a fast save and an auto-save, and the load variants apart, and what went wrong (a result
// code for writes, the layers whose pixels could not be read for loads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/progress.h"

namespace neet {

class CPackWriter;

// Result codes a write leaves in MDPSaveOptions::resultCode; 0 is success (or no code set).
constexpr int kMDPResultOk = 0;
constexpr int kMDPResultPackFailed = 100;    // the parts could not be packed into the target
constexpr int kMDPResultVerifyFailed = 200;  // the packed file did not pass the verification
constexpr int kMDPResultBinaryOpen = 300;    // the binary part could not be opened for writing
constexpr int kMDPResultBinaryClose = 301;   // closing the binary part reported a failed write
constexpr int kMDPResultLayerBlock = 500;    // a layer pixel block could not be written
// A layer the file cannot hold; the save is refused before anything is written, and message
// names the layer.
constexpr int kMDPResultUnstorable = 600;

// The options and the result of one write.
struct MDPSaveOptions {
    MDPSaveOptions() = default;

    uint8_t compress = 1;           // 1 deflates layer tiles (method 0), 0 block-compresses (2)
    uint8_t writeImages = 1;        // 0 writes no layer pixel or mask blocks
    uint8_t onlyChangedLayers = 0;  // 1 writes blocks only of layers that need saving
    int resultCode = kMDPResultOk;  // see the kMDPResult codes
    CPackWriter* writer = nullptr;  // when set, the binary part goes here and the writer stays open
    TProgressFunc progress = nullptr;  // each layer reported as done/total
    // The errno of the system call that failed the write (ENOSPC for a full disk, ENOENT for a
    // missing folder, ...); 0 when none did.
    int systemError = 0;
    // Why a refused or failed save failed, in words for the user.
    std::wstring message;
};

// Time spent on one "Layer" element of a read.
struct MDPLayerTiming {
    int64_t milliseconds = 0;
    std::wstring name;
};

// The options and the report of one read. Every field starts at 0; the caller sets the switches
// and the reader fills noCreateTime, createTime, failedLayers and timings.
struct MDPLoadOptions {
    int noCreateTime = 0;  // set to 1 when the file has no creation time or it was not read
    int64_t createTime = 0;
    std::vector<std::wstring> failedLayers;  // layers whose pixels could not be read, in order
    uint8_t append = 0;                      // add the layers to the current document (import)
    uint8_t updateById = 0;                  // update the existing layers of the same id
    uint8_t refreshLayers = 0;               // refresh each layer's derived images after its pixels
    uint8_t visibleOnly = 0;                 // read pixels only of visible layers
    uint8_t readPixels = 0;                  // read layer pixel blocks at all
    int onlyLayer = 0;  // when not -1, only this "Layer" element reads its pixels
    std::vector<MDPLayerTiming> timings;

    // The settings of opening a document.
    static MDPLoadOptions ForOpening() {
        MDPLoadOptions options;
        options.refreshLayers = 1;
        options.readPixels = 1;
        options.onlyLayer = -1;
        return options;
    }
};

}  // namespace neet
