#include "text/messages/size_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the translations are added with their languages.
const TTextRow kCanvasSizeRows[] = {
    {0, {"Top Left"}},      {1, {"Top Center"}},
    {2, {"Top Right"}},     {3, {"Left"}},
    {4, {"Center"}},        {5, {"Right"}},
    {6, {"Bottom Left"}},   {7, {"Bottom Center"}},
    {8, {"Bottom Right"}},  {10, {"Width"}},
    {11, {"Height"}},       {13, {"Canvas Size"}},
    {15, {"Current size"}}, {16, {"Delete Cropped Area"}},
};

const TTextRow kImageSizeRows[] = {
    {0, {"Width"}},
    {1, {"Height"}},
    {4, {"Constrain Proportions"}},
    {5, {"Image Size"}},
    {10, {"Interpolation"}},
    {11, {"Standard"}},
    {12, {"Nearest Neighbor"}},
};

}  // namespace

QString uiTextCanvasSize(int id) {
    return lookUpText(kCanvasSizeRows, id);
}

QString uiTextImageSize(int id) {
    return lookUpText(kImageSizeRows, id);
}

QString uiTextSizeLimit(int maxSide) {
    return QStringLiteral("The width and height must be within %1 px.").arg(maxSide);
}
