// Turning a brush of a classic kind into the unified kind, whose first parameter set then paints
// as the old brush did, and growing a multi-layer MDP tip into one tip per layer.

#include <algorithm>

#include "base/io/file.h"
#include "base/system/resource_folders.h"
#include "brush/model/brush_info.h"
#include "brush/model/mdp_brush_loaders.h"
#include "brush/model/tip_image.h"

namespace neet {
namespace {

constexpr int32_t kDestMono = 0;
constexpr int32_t kDestLayer = 2;

int32_t TruncPercent(double value) {
    const double p = value * 100.0;
    if (!(p > 0.0)) return 0;  // NaN too
    return p < 100.0 ? static_cast<int32_t>(p) : 100;
}

void SetWaterColor(CBrushParam& set, int32_t mix, int32_t water, int32_t extension) {
    set.uStrokeMix = kStrokeMixWc;
    set.uWcMix = mix;
    set.uWcWater = water;
    set.uWcExt = extension;
}

void SetScatter(CBrushParam& set, const CBrushScriptParam& o) {
    set.scatterEnabled = 1;
    set.uTimes = o.values[0];
    set.uSizePer = o.values[1];
    set.uRandomPer = o.values[2];
    set.uSpread = 1.0;
}

}  // namespace

bool CBrushInfo::CanConvertForMenu() const {
    // Kinds whose painting has no unified counterpart are refused whole: converting them would
    // leave a plain round brush under the old name.
    switch (kind) {
        case kBrushPen:
        case kBrushAir:
        case kBrushWc:
        case kBrushErase:
        case kBrushFinger:
        case kBrushMix:
        case kBrushBitmap:
        case kBrushBitmapWc:
        case kBrushScatter:
        case kBrushScatterWc:
        case kBrushScatterMix:
        case kBrushRoller:
            return true;
        default:
            return false;
    }
}

bool CBrushInfo::ConvertForMenu() {
    if (!CanConvertForMenu()) return false;
    const int32_t oldKind = kind;
    const double baseInterval = GetBaseInterval(oldKind, 0);
    // The option values stay readable after the kind changes; a copy keeps that independent of
    // what SetTypeUnified does to the table.
    const CBrushScriptParam o = options;
    CBrushParam& set = GetParam(0);
    const bool hadTexture = !set.GetTextureFile().empty();

    SetTypeUnified();
    CBrushTip& tip = set.EnsureTips(0);

    switch (oldKind) {
        case kBrushPen:
            property.uDest = kDestMono;
            set.uPrioritizeAA = 1;
            tip.uOpacity = 100;
            break;
        case kBrushAir:
            tip.uOpacity = TruncPercent(alpha);
            alpha = 1.0;
            property.uDest = kDestMono;
            set.uPrioritizeAA = 0;
            set.uOpacity = 1.0;
            tip.uSoftEdge = 1;
            break;
        case kBrushErase:
            property.uDest = kDestMono;
            property.uEraser = 1;
            set.uPrioritizeAA = 1;
            break;
        case kBrushFinger:
            property.uDest = kDestLayer;
            set.uStrokeMix = kStrokeMixSmudge;
            tip.uSoftEdge = 1;
            tip.uSoftEdgeHardness = 1.0;
            break;
        case kBrushRoller:
            set.uDraw = kDrawRoller;
            tip.uType = kTipBmp;
            if (o.values[0] == 0) set.uStrokeColor = kStrokeColorMat;
            break;
        default:
            break;
    }

    const int32_t opacityPercent = TruncPercent(alpha);
    switch (oldKind) {
        case kBrushWc:
            property.uDest = kDestLayer;
            alpha = 1.0;
            set.uOpacity = 1.0;
            SetWaterColor(set, o.values[0], 0, o.values[1]);
            tip.uOpacity = opacityPercent;
            break;
        case kBrushScatter:
        case kBrushScatterWc:
            property.uDest = kDestLayer;
            tip.uType = kTipBmp;
            SetScatter(set, o);
            if (oldKind == kBrushScatter && o.values[6] == 0) set.uStrokeColor = kStrokeColorMat;
            if (oldKind == kBrushScatterWc) SetWaterColor(set, o.values[6], 0, o.values[7]);
            ExpandTipLayers();
            break;
        case kBrushBitmap:
        case kBrushBitmapWc:
            property.uDest = kDestLayer;
            tip.uType = kTipBmp;
            if (oldKind == kBrushBitmap && o.values[4] == 0) set.uStrokeColor = kStrokeColorMat;
            if (oldKind == kBrushBitmapWc) SetWaterColor(set, o.values[4], 0, o.values[5]);
            ExpandTipLayers();
            break;
        case kBrushMix:
        case kBrushScatterMix:
            property.uDest = kDestLayer;
            alpha = 1.0;
            set.uOpacity = 1.0;
            SetWaterColor(set, 100, 100, 0);
            if (oldKind == kBrushScatterMix) {
                tip.uType = kTipBmp;
                SetScatter(set, o);
                ExpandTipLayers();
            }
            break;
        default:
            break;
    }
    if (oldKind == kBrushBitmapWc || oldKind == kBrushScatterWc) {
        // ExpandTipLayers may have grown the tip list: tip 0 is addressed anew.
        set.GetTip(0).uOpacity = opacityPercent;
        set.uOpacity = 1.0;
        alpha = 1.0;
    }

    if (hadTexture) set.SetTextureEnabled(true);
    set.SetInterval(baseInterval * 0.5);
    return true;
}

int CBrushInfo::ExpandTipLayers() {
    CBrushParam& set = GetParam(0);
    if (set.GetTipCount() < 1) return 0;
    const std::wstring file = set.GetTip(0).GetFile();
    if (GetExtensionLower(file) != L".mdp") return 0;
    const TMdpBrushLoaders loaders = GetMdpBrushLoaders();
    if (!loaders.countLayers) return 0;
    const int layers = loaders.countLayers(GetBrushImageFolder() + file);
    if (layers < 2) return 0;
    // A parameter set holds at most as many tips as a tip cache has slots.
    const int room = CBrushTipCache::kSlotCount - set.GetTipCount();
    const int added = std::min(layers - 1, std::max(room, 0));
    for (int j = 1; j <= added; ++j) {
        CBrushTip copy = set.GetTip(0);
        copy.uLayerIndex = j;
        set.AddTip() = copy;
    }
    return added;
}

}  // namespace neet
