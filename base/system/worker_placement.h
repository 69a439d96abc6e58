// Where the pool's workers run: each worker of a parallel pass kept to a processor of its own,
// taken from the processors the process may use, and the switch that turns this off.
#pragma once

#include <vector>

namespace neet {

// On by default; BRELVANE_PIN_WORKERS=0 in the environment starts the program with it off. Off,
// every worker goes back to all the allowed processors at its next job.
void SetWorkerPinning(bool on);
bool IsWorkerPinning();

// A pool worker about to drain a parallel pass: it takes a processor no other live worker holds
// (the one it runs on when free) and runs there until it ends or runs other work. It keeps all
// the allowed processors when pinning is off, when fewer than two are allowed, when the thread
// limit is above their number or when all but one are held: the thread that starts a pass is not
// a worker and keeps one processor where no worker is held.
void PlaceWorkerForPass();
// A pool worker about to run work other than a pass (a decoder, a single job): back to all the
// allowed processors, so that a busy processor cannot hold it. Free when nothing was ever pinned.
void ReleaseWorkerPlacement();

// The processors the process may use, in order.
const std::vector<int>& AllowedCpus();
// The processor the calling thread holds, -1 when none.
int HeldCpu();
// Processors held by workers now; a worker's comes back once its thread has ended (a little after
// Qt sees the thread finished).
int HeldCpuCount();

}  // namespace neet
