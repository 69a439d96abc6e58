// Small texts of the status line and the menus: the frame-rate figure, and menu texts without
// their accelerator marks.
#pragma once

#include <QString>
#include <cstdint>

// Frames per second for a frame of ms milliseconds: empty for 0, "120+" above 120.
QString frameRateText(int64_t ms);
// Removes a trailing mark such as "(&F)": the last "(&" with the last ")" three characters after
// it. Any other text is returned as it is.
QString stripAccelerator(const QString& text);
// The accelerator stripped, then the last "..." removed.
QString plainMenuText(const QString& text);
