// The fast decode of a tip: the copy, the ink mask and the halved levels in one pass, and the
// fast build of a tip's halved levels: for levels whose sides are the picture's divided by
// exactly 2^k, the area average of ResampleImage32/8 (mode 3) from the full picture is put
// together from block and edge-line sums that each level takes from the one above, giving the
// same pixels at a fraction of the cost. Other levels are left to the resampling.
#pragma once

#include "image/plain/image.h"

namespace neet {

// Highest k <= maxLevel such that levels 1..k of a w x h picture, sized ceil(side / 2^k), are
// exact halvings as the area resampling plans them (step exactly 2^k source pixels both ways);
// 0 when level 1 is not.
int CountExactTipLevels(int w, int h, int maxLevel);

// Levels 1..count of a pyramid whose level 0 is levels[0]; each level must already have its
// size and count must not pass CountExactTipLevels. threads > 1 splits the large levels over the
// thread pool (the pixels do not depend on it). False, with the levels unspecified, when the
// sizes do not fit or the scratch memory cannot be had; the caller then resamples.
bool BuildExactTipLevels32(CImage32* const* levels, int count, int threads);
bool BuildExactTipLevels8(CImage8* const* levels, int count, int threads);

// The decode of a tip in one pass over bands of rows: copies picture into levels32[0] (nothing
// to copy when it is levels32[0]), derives the ink mask levels8[0] (255 minus the luminance of
// the pixel over opaque white) and builds levels 1..count of both pyramids as the two calls
// above would. Every image must already have its size. threads > 1 runs the bands on the thread
// pool; bands > 0 asks for that many (each whole units of rows the levels need), 0 picks them.
// The pixels depend on neither. Returns how many levels it built: those before the first that
// does not fit, or 0 when the scratch memory cannot be had (the copy and the mask are made all
// the same); -1 with nothing done when level 0 does not match the picture or memory runs out
// before the start. notOpaque tells whether some alpha is below 255.
int BuildTipPyramids(const CImage32& picture, CImage32* const* levels32, CImage8* const* levels8,
                     int count, int threads, int bands, bool& notOpaque);

// Tests: the instruction-set level (ECpuLevel) the decode's rows use from now on; false, with
// nothing changed, where that level has no build or the processor lacks it. -1 goes back to the
// best level.
bool SetTipPyramidCpuLevel(int level);

}  // namespace neet
