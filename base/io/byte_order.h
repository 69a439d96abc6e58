// Little-endian integer fields written into a byte array, as the Windows file headers hold them.
#pragma once

#include <cstdint>

namespace neet {

inline void PutLE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutLE32(uint8_t* p, uint32_t v) {
    PutLE16(p, v);
    PutLE16(p + 2, v >> 16);
}

}  // namespace neet
