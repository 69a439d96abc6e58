/*
 * Turns a frame time into whole frames per second: 16 ms gives 62.
 */
#include "app/window/status_texts.h"

QString frameRateText(int64_t ms) {
    if (ms <= 0) return QString();
    const int64_t fps = 1000 / ms;
    return fps > 120 ? QStringLiteral("120+") : QString::number(fps);
}
