// Which brush kinds may paint on which kinds of target.
#include "brush/model/brush_info.h"

namespace neet {

bool CBrushInfo::CanPaintOnTarget(int32_t kind, int32_t targetClass) {
    if (kind < 0 || kind >= kBrushKindCount) return false;
    switch (targetClass) {
        case 1:
            // Kinds that pick up or mix canvas colour need shades a 1-bit layer cannot hold.
            switch (kind) {
                case kBrushWc:
                case kBrushBlur:
                case kBrushFinger:
                case kBrushMix:
                case kBrushBitmapWc:
                case kBrushScatterWc:
                case kBrushScatterMix:
                    return false;
                default:
                    return true;
            }
        case 16:
            switch (kind) {
                case kBrushDot:
                case kBrushBlur:
                case kBrushScript:
                case kBrushKind16:
                case kBrushPattern:
                case kBrushLiquify:
                    return false;
                default:
                    return true;
            }
        default:
            return true;
    }
}

}  // namespace neet
