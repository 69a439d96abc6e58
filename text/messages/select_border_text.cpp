#include "text/messages/select_border_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow kSelectBorderRows[] = {
    {0, {"Draw Selection Border"}},
    {1, {"Inside"}},
    {2, {"Outside"}},
    {3, {"On Boundary"}},
};

}  // namespace

QString uiTextSelectBorder(int id) {
    return lookUpText(kSelectBorderRows, id);
}
