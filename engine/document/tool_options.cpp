// Colour rules, roundness exponents and colour-profile lists of the drawing-tool state.
#include "engine/document/tool_options.h"

#include <utility>

#include "base/io/file.h"
#include "base/numeric/pixel_value.h"
#include "engine/color/icc_profiles.h"

namespace neet {

namespace {

// Ignores alpha and drops the fraction: 0xFF102030 gives (16 + 32 + 48) / 3 = 32.
int32_t ChannelMean(uint32_t c) {
    return static_cast<int32_t>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
}

}  // namespace

// Index 0, negative values and anything above 4 all give 2.
int32_t GapCloseSize(int32_t index) {
    switch (index) {
        case 1:
            return 4;
        case 2:
            return 8;
        case 3:
            return 12;
        case 4:
            return 15;
        default:
            return 2;
    }
}

CToolOptions::CToolOptions() {
    // Positions rise from 0 to 1 while values fall, steeply at first: 30 to 5 over the first
    // quarter, 2.5 to 2 over the last.
    roundnessScale.Add(0.0, 30.0);
    roundnessScale.Add(0.25, 5.0);
    roundnessScale.Add(0.5, 3.0);
    roundnessScale.Add(0.75, 2.5);
    roundnessScale.Add(1.0, 2.0);
}

// Zero alpha only raises the transparent flag and keeps the previous colour. Any other alpha is
// made opaque, so 0x80FF0000 is stored as 0xFFFF0000.
void CToolOptions::SetForeColor(uint32_t colour) {
    if ((colour >> 24) == 0) {
        transparent = 1;
        return;
    }
    foreColor = colour | 0xFF000000u;
    transparent = 0;
}

uint64_t CToolOptions::GetForeColor64() const {
    return Pixel32To64(GetForeColor());
}

// Channels summing to 383 have a truncated mean of 127 and count as dark; 384 gives 128 and does
// not.
bool CToolOptions::IsForeDark() const {
    return ChannelMean(foreColor) < 128;
}

int32_t CToolOptions::GetForeInverse() const {
    return 255 - ChannelMean(foreColor);
}

int32_t CToolOptions::GetBackInverse() const {
    return 255 - ChannelMean(backColor);
}

void CToolOptions::SwapColors() {
    std::swap(foreColor, backColor);
}

void CToolOptions::ResetColors() {
    foreColor = kDefaultFore;
    transparent = 0;
}

double CToolOptions::RoundnessExponent(double roundness) const {
    return roundnessScale.PosToValue(roundness, 1.0);
}

// Placed points and the centre are dropped in both directions, and any non-zero mode goes back to
// 0.
void CToolOptions::ToggleSymmetryCenter() {
    symmetryCenterPoints.clear();
    symmetryCenterX = 0.0;
    symmetryCenterY = 0.0;
    symmetryCenterMode = symmetryCenterMode ? 0 : 1;
}

void CToolOptions::ApplyViewTransform(CMangaICCProfiles* settings, CImage32& image) {
    if (!settings || !settings->GetEnabled()) return;
    settings->TransformImage(image);
}

bool CToolOptions::LoadColorProfiles(TColorProfileLists& lists, const std::wstring& path) {
    // A stray huge file in the profile folder must not be read whole.
    if (GetFileSize(path) > kIccMaxProfileBytes) return false;
    CFileBuffer file;
    if (!file.Load(path)) return false;
    bool isCmyk = false;
    std::wstring name;
    // Must succeed before a list is touched, so a rejected file adds nothing. Path and name are
    // then pushed together, which keeps additions paired by index.
    if (!GetProfileInfo(file.GetData(), file.GetSize(), isCmyk, name)) return false;
    if (isCmyk) {
        lists.cmykPaths.push_back(path);
        lists.cmykNames.push_back(name);
    } else {
        lists.rgbPaths.push_back(path);
        lists.rgbNames.push_back(name);
    }
    return true;
}

}  // namespace neet
