// The blend-mode label the brush lists put after a brush's name, in the interface language.
#pragma once

#include <QString>
#include <string>

namespace neet {

// The display name of blend mode 0..24 from the layer table's blend-mode names; empty for a mode
// without a name (6) and for any other value.
std::wstring BlendModeLabel(int mode);

}  // namespace neet

// What a brush row shows after the name: " [" + label + "]" for every mode but normal (1), and
// nothing for a mode without a label, which would otherwise show empty brackets.
QString blendModeSuffix(int mode);
