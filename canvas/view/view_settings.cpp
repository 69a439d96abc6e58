// The settings a view reads.
#include "canvas/view/view_settings.h"

#include "engine/document/app_settings.h"
#include "engine/document/document.h"

namespace neet {

const CMangaSettings& ViewSettingsOf(const CMangaEngine* document) {
    static const CMangaSettings defaults;
    return document && document->settings ? *document->settings : defaults;
}

const std::vector<double>* ZoomStepsOf(const CMangaEngine* document) {
    const std::vector<double>& steps = ViewSettingsOf(document).zoomSteps;
    return steps.empty() ? nullptr : &steps;
}

}  // namespace neet
