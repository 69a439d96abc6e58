/*
 * Looks up rasterize option texts by id in one sorted row table.
 */
#include "text/messages/raster_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kRasterRows[] = {
#include "text/raster_rows.inc"
};

}  // namespace

QString uiTextRaster(int id) {
    return lookUpText(kRasterRows, id);
}
