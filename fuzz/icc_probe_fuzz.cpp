// Any bytes offered as a colour profile, as the profile list and the profile choosers read the
// files of the profile folders: the probe answers without crashing, names a colour space only
// for bytes the colour library opens, and agrees with the document's own profile loader.
#include <string>

#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring name;
    const int space = ProbeIccProfile(data, int64_t(size), &name);
    FUZZ_CHECK(space == kIccProbeNone || space == kIccProbeRgb || space == kIccProbeCmyk);
    if (space == kIccProbeNone) return 0;
    CMangaICCProfiles set;
    if (space == kIccProbeRgb) {
        FUZZ_CHECK(set.LoadRgbProfile(data, int64_t(size)));
        set.ResetTransforms();
        set.HasDisplayTransform();
    } else {
        FUZZ_CHECK(set.LoadCmykProfile(data, int64_t(size)));
        set.ResetTransforms();
        set.CreateTransforms();
    }
    return 0;
}
