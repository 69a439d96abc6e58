// What a layer carries besides its pixels: comic materials, the watercolour edge effect and the
// vector shapes (their own headers), pen strokes and text. These are the small records the layer
// itself reads; their drawing and editing come with the vector, material, effect and text code.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/rect.h"
#include "engine/layer/layer_effect.h"
#include "engine/material/layer_overlay.h"
#include "engine/pen/layer_pen.h"
#include "engine/text/text_data.h"
#include "engine/vector/vector_layer.h"
