// Small texts of the status line: the frame-rate figure. The menu texts without their accelerator
// marks come from the menu tables.
#pragma once

#include <QString>
#include <cstdint>

#include "text/messages/menu_text.h"

// Frames per second for a frame of ms milliseconds: empty for 0, "120+" above 120.
QString frameRateText(int64_t ms);
