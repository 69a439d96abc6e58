// Hands the shape fill and the brush along a shape to the canvas controller's hook table.
#pragma once

namespace neet {

// Sets the fillShape and brushShape entries of ToolCommandHooks (main thread, before the first
// document opens).
void InstallShapeTools();

}  // namespace neet
