#include "text/messages/transform_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow kTransformRows[] = {
    {0,
     {"Transform Image (Apply Free Transform by moving a vertex while holding down the Ctrl "
      "key.)"}},
    {1, {"Ok"}},
    {2, {"Cancel"}},
    {3, {"Filtering"}},
    {4, {"Perspective"}},
    {5, {"Nearest neighbor (Jaggies)"}},
    {6, {"Bilinear (Smooth)"}},
    {7, {"Bicubic (Sharp)"}},
    {10, {"Column"}},
    {11, {"Row"}},
    {12, {"Vertical Link"}},
    {13, {"Horizontal Link"}},
    {14, {"Flip Horizontally"}},
    {15, {"Fix Center"}},
    {16, {"Fix Diagonal"}},
    {17, {"Bilateral Symmetry"}},
    {18, {"Upper and lower symmetry"}},
    {19, {"Lock Translation and Rotation"}},
    {20, {"Move 1px"}},
    {21, {"Flip Vertically"}},
};

const TTextRow kColorBalanceRows[] = {
    {200, {"Color Balance"}}, {201, {"Red"}},     {202, {"Green"}},  {203, {"Blue"}},
    {204, {"Cyan"}},          {205, {"Mazenda"}}, {206, {"Yellow"}}, {207, {"Reset"}},
};

}  // namespace

QString uiTextTransform(int id) {
    return lookUpText(kTransformRows, id);
}

QString uiTextColorBalance(int id) {
    return lookUpText(kColorBalanceRows, id);
}
