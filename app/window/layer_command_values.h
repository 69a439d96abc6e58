// The values the Layer menu's dialogs hand to their commands (aligning layers, comic panel
// materials), and where the panel materials of a page go, worked out from those values alone.
#pragma once

#include <vector>

#include "base/geometry/rect.h"

namespace neet {
class CMangaEngine;
}

// The align dialog's three lists: what lines up (neet::TAlignMode), the centre option and the
// reference (neet::kAlignToSelectionOrCanvas or the aligned layers' union).
struct TAlignValues {
    int mode = 0;
    int option = 0;
    int reference = 1;
};

// The panel-material dialog's area list.
enum TKomaArea : int { kKomaUnspecified = 0, kKomaSafeLine = 1, kKomaFinishLine = 2 };

struct TKomaValues {
    int area = kKomaUnspecified;
    int lineWidth = 10;
    bool foreColour = false;  // the border in the foreground colour, else black
};

// The comic guide gives the panel areas only while it is shown and has an inner size.
bool KomaGuideUsable(const neet::CMangaEngine& document);

// One rectangle per panel material the values put on the document's page: an inset of a
// thirtieth of the width without a usable guide (or with no area chosen), else the guide's
// safe or finish size centred on the page, or on each page of a spread.
std::vector<neet::TRect> KomaPanelRects(const neet::CMangaEngine& document,
                                        const TKomaValues& values);
