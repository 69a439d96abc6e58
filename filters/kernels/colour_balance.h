// The colour balance as a filter on a canvas: one history step over the filter targets whose
// 32-bit layers are tinted, and its preview on the view's cache copies. Other depths, masks and
// the edit target are left alone, as the kernel itself does.
#pragma once

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "filters/kernels/channel_ops.h"

namespace neet {

class KeshelCanvas;

// The step carries no label of its own.
extern const char* const kColorBalanceLabel;

// The step holds the filter targets and the kernel visits exactly those (their 32-bit images
// change). Nothing changes when the step cannot be recorded (kNoStep), and a stop rolls
// everything back (kStopped). Amounts that are all 0 (or below) change no pixel; the step is
// recorded all the same.
TFilterResult FilterColorBalance(CMangaController& frame, const TColorBalance& amounts,
                                 TProgressFunc progress);
void PreviewColorBalance(KeshelCanvas& canvas, const TColorBalance& amounts);

}  // namespace neet
