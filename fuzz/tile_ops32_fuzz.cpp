// Operation sequences on 32-bit tiled images checked against plain images (fuzz/tile_model.h).
#include "fuzz/tile_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_tiles::RunTileOps<neet::CImageTile32>(data, size);
    return 0;
}
