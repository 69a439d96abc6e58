// The shape tools' entries of the controller's hook table.
#include "tools/shape/install_shape_tools.h"

#include "canvas/controller/tool_command_hooks.h"
#include "tools/shape/shape_fill.h"
#include "tools/shape/shape_stroke.h"

namespace neet {

void InstallShapeTools() {
    ToolCommandHooks().fillShape = FillShapeHook;
    ToolCommandHooks().brushShape = BrushShapeHook;
}

}  // namespace neet
