// The picture an upload sends: a rendered document shrunk into an optional box and written by
// the program's own PNG writer, with or without alpha.
#pragma once

#include <QByteArray>

namespace neet {

class CImage32;

enum class ESketchPng { kOk, kOutOfMemory, kWriteFailed };

// boxWidth or boxHeight at 0 or below means no box. A box only ever shrinks the picture, keeping
// its proportions; transparent keeps the alpha channel, otherwise the file has none.
ESketchPng MakeSketchPng(const CImage32& rendered, bool transparent, int boxWidth, int boxHeight,
                         int dpi, QByteArray& out);

}  // namespace neet
