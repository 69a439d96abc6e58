// The toolbar index by which the main window selects tools (the order of the tool actions in
// the tool bar), as functions of the tool state: the index of the current state, running the
// slot of an index, and the pen's eraser end that switches to the eraser and back.
#pragma once

#include <cstdint>

namespace neet {

class CMangaSettings;
class CMangaToolState;

enum TMainToolIndex : int32_t {
    kToolIndexBrush = 0,
    kToolIndexEraser = 1,
    kToolIndexDot = 2,
    kToolIndexLiquify = 3,
    kToolIndexMove = 4,
    kToolIndexBucket = 5,
    kToolIndexGradient = 6,
    kToolIndexFill = 7,
    kToolIndexLassoFill = 8,
    kToolIndexSelect = 9,
    kToolIndexLasso = 10,
    kToolIndexWand = 11,
    kToolIndexSelectPen = 12,
    kToolIndexSelectEraser = 13,
    kToolIndexText = 14,
    kToolIndexOperation = 15,
    kToolIndexPanelDivide = 16,
    kToolIndexEyedropper = 17,
    kToolIndexHand = 18,
    kToolIndexCount = 19,
};

// The state is the tool of the row (any shape of the fill and select rows); false outside the
// tool bar.
bool ToolIndexMatches(int32_t index, const CMangaToolState& state, const CMangaSettings& settings);

// The first row of the tool bar whose tool matches the state, 0 when none does. The settings'
// selection-pen mode tells the selection pen (12) from the selection eraser (13).
int32_t CurrentToolIndex(const CMangaToolState& state, const CMangaSettings& settings);

// Runs the tool slot of the row: the set-tool operation, and for the selection pen and eraser
// the settings' selection-tool flags (cleared by every other slot). The fill and select slots
// take the entry of their shape box (0..3); a negative entry keeps the state's shape when it has
// one, else the first. False, with nothing changed, for an index outside the tool bar.
bool SetToolByIndex(int32_t index, CMangaToolState& state, CMangaSettings& settings,
                    int32_t fillShapeEntry = -1, int32_t selectShapeEntry = -1);

// The pen's eraser end: entering switches to the eraser (to the selection eraser while the
// selection pen is current) and remembers the tool it left; leaving restores that tool. An
// eraser that was already current is left as it is, and then nothing is restored.
class CPenEraserSwitch {
public:
    void Enter(CMangaToolState& state, CMangaSettings& settings);
    void Leave(CMangaToolState& state, CMangaSettings& settings);
    int32_t GetStoredIndex() const { return storedIndex; }

private:
    int32_t storedIndex = -1;  // -1: nothing to restore
};

}  // namespace neet
