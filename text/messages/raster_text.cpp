#include "text/messages/raster_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the translations are added with their languages.
const TTextRow kRasterRows[] = {
    {0, {"Rasterize Option"}},
    {1, {"Output"}},
    {2, {"Color"}},
    {3, {"Grayscale"}},
    {4, {"Force black or white as a layer color"}},
    {5, {"Rasterize Area"}},
    {6, {"Finish Line"}},
    {7, {"Bleed"}},
    {8, {"Trim Marks"}},
    {9, {"Exclude Text Layers"}},
    {10, {"Monochrome (1bpp)"}},
    {11, {"Do not apply Halftoning"}},
    {20, {"Canvas"}},
    {21, {"Extended to Tombo"}},
    {22, {"Finish Line"}},
    {23, {"Safe Line"}},
};

}  // namespace

QString uiTextRaster(int id) {
    return lookUpText(kRasterRows, id);
}
