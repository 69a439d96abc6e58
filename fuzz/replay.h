// The table of harness entries that the replay program runs over kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

struct TReplayEntry {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Ends with a row of nulls.
extern const TReplayEntry kReplayEntries[];
