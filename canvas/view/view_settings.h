// The zoom steps a view takes from the application's settings.
#pragma once

#include <vector>

namespace neet {

class CMangaSettings;

// The zoom-step table of the settings; null when it is empty.
const std::vector<double>* ZoomStepsOf(const CMangaSettings& settings);

}  // namespace neet
