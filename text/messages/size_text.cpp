/*
 * Keeps separate rows for two dialogs whose ids overlap: 10 is the width in one and the
 * interpolation in the other.
 */
#include "text/messages/size_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kCanvasSizeRows[] = {
#include "text/canvas_size_rows.inc"
};

const TTextRow kImageSizeRows[] = {
#include "text/image_size_rows.inc"
};

}  // namespace

QString uiTextCanvasSize(int id) {
    return lookUpText(kCanvasSizeRows, id);
}

QString uiTextImageSize(int id) {
    return lookUpText(kImageSizeRows, id);
}

// Built from an English literal rather than a table, so the interface language does not change it.
QString uiTextSizeLimit(int maxSide) {
    return QStringLiteral("The width and height must be within %1 px.").arg(maxSide);
}
