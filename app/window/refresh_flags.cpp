/*
 * Turns a set of refresh flags into readable log text: the number first, then the names of the
 * bits found by walking one table in order. A flag is named in the log only if it has a row there.
 */
#include "app/window/refresh_flags.h"

namespace {

struct TFlagName {
    unsigned flag;
    const char* name;
};

constexpr TFlagName kFlagNames[] = {
    {RefreshFlag::LAYER, "LAYER"},
    {RefreshFlag::OBJECT, "OBJECT"},
    {RefreshFlag::BRUSHCONTROL, "BRUSHCONTROL"},
    {RefreshFlag::COLOR, "COLOR"},
    {RefreshFlag::NAVI, "NAVI"},
    {RefreshFlag::NAVI_R, "NAVI_R"},
    {RefreshFlag::ALIGN, "ALIGN"},
    {RefreshFlag::OBJECT_R, "OBJECT_R"},
    {RefreshFlag::CHILD, "CHILD"},
    {RefreshFlag::CHILD_R, "CHILD_R"},
    {RefreshFlag::BRUSHLIST, "BRUSHLIST"},
    {RefreshFlag::LAYER_R, "LAYER_R"},
    {RefreshFlag::COLOR_CHANGE, "COLOR_CHANGE"},
    {RefreshFlag::TOOL, "TOOL"},
    {RefreshFlag::TOOL_R, "TOOL_R"},
    {RefreshFlag::CONTROL, "CONTROL"},
    {RefreshFlag::LAYERACTIVE, "LAYERACTIVE"},
    {RefreshFlag::CHILD_SCROLL, "CHILD_SCROLL"},
    {RefreshFlag::CHILD_LAYERPREVIEW, "CHILD_LAYERPREVIEW"},
    {RefreshFlag::BRUSHCONTROLFIXED, "BRUSHCONTROLFIXED"},
};

}  // namespace

QString refreshFlagsText(unsigned flags) {
    QString text = QString::number(flags);
    // Zero has no names to list and stays a bare "0", without brackets.
    if (flags == 0) return text;
    text += " (";
    for (const TFlagName& entry : kFlagNames) {
        // Bits without a row add nothing but still count in the number: 0x200001 gives "2097153
        // (LAYER, )".
        if (flags & entry.flag) {
            text += entry.name;
            text += ", ";
        }
    }
    text += ")";
    return text;
}

QString refreshLogLine(int counter, unsigned flags) {
    return "[" + QString::number(counter) + "] mangaUpdate: " + refreshFlagsText(flags);
}
