// Seeded random brushes for the value-semantics tests of the brush model, and field-by-field
// comparisons that name the first differing field of a brush, set, tip, control or gradient.
#pragma once

#include <cstdint>
#include <random>

#include "brush/model/brush_info.h"

namespace neet {
namespace test {

// Every field of the brush given a random value: kind and brush-level fields, the three sets
// with two to five tips (path tips parsed), controls with random curves and built tables, a
// gradient whose revert copy differs from its stops, the option table and the post-processing.
// Tip caches and texture images stay null; the tables are built for random colours.
void RandomizeBrush(CBrushInfo& brush, std::mt19937& rng);
CBrushInfo MakeRandomBrush(uint32_t seed);

// GoogleTest failures for every field that differs, pointers compared as pointers.
void ExpectSameControl(const CBrushControl& a, const CBrushControl& b);
void ExpectSameTip(const CBrushTip& a, const CBrushTip& b);
void ExpectSameGradient(const CGradient& a, const CGradient& b);
void ExpectSameParam(const CBrushParam& a, const CBrushParam& b);
void ExpectSameBrush(const CBrushInfo& a, const CBrushInfo& b);

}  // namespace test
}  // namespace neet
