// Texture files of any bytes as the brush editor's texture list meets them: the name read from
// the layer names for the interface language, and the bottom layer loaded once it is picked. The
// name is the same at every reading; a refused file leaves the texture as it was, and a loaded
// one has a side within the brush limit.
#include <string>

#include "brush/model/brush_images.h"
#include "formats/mdp/mdp_variants.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring path = fuzz_files::Path("texture.MDP");
    if (!fuzz_files::Write(path, data, size)) return 0;

    const std::wstring name = ReadMDPTitle(path, L"ja:", L"en:");
    FUZZ_CHECK(name == ReadMDPTitle(path, L"ja:", L"en:"));
    // Without prefixes the first layer's name: never a crash on any file.
    (void)ReadMDPTitle(path, L"", L"");

    CImage8 texture(3, 2);
    *texture.PixelPtr(2, 1) = 77;
    if (!LoadMDPBottomLayer8(texture, path)) {
        FUZZ_CHECK(texture.Width() == 3 && texture.Height() == 2);
        FUZZ_CHECK(*texture.PixelPtr(2, 1) == 77);
        return 0;
    }
    FUZZ_CHECK(texture.Width() >= 1 && texture.Width() <= kMaxBrushPictureSide);
    FUZZ_CHECK(texture.Height() >= 1 && texture.Height() <= kMaxBrushPictureSide);
    return 0;
}
