#include "text/messages/layer_text.h"

#include <iterator>

#include "text/language/text_table.h"

namespace {

const TTextRow kLayerRows[] = {
#include "text/layer_rows.inc"
};

// The row of each blend mode's name, by mode; 0 where a mode has no name.
constexpr int kBlendNameIds[] = {315, 310, 311, 312, 335, 330, 0,   328, 313, 314, 316, 317, 318,
                                 329, 319, 320, 332, 333, 321, 322, 323, 324, 325, 326, 334};

}  // namespace

QString uiTextLayer(int id) {
    return lookUpText(kLayerRows, id);
}

QString uiTextBlendName(int mode) {
    if (mode < 0 || mode >= int(std::size(kBlendNameIds)) || kBlendNameIds[mode] == 0)
        return QString();
    return uiTextLayer(kBlendNameIds[mode]);
}
