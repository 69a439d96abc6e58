// What the tool dispatcher knows of its owner: the temporary tool modes of the held keys, the
// refresh flags its entry points answer and the owner's state it reads for one pointer event
// (TToolContext). What it asks of the owner lives in tool_requests.h.
#pragma once

#include <cstdint>

namespace neet {

// Temporary tool modes of the held keys.
enum ETempMode : int32_t {
    kTempNone = 0,
    kTempHand = 1,
    kTempRotate = 2,
    kTempEyedropper = 3,
    kTempEyedropperInvert = 4,
    kTempPatternSource = 5,
    kTempZoomIn = 6,
    kTempZoomOut = 7,
    kTempStraightLine = 8,
    kTempBrushSize = 10,
    kTempLayerPick = 12,
    kTempCtrl = 13,
};

// Refresh flags of the main window's panels that the entry points answer.
constexpr int kRefreshNavi = 16;
constexpr int kRefreshColorChange = 0x1000;
constexpr int kRefreshLayerPick = 0x20202;
constexpr int kRefreshView = 0x40014;
constexpr int kRefreshShapeFinish = 0x13;

// The owner's state as the dispatcher reads it during one pointer event. The owner fills it just
// before the event; the dispatcher asks for it again after a step that changes it (a gesture
// ended by a new press, a layer picked or grabbed). The defaults are an idle owner with no key
// held, in its normal mode, over an editable layer.
struct TToolContext {
    // The chord of the keys the canvas recorded.
    int32_t tempMode = kTempNone;  // ETempMode
    bool noKey = true;
    bool toolKeys = true;    // the chord leaves the tools their own keys
    bool moveKeys = true;    // the chord lets the move tool drag
    bool ctrlChord = false;  // Ctrl alone
    bool shiftChord = false;
    int32_t combineMode = 0;  // selection: 0 new, 1 add, 2 subtract, 3 intersect

    // Asks whether the platform holds a key now (null asks the window system). Asked only where
    // a tool needs the answer, since the window system may answer slowly; the brush tool gets it
    // too.
    bool (*keyQuery)(int virtualKey) = nullptr;

    // The owner's modes and the flags it shares with the gesture.
    bool normalMode = true;  // no filter preview runs
    bool freeTransform = false;
    bool penActive = false;
    bool ctrlLatched = false;
    bool baseCrossShown = false;
    bool keyDuringStroke = false;

    // The document and its current layer.
    bool hasDocument = true;
    bool layerEditable = true;  // the current layer exists, visible and unlocked in its tree
    bool layerLocked = false;   // no document, or the current layer is locked in its tree
    bool layerVector = false;
    bool shapeOnLayer = true;  // shape tools may act on the current layer at this view
    bool axisConstrained = false;
    bool shiftCaptured = false;  // the document's snapshot of Shift

    // At the document point the context was filled for (the event's).
    bool pointerInDocument = true;
    bool pointerInSelection = false;

    // An operation-tool drag would select by rectangle: nothing under the press is being moved.
    bool rubberBand = false;
};

}  // namespace neet
