// Colour management of a document: its settings, its ICC profiles and the Little CMS transforms
// that convert pictures for the display and soft-proof them through a CMYK profile.
#pragma once

namespace neet {

class CMangaICCProfiles {
public:
    CMangaICCProfiles() = default;
};

}  // namespace neet
