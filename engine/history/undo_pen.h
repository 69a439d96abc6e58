// What the history keeps of pen strokes when whole layers move: the strokes of every listed pen
// layer kept whole, since moving points back by the opposite offset does not always give the
// same bits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/pen/layer_pen.h"

namespace neet {

class CMangaEngine;

// The strokes of the listed pen layers, one after another in list order, into kept (null when
// there are none), and per pen layer the number it holds (-1 for one without stroke records).
// False when memory runs out.
bool KeepListedPenStrokes(const CMangaEngine* document, const std::vector<int32_t>& layers,
                          std::unique_ptr<CPenContent>& kept, std::vector<int32_t>& counts);
// Those strokes put back as copies (the step can be applied again), each pen layer drawn again
// from its own; false, nothing changed, when they no longer fit the listed pen layers or memory
// runs out.
bool PutListedPenStrokes(CMangaEngine* document, const std::vector<int32_t>& layers,
                         const CPenContent* kept, const std::vector<int32_t>& counts);

}  // namespace neet
