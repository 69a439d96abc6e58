// The refresh flags that commands return and MainWindow::refreshPanels turns into panel
// updates, and the text of the log line each refresh writes.
#pragma once

#include <QString>

namespace RefreshFlag {
enum : unsigned {
    LAYER = 0x1,
    OBJECT = 0x2,
    BRUSHCONTROL = 0x4,
    COLOR = 0x8,
    NAVI = 0x10,
    NAVI_R = 0x20,
    ALIGN = 0x40,
    OBJECT_R = 0x80,
    CHILD = 0x100,
    CHILD_R = 0x200,
    BRUSHLIST = 0x400,
    LAYER_R = 0x800,
    COLOR_CHANGE = 0x1000,
    TOOL = 0x2000,
    TOOL_R = 0x4000,
    CONTROL = 0x10000,
    LAYERACTIVE = 0x20000,
    CHILD_SCROLL = 0x40000,
    CHILD_LAYERPREVIEW = 0x80000,
    BRUSHCONTROLFIXED = 0x100000,
    // Not named in the log line.
    ONION_PLAY = 0x200000,
};
}  // namespace RefreshFlag

// The flags in decimal, then for non-zero flags " (" and the names of the set bits in table
// order, each followed by ", ", and ")": 0x21 gives "33 (LAYER, NAVI_R, )".
QString refreshFlagsText(unsigned flags);

// "[counter] mangaUpdate: " followed by refreshFlagsText.
QString refreshLogLine(int counter, unsigned flags);
