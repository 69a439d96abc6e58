/*
 * Looks up environment texts by id through the shared lookUpText rule.
 */
#include "text/messages/env_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kEnvRows[] = {
#include "text/env_rows.inc"
};

}  // namespace

QString uiTextEnv(int id) {
    return lookUpText(kEnvRows, id);
}
