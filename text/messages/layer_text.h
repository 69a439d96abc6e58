// The text table of the layer panel, its list, its button bar and the layer dialogs, and the
// display names of the compositor's blend modes drawn from it.
#pragma once

#include <QString>

// Ids come in groups of a hundred, one per window.
constexpr int kLayerTextButtons = 0;   // the button bar under the layer list
constexpr int kLayerTextList = 100;    // the layer list's context menu and its warning
constexpr int kLayerTextMerge = 200;   // the merge-all dialog
constexpr int kLayerTextPanel = 300;   // the properties bar, the blend list, six commands
constexpr int kLayerTextDialog = 400;  // the layer-properties dialog

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextLayer(int id);
// The display name of blend mode 0..24; empty, without the translation pass, for 6 (which has no
// name) and any other value.
QString uiTextBlendName(int mode);
