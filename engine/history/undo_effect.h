// The watercolour-edge settings a property step keeps, read off a layer's effect.
#pragma once

#include "engine/history/undo.h"
#include "engine/layer/layer_parts.h"

namespace neet {

inline TUndoEffectSettings UndoEffectSettingsOf(const CMangaLayerEffect& effect) {
    TUndoEffectSettings settings;
    settings.kind = effect.type;
    settings.edgeWidth = effect.edgeWidth;
    settings.alpha = effect.edgeAlpha;
    settings.ignore = effect.ignoreBorder ? 1 : 0;
    return settings;
}

}  // namespace neet
