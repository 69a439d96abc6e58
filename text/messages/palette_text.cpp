#include "text/messages/palette_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow kRows[] = {
    {0, {"Add Color"}},
    {1, {"Delete Color"}},
    {2, {"Delete this color?"}},
    {3, {"All palettes in the group will be deleted. Are you sure?"}},
    {100, {"Add Color"}},
    {101, {"Edit Color"}},
    {102, {"Name"}},
    {103, {"Previous Color"}},
    {104, {"Current Color"}},
    {200, {"Do you want to clear all history?"}},
    {201, {"Delete active history"}},
    {202, {"Delete all history"}},
};

}  // namespace

QString uiTextPalette(int id) {
    return lookUpText(kRows, id);
}
