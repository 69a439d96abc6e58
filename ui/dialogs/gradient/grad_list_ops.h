// The gradient editor's commands on the gradient list, apart from the window: each keeps the
// list non-empty where it was and returns the current index it leaves, always inside the list.
#pragma once

#include <string>
#include <vector>

#include "image/plain/gradient.h"

namespace neet {

// The index held to 0 .. size - 1 (0 for an empty list).
int ClampGradientIndex(const std::vector<CGradient>& list, int index);

// A black-to-white linear gradient under name, not stored, put at index; it becomes current.
int InsertNewGradient(std::vector<CGradient>& list, int index, const std::wstring& name);
// A whole copy of the gradient at index (revert point and import file name included) put before
// it; the copy becomes current. Nothing for an index outside the list.
int DuplicateGradientAt(std::vector<CGradient>& list, int index);
// Removes the gradient at index unless it is the only one; the one before it becomes current.
int RemoveGradientAt(std::vector<CGradient>& list, int index);

// True when the gradient can stand in the list as it is: two or more stops at finite positions
// from 0 to 1 in order, finite opacities from 0 to 1.
bool IsCleanGradient(const CGradient& g);
// Reads each file in turn into the list at index (the later ones above the earlier ones, the
// last one read current). A file that does not read, or whose gradient has fewer than two stops
// or stops out of order, adds nothing. The number added; current gets the index to show.
int ImportGradientFiles(const std::vector<std::wstring>& paths, std::vector<CGradient>& list,
                        int index, int& current);

}  // namespace neet
