/*
 * Builds a whole event in one call: the device follows from the contact type, the position goes
 * through the view, and the pen values are held to range. Tilt, rotation, modifiers and buttons
 * keep their defaults.
 */
#include "canvas/input/pointer_event.h"

#include <cmath>

#include "canvas/view/view.h"

namespace neet {

double ClampPressure(double pressure) {
    if (!(pressure > 0.0)) return 0.0;  // NaN too
    return pressure < 1.0 ? pressure : 1.0;
}

TPointerEvent MakePointerEvent(const CMangaView& view, int32_t kind, double vx, double vy,
                               const TPenInput& pen, int32_t id, int32_t type, uint64_t time) {
    TPointerEvent e;
    e.kind = kind;
    e.device =
        type == kButtonTouch
            ? kDeviceTouch
            : (type == kButtonPen || type == kButtonPenSecondary ? kDevicePen : kDeviceMouse);
    e.viewX = vx;
    e.viewY = vy;
    if (std::isfinite(vx) && std::isfinite(vy)) {
        view.ScreenToDocument(vx, vy, e.x, e.y);
    } else {
        e.x = vx;
        e.y = vy;
    }
    e.pen = pen;
    e.pen.Clamp();
    // Taken from the caller's raw reading, so it replaces whatever Clamp left there; NaN becomes
    // 0.
    e.pen.pressure = ClampPressure(pen.pressure);
    e.id = id;
    e.type = type;
    e.time = time;
    return e;
}

}  // namespace neet
