// Small helpers the roller, tip-image and water-colour painters share: the roller's ribbon quad,
// tint and tip choice, the choice of a tip's halved level, the carried colour of a water-colour
// stroke, and the preview's pen-hand switch.
#pragma once

#include <cstdint>

#include "base/geometry/outline.h"
#include "brush/engine/brush_engine.h"
#include "image/plain/image.h"

namespace neet {

class CBrushInfo;
class CBrushTipImage;

// --- Shared by the painters -------------------------------------------------------------------

// The brush of the dab's stroke; null without a stroke input.
inline const CBrushInfo* DabBrush(const TDabContext& dab) {
    return dab.input ? dab.input->GetBrush() : nullptr;
}
// The value of the brush's kind option n (the painters read options by slot).
int BrushOption(const CBrushInfo& brush, int n);
// The stroke's anti-alias flag; on when a single dab is painted without stroke settings.
inline bool StrokeAntiAlias(const TDabContext& dab) {
    return !dab.settings || dab.settings->antiAlias != 0;
}
// A fraction as an opacity of the given full scale: held to 0..1, NaN as 0.
template <int Full>
int ScaleOpacity(double f) {
    if (!(f > 0.0)) return 0;
    if (f >= 1.0) return Full;
    return static_cast<int>(f * Full);
}

// --- Roller ----------------------------------------------------------------------------------

// Keeps the last three centres in the copy state. From the third on, appends the quad between
// the older two (each moved by +-halfWidth along the normal of the edge that starts at it) to
// quad and sets ratio to the older edge's length over the roller width. False, quad untouched,
// while fewer than three points are known or for a non-finite point (which is not kept).
bool BuildRibbonQuad(TCopyStrokeState& state, double x, double y, double halfWidth, CPolygon& quad,
                     double& ratio);

// Colours a roller strip tip: dark parts take the foreground, light parts the background (when
// the brush applies the foreground colour); a roller brush then turns the hue of every coloured
// pixel by its hue-shift option and a repeatable jitter drawn from (hashKey, hashSeed).
void TintRollerImage(CImage32& image, const CBrushInfo& brush, uint32_t foreground,
                     uint32_t background, uint64_t hashKey, uint32_t hashSeed);

// The roller's tip for strip position index; last is the index of the last tip (its count - 1).
// Null without a tip cache or filled slots.
const CBrushTipImage* PickRollerTip(int index, int last, const CBrushInfo& brush, uint32_t seed,
                                    double& scale);

// --- Tip levels ------------------------------------------------------------------------------

// The halved copy of the tip nearest above the wanted size (in pixels of the tip's height): the
// full image when the wanted size is above half the height or levels are not used. Never null.
const CImage32* PickTipLevel32(const CBrushTipImage& tip, double wantedSize, bool useLevels);
const CImage8* PickTipLevel8(const CBrushTipImage& tip, double wantedSize, bool useLevels);
// The level index the pickers choose, 0..10.
int PickTipLevelIndex(int tipHeight, double wantedSize, bool useLevels);

// --- Water colour ----------------------------------------------------------------------------

// One dab's pick-up and refill: the carried colour moves toward the mean of the four samples by
// pickUp (weighted by their coverage on colour targets), then toward the fresh colour by refill;
// the paint amount drops by consumption (held to 0..1) and never below 0. Non-finite factors count
// as 0, and the carried colour stays inside the channel range.
void UpdateWaterColor32(TWaterColorState& state, const uint32_t samples[4], double pickUp,
                        double refill, double consumption);
void UpdateWaterColor64(TWaterColorState& state, const uint64_t samples[4], double pickUp,
                        double refill, double consumption);
void UpdateWaterColor16(TWaterColorState& state, const uint16_t samples[4], double pickUp,
                        double refill, double consumption);
void UpdateWaterColor8(TWaterColorState& state, const uint8_t samples[4], double pickUp,
                       double refill, double consumption);

// The carried colour as a pixel of the target depth, alpha (or value) scaled by the amount.
uint32_t GetWaterColorPixel32(const TWaterColorState& state);
uint64_t GetWaterColorPixel64(const TWaterColorState& state);
uint16_t GetWaterColorPixel16(const TWaterColorState& state);
uint8_t GetWaterColorPixel8(const TWaterColorState& state);

// --- Preview ---------------------------------------------------------------------------------

// The preferred pen hand, shared by every preview: right-handed strokes lean the pen a quarter
// turn, left-handed ones three quarters.
void SetPreviewPenMode(uint8_t rightHanded);
bool IsPreviewPenRightHanded();
double GetPreviewPenAzimuth();

}  // namespace neet
