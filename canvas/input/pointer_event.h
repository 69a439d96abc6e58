// The pointer event of the canvas: the one record a mouse, pen or touch event travels in from the
// widget through the input queue to the active tool, already in document pixels with its
// pressure held to its range, and the one function that builds it.
#pragma once

#include <cstdint>

#include "brush/model/stroke_input.h"

namespace neet {

class CMangaView;

// The contact type of every canvas event.
enum TButtonType : int32_t {
    kButtonTouch = 0,
    kButtonPen = 1,
    kButtonPenSecondary = 2,
    kButtonLeft = 3,
    kButtonMiddle = 4,
    kButtonRight = 5,
};

// The device an event came from.
enum TPointerDevice : int32_t {
    kDeviceMouse = 0,
    kDevicePen = 1,
    kDeviceEraser = 2,  // the pen's other end
    kDeviceTouch = 3,
};

// Held keyboard modifiers and buttons of an event.
enum : uint32_t {
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
    kModifierMeta = 8,
};
enum : uint32_t {
    kPointerButtonPrimary = 1,
    kPointerButtonSecondary = 2,
    kPointerButtonMiddle = 4,
};

struct TPointerEvent {
    enum : int32_t { kPress = 0, kMove = 1, kRelease = 2 };
    int32_t kind = kMove;
    int32_t device = kDeviceMouse;
    double x = 0.0;  // document pixels
    double y = 0.0;
    // Widget pixels where the event was seen: the view gestures (hand, rotate, zoom drags,
    // pinches) measure the screen, which moves under the document while they run.
    double viewX = 0.0;
    double viewY = 0.0;
    // Pressure in 0..1; altitude and azimuth from the tilt (altitude -1 marks the secondary
    // button).
    TPenInput pen;
    double tiltX = 0.0;  // degrees, 0 where the device reports none
    double tiltY = 0.0;
    double rotation = 0.0;  // degrees of the barrel, 0 where the device reports none
    uint32_t modifiers = 0;
    uint32_t buttons = 0;
    int32_t id = -1;             // the contact; -1 the mouse and the pen
    int32_t type = kButtonLeft;  // TButtonType of the contact
    uint64_t time = 0;           // ms of the program's clock when the event was received
};

// A pressure reading held to 0..1; a missing one (NaN) counts as no pressure.
double ClampPressure(double pressure);

// The event at the widget position (vx, vy): converted to document pixels through the view and
// its pen values held to their ranges, the only place either happens.
TPointerEvent MakePointerEvent(const CMangaView& view, int32_t kind, double vx, double vy,
                               const TPenInput& pen, int32_t id, int32_t type, uint64_t time);

}  // namespace neet
