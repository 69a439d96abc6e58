// Construction of the drawing-tool state, brush choice per sub-tool and the dot and liquify
// option bars.
#include "brush/engine/brush_manager.h"

#include <algorithm>
#include <limits>

namespace neet {

namespace {

// The first two sizes are handed to the pattern and liquify brushes by the constructor, while the
// minimum size goes to both.
constexpr double kPatternSize = 30.0;
constexpr double kLiquifySize = 80.0;
constexpr double kSubToolMinSize = 0.8;
constexpr int32_t kParamAntialiasOn = 1;
constexpr int32_t kParamAntialiasOff = 2;

}  // namespace

CBrushManager::CBrushManager() {
    // The stroke input names the list brush from construction on, so GetCurrentBrush has a brush
    // before any tool is picked.
    strokeInput.SetBrush(&brush);
    brush.SetTypePen();
    patternBrush.SetTypePattern();
    patternBrush.SetPreset(kPatternSize, true, false, kSubToolMinSize);
    liquifyBrush.SetTypeLiquify();
    liquifyBrush.SetPreset(kLiquifySize, true, true, kSubToolMinSize);
    dotBrush.SetTypeDot();
}

// For the three private sub-modes the list choice is ignored, so a brush picked in the list can't
// replace them.
void CBrushManager::SelectToolBrush(int32_t subMode, CBrushInfo* listBrush) {
    switch (subMode) {
        case kBrushModePattern:
            SetBrush(&patternBrush);
            break;
        case kBrushModeLiquify:
            SetBrush(&liquifyBrush);
            break;
        case kBrushModeDot:
            SetBrush(&dotBrush);
            break;
        default:
            SetBrush(listBrush);
            break;
    }
}

void CBrushManager::SetDotSizeIndex(int32_t index) {
    // Clamping to one below the integer maximum keeps the added 1 from overflowing. Index 0 gives
    // size 1, index 4 gives 5, and a negative index also gives 1.
    dotBrush.options.dotSize = std::clamp(index, 0, std::numeric_limits<int32_t>::max() - 1) + 1;
}

void CBrushManager::SetDotOpacity(int32_t slider) {
    // Dividing by 255.0 keeps the fraction: 51 becomes 0.2 and 255 becomes 1.0.
    dotBrush.alpha = std::clamp(slider, 0, 255) / 255.0;
}

void CBrushManager::SetDotAntialias(bool on) {
    // The parameter takes 1 for on and 2 for off, so the bool must not be stored directly.
    dotBrush.GetParam(0).uAA = on ? kParamAntialiasOn : kParamAntialiasOff;
}

void CBrushManager::SetLiquifyStrength(int32_t strength) {
    liquifyBrush.options.liquify.amount = std::clamp(strength, 0, 100);
}

void CBrushManager::SetLiquifyFixedPerStroke(bool on) {
    liquifyBrush.options.liquify.flag = on ? 1 : 0;
}

}  // namespace neet
