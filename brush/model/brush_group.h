// A named group of one of the brush panel's lists; brushes refer to it by index
// (CBrushInfo::group).
#pragma once

#include <string>

namespace neet {

struct TBrushGroup {
    bool expanded = true;  // shown open in the panel; a new group starts open
    std::wstring name;
};

}  // namespace neet
