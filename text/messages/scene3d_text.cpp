#include "text/messages/scene3d_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow k3DRows[] = {
    {0, {"Edit 3D Perspective"}},
    {1, {"Div Num of Long Side"}},
    {2, {"Div Num of Short Side"}},
    {3, {"Default Camera"}},
    {4, {"Update"}},
    {5, {"Close without applying updates?"}},
    {6, {"FOV"}},
    {7, {"deg"}},
    {10, {"Camera Mode"}},
    {11, {"Select Tool"}},
    {12, {"Move Tool"}},
    {13, {"Rotation Tool"}},
    {14, {"Show the Composite Canvas"}},
    {15, {"Hide the Back Side"}},
    {16, {"Ground an Object"}},
    {20, {"Add Box"}},
    {21, {"Add Plane"}},
    {22, {"Add Camera"}},
    {23, {"Delete"}},
    {24, {"Duplicate"}},
    {30, {"Click to select an active object"}},
    {31, {"Drag to rotate a camera, Right-drag to move a camera, Use the mouse wheel to zoom"}},
    {32, {"Drag to move an object, Right-drag to move up/down an object"}},
    {33, {"Use the slider control to rotate an object (Right-click to reset)"}},
    {34, {"Stage cannot be controlled"}},
    {35, {"Camera cannot be controlled"}},
    {40, {"3D Object Property"}},
    {41, {"Name"}},
};

}  // namespace

QString uiText3D(int id) {
    return lookUpText(k3DRows, id);
}
