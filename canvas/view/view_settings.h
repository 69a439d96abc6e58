// The application settings as a view reads them: the document's linked record, or the defaults
// for a document that links none.
#pragma once

#include <vector>

namespace neet {

class CMangaEngine;
class CMangaSettings;

// Never null-dereferencing: a missing document or link gives one shared default record.
const CMangaSettings& ViewSettingsOf(const CMangaEngine* document);
// The zoom-step table of those settings; null when it is empty.
const std::vector<double>* ZoomStepsOf(const CMangaEngine* document);

}  // namespace neet
