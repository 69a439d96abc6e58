// The wait cursor that long commands show while they work.
#pragma once

namespace neet {

// The cursor state to come back to: how many wait cursors of ours were shown at that moment.
struct TCursorHandle {
    int level = 0;
};

// Shows the wait cursor and returns the cursor shown before. Does nothing without a GUI
// application or off its thread.
TCursorHandle BeginWaitCursor();

// Shows `cursor` again and returns the cursor shown before. Nested calls restore in reverse
// order; restoring an outer handle first also takes down the inner wait cursors.
TCursorHandle RestoreCursor(TCursorHandle cursor);
inline TCursorHandle EndWaitCursor(TCursorHandle cursor) {
    return RestoreCursor(cursor);
}

// The wait cursor for the rest of a scope; the cursor before it comes back on every return.
class CWaitCursorScope {
public:
    CWaitCursorScope() : previous(BeginWaitCursor()) {}
    ~CWaitCursorScope() { RestoreCursor(previous); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    TCursorHandle previous;
};

}  // namespace neet
