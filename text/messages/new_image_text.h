// The message table of the new-image dialog and of the other dialogs that ask for a width, a
// height, a comic guide or a colour profile.
#pragma once

#include <QString>

// Ids the dialogs ask for by name.
enum TNewImageTextId {
    kNewImageTextSizeReduced = 80,  // "%1" the limit, "%2 * %3" the size the image got
};

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextNewImage(int id);
