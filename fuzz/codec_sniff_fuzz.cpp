// Any bytes offered to the built-in codec table, as File > Open and drops do: the codec is named
// by the first bytes alone, its reader answers without crashing, a refusal hands back no frames,
// and an accepted picture has frames no larger than the bytes present could describe.
#include <algorithm>

#include "formats/registry/builtin_codecs.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_qt.h"
#include "image/plain/image.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_qt::EnsureApplication();
    const CCodecRegistry& codecs = BuiltinCodecs();
    const TCodec* codec = codecs.Sniff(data, size);
    FUZZ_CHECK(codec == codecs.Sniff(data, std::min(size, CCodecRegistry::kSniffBytes)));
    if (!codec || !codec->read) return 0;
    TDecodedPicture picture;
    const ECodecStatus status = codec->read(data, size, &picture);
    if (status != ECodecStatus::kOk) {
        FUZZ_CHECK(picture.frames.empty());
        return 0;
    }
    FUZZ_CHECK(!picture.frames.empty());
    for (const TDecodedFrame& frame : picture.frames) {
        FUZZ_CHECK(frame.image && frame.image->HasPixels());
        FUZZ_CHECK(PictureFitsBytes(frame.image->Width(), frame.image->Height(), 1, size));
    }
    return 0;
}
