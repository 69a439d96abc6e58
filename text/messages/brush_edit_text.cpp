#include "text/messages/brush_edit_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow kBrushEditRows[] = {
    {2, {"Pen"}},
    {12, {"Blur Intensity"}},
    {14, {"Color Mixing Level"}},
    {15, {"Complement"}},
    {18, {"Brush Spacing"}},
    {21, {"Apply Foreground Color"}},
    {23, {"Scatter Strength"}},
    {24, {"Particle Size"}},
    {25, {"Particle Random"}},
    {27, {"Color Jitter"}},
    {28, {"Hue Jitter"}},
    {33, {"Edge Pen"}},
    {34, {"Edge Width"}},
    {37, {"Tone"}},
    {40, {"Rotate Along"}},
    {41, {"Rotate Angle"}},
    {42, {"Rotate Random"}},
    {44, {"Draw Once"}},
    {45, {"Repeated"}},
    {46, {"Random Order"}},
    {47, {"Hue"}},
    {48, {"Mix"}},
    {51, {"There are no options"}},
    {53, {"Softness"}},
    {54, {"Rotate Random 2"}},
    {55, {"Rotation of Drawing Unit"}},
    {56, {"Rotation in Stroke Units"}},
    {57, {"When there are multiple materials, the materials are drawn randomly"}},
    {58, {"If there are multiple materials, it will be drawn repeatedly from the first material"}},
    {67, {"Material Random"}},
    {69, {"Color Swap"}},
    {100, {"All Layers"}},
};

}  // namespace

QString uiTextBrushEdit(int id) {
    return lookUpText(kBrushEditRows, id);
}
