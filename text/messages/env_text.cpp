#include "text/messages/env_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow kEnvRows[] = {
    {62, {"Hard"}},
    {63, {"Soft"}},
};

}  // namespace

QString uiTextEnv(int id) {
    return lookUpText(kEnvRows, id);
}
