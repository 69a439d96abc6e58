/*
 * Serves the 3D editor's texts by id from rows included at compile time.
 */
#include "text/messages/scene3d_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow k3DRows[] = {
#include "text/3d_rows.inc"
};

}  // namespace

QString uiText3D(int id) {
    return lookUpText(k3DRows, id);
}
