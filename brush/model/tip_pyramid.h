// The fast build of a tip's halved levels: for levels whose sides are the picture's divided by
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

}  // namespace neet
