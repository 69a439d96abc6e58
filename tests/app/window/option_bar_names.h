// What the option-bar tests share: the bars' object names in creation order and the tool options
// the bars feed.
#pragma once

#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"

namespace window_test {

inline const char* const kBarNames[] = {"BrushBar",  "DotBar",     "FillBar",      "FillLassoBar",
                                        "BucketBar", "GradBar",    "MoveBar",      "DivideBar",
                                        "SelectBar", "WandBar",    "SelectPenBar", "TextBar",
                                        "SpoitBar",  "LiquifyBar", "PathBar",      "NullBar"};

inline neet::CBrushManager& Options() {
    return *neet::CMangaManager::Instance().GetBrushManager();
}

}  // namespace window_test
