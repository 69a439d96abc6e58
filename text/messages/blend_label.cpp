/*
 * Gives blend-mode names from the layer table as a wide string or as a bracketed suffix.
 */
#include "text/messages/blend_label.h"

#include "text/messages/layer_text.h"

namespace neet {

std::wstring BlendModeLabel(int mode) {
    return uiTextBlendName(mode).toStdWString();
}

}  // namespace neet

QString blendModeSuffix(int mode) {
    // Mode 1 returns before the lookup, so its name is never shown here.
    if (mode == 1) return QString();
    const QString label = uiTextBlendName(mode);
    return label.isEmpty() ? QString() : " [" + label + "]";
}
