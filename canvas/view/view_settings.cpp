// The zoom steps a view takes from the application's settings.
#include "canvas/view/view_settings.h"

#include "engine/document/app_settings.h"

namespace neet {

const std::vector<double>* ZoomStepsOf(const CMangaSettings& settings) {
    return settings.zoomSteps.empty() ? nullptr : &settings.zoomSteps;
}

}  // namespace neet
