// The Japanese patterns: nineteen painters that each draw one repeating cell of an ornamental
// pattern into a plain 32-bit image, and the dispatcher that picks a painter by its place in the
// pattern list. The texture fill repeats the cell over a layer.
#pragma once

#include <cstdint>

namespace neet {

class CImage32;

constexpr int kWagaraCount = 19;
// The pattern dialog's size range; the dispatcher clamps to it.
constexpr int kWagaraMinSize = 1;
constexpr int kWagaraMaxSize = 512;

// Every painter resizes the cell to its own size (at least 1 x 1), fills it with the background
// and draws the pattern colour over it, anti-aliased. s is the painter's own size argument.
void WagaraSeigaiha(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraHishiSeigaiha(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraShippou(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraShippou2(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraSanki(CImage32& cell, int s, uint32_t colour, uint32_t background);
// variant: the longer feathers of "Arrow 2".
void WagaraYagasuri(CImage32& cell, int s, uint32_t colour, uint32_t background, bool variant);
void WagaraUroko(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraHoundstooth(CImage32& cell, int s, uint32_t colour, uint32_t background);
// density 0..100 (clamped to 5..100): the dot radius is density / 200 of the cell.
void WagaraPolkaDot(CImage32& cell, int s, uint32_t colour, uint32_t background, int density);
void WagaraSuribitta(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraKikkou(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraCheckerBoard(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraAsanoha(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraTatewaku(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraFundouTsunagi(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraSayagata(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraStripesVertical(CImage32& cell, int s, uint32_t colour, uint32_t background);
void WagaraStripesHorizontal(CImage32& cell, int s, uint32_t colour, uint32_t background);

// The cell of pattern `index` (0..18, the dialog's list order) at the dialog's size (clamped to
// 1..512; "Arrow" takes half of it and "Turtle" half rounded down) and density. Background 0
// is the transparent background. An index outside the list leaves a 1 x 1 cell, unpainted.
void MakeWagaraTile(CImage32& cell, int index, int size, uint32_t colour, uint32_t background,
                    int density);

}  // namespace neet
