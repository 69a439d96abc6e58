// Blend-mode names, kernel lookup by mode id and the global gamma tables.
#include "image/pixel/blend.h"

#include <cmath>
#include <cstdlib>

namespace neet {

namespace {

// Turns blend-mode ids into names and back, and into kernel pointers, through parallel tables
// indexed by the EBlendMode value. The kernel getters first check that the id lies inside the
// tables, then choose the table by pixel depth and by the layer flag, so null is an ordinary
// answer. Separately, a static owner object fills g_gammaTables during static initialization and
// releases it at exit. The entries here must stay in EBlendMode order and number exactly
// kBlendModeCount: a missing one would become a null pointer, which the name search would compare
// with a string.
const char* const kModeNames[kBlendModeCount] = {
    "through",    "normal",  "mul",        "add",    "add2",      "sub",       "inverse",
    "div",        "overlay", "screen",     "light",  "dark",      "diff",      "exclusion",
    "dodge",      "burn",    "ldodge",     "lburn",  "softlight", "hardlight", "hue",
    "saturation", "color",   "luminosity", "hardmix"};

// Indexed by mode id; "through" has no kernel.
const TBlendFunc32 kKeep32[kBlendModeCount] = {
    nullptr,      BlendNormal32,     BlendMul32,   BlendAdd32,        BlendAdd232,
    BlendSub32,   BlendInverse32,    BlendDiv32,   BlendOverlay32,    BlendScreen32,
    BlendLight32, BlendDark32,       BlendDiff32,  BlendExclusion32,  BlendDodge32,
    BlendBurn32,  BlendLDodge32,     BlendLBurn32, BlendSoftLight32,  BlendHardLight32,
    BlendHue32,   BlendSaturation32, BlendColor32, BlendLuminosity32, BlendHardMix32};

// Must list the modes in the same order as kKeep32, since GetBlendFunc32 uses one index for both
// tables.
const TBlendFunc32 kLayer32[kBlendModeCount] = {nullptr,
                                                BlendLayerNormal32,
                                                BlendLayerMul32,
                                                BlendLayerAdd32,
                                                BlendLayerAdd232,
                                                BlendLayerSub32,
                                                BlendLayerInverse32,
                                                BlendLayerDiv32,
                                                BlendLayerOverlay32,
                                                BlendLayerScreen32,
                                                BlendLayerLight32,
                                                BlendLayerDark32,
                                                BlendLayerDiff32,
                                                BlendLayerExclusion32,
                                                BlendLayerDodge32,
                                                BlendLayerBurn32,
                                                BlendLayerLDodge32,
                                                BlendLayerLBurn32,
                                                BlendLayerSoftLight32,
                                                BlendLayerHardLight32,
                                                BlendLayerHue32,
                                                BlendLayerSaturation32,
                                                BlendLayerColor32,
                                                BlendLayerLuminosity32,
                                                BlendLayerHardMix32};

// Slot 6 is null because inverse has kernels for 32-bit pixels only; the placeholder keeps div and
// all later modes at their own ids.
const TBlendFunc64 kKeep64[kBlendModeCount] = {
    nullptr,      BlendNormal64,     BlendMul64,   BlendAdd64,        BlendAdd264,
    BlendSub64,   nullptr,           BlendDiv64,   BlendOverlay64,    BlendScreen64,
    BlendLight64, BlendDark64,       BlendDiff64,  BlendExclusion64,  BlendDodge64,
    BlendBurn64,  BlendLDodge64,     BlendLBurn64, BlendSoftLight64,  BlendHardLight64,
    BlendHue64,   BlendSaturation64, BlendColor64, BlendLuminosity64, BlendHardMix64};

// Null at the same two slots as kKeep64, 0 and 6, so whether a 64-bit mode has a kernel does not
// depend on the layer flag.
const TBlendFunc64 kLayer64[kBlendModeCount] = {nullptr,
                                                BlendLayerNormal64,
                                                BlendLayerMul64,
                                                BlendLayerAdd64,
                                                BlendLayerAdd264,
                                                BlendLayerSub64,
                                                nullptr,
                                                BlendLayerDiv64,
                                                BlendLayerOverlay64,
                                                BlendLayerScreen64,
                                                BlendLayerLight64,
                                                BlendLayerDark64,
                                                BlendLayerDiff64,
                                                BlendLayerExclusion64,
                                                BlendLayerDodge64,
                                                BlendLayerBurn64,
                                                BlendLayerLDodge64,
                                                BlendLayerLBurn64,
                                                BlendLayerSoftLight64,
                                                BlendLayerHardLight64,
                                                BlendLayerHue64,
                                                BlendLayerSaturation64,
                                                BlendLayerColor64,
                                                BlendLayerLuminosity64,
                                                BlendLayerHardMix64};

// Accepts 0 as well: "through" is a valid index whose table entry is null.
bool IsModeId(int mode) {
    return mode >= 0 && mode < kBlendModeCount;
}

// Builds the global tables before main and frees them at exit.
struct TGammaTablesOwner {
    // Acts on the global rather than on a member, so a second instance would replace the pointers
    // and leave the first blocks unreachable.
    TGammaTablesOwner() { BuildGammaTables(g_gammaTables); }
    ~TGammaTablesOwner() { FreeGammaTables(g_gammaTables); }
};

}  // namespace

// Constant-initialized, so the nulls are in place before any constructor runs and cannot overwrite
// pointers the owner has stored.
TGammaTables g_gammaTables = {nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {
// Static initializers in other source files have no fixed order relative to this one, so they must
// not rely on the curves being filled.
const TGammaTablesOwner g_gammaTablesOwner;
}  // namespace

// Id 1 takes the final return together with ids out of range, so -1 and 25 both give "normal".
std::string BlendModeName(int mode) {
    if (mode == kBlendThrough) return kModeNames[kBlendThrough];
    if (mode >= 2 && mode < kBlendModeCount) return kModeNames[mode];
    return kModeNames[kBlendNormal];
}

// Linear search over distinct names, starting at 0 so that "through" is found too.
int BlendModeFromName(const std::string& name) {
    for (int i = 0; i < kBlendModeCount; ++i) {
        if (name == kModeNames[i]) return i;
    }
    // An unknown id therefore does not survive a round trip: 25 is written as "normal" and read
    // back as 1.
    return kBlendNormal;
}

// Null has two sources here: an id outside the tables, or the empty slot 0.
TBlendFunc32 GetBlendFunc32(int mode, bool layer) {
    if (!IsModeId(mode)) return nullptr;
    return layer ? kLayer32[mode] : kKeep32[mode];
}

// As in the 32-bit lookup, but a null can also mean inverse.
TBlendFunc64 GetBlendFunc64(int mode, bool layer) {
    if (!IsModeId(mode)) return nullptr;
    return layer ? kLayer64[mode] : kKeep64[mode];
}

void BuildGammaTables(TGammaTables& t) {
    constexpr double kGamma = 1.8;
    // The reciprocal of kGamma, written out; change both together or the two curves stop undoing
    // each other.
    constexpr double kDegamma = 0.5555555555555556;
    t.sqrt8 = static_cast<uint8_t*>(std::malloc(256));
    t.gamma8 = static_cast<uint8_t*>(std::malloc(256));
    t.degamma8 = static_cast<uint8_t*>(std::malloc(256));
    // One entry for each 16-bit channel value, so any uint16_t is a valid index; at 8 bytes an
    // entry, each curve takes 512 KiB.
    t.gamma16 = static_cast<uint64_t*>(std::malloc(65536 * sizeof(uint64_t)));
    t.degamma16 = static_cast<uint64_t*>(std::malloc(65536 * sizeof(uint64_t)));
    // All or nothing: if one allocation fails, the others are released and all five pointers end
    // up null.
    if (!t.sqrt8 || !t.gamma8 || !t.degamma8 || !t.gamma16 || !t.degamma16) {
        FreeGammaTables(t);
        return;
    }
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        // The casts truncate, so a gamma round trip can lose a step: gamma8[128] is 73 (from 73.7)
        // and degamma8[73] is 127. The ends stay exact, 0 to 0 and 255 to 255.
        t.sqrt8[i] = uint8_t(255.0 * std::sqrt(v));
        t.gamma8[i] = uint8_t(255.0 * std::pow(v, kGamma));
        t.degamma8[i] = uint8_t(255.0 * std::pow(v, kDegamma));
    }
    for (int i = 0; i < 65536; ++i) {
        const double v = i / 65535.0;
        t.gamma16[i] = uint64_t(65535.0 * std::pow(v, kGamma));
        t.degamma16[i] = uint64_t(65535.0 * std::pow(v, kDegamma));
    }
}

// Also handles a partly built set, because std::free ignores null.
void FreeGammaTables(TGammaTables& t) {
    std::free(t.sqrt8);
    std::free(t.gamma8);
    std::free(t.degamma8);
    std::free(t.gamma16);
    std::free(t.degamma16);
    // Clearing the pointers makes a repeated call harmless, for instance at exit after a failed
    // build.
    t = TGammaTables{nullptr, nullptr, nullptr, nullptr, nullptr};
}

}  // namespace neet
