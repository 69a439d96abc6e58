// A run of indexed calls shared between the calling thread and the process-wide thread pool,
// for short bursts of work (a stroke segment's tiles) where waiting for a worker that has not yet
// started would cost more than the work.
#pragma once

#include <cstdint>

namespace neet {

// Calls run(context, i) once for every i below count, on the calling thread and on up to
// threads - 1 pool workers (GetThreadCount(threads) of parallel.h, at most one per call; all on
// the caller with its multithreading switch off), each taking the next index until none is left;
// returns once every call is done. Workers never touch the caller's data after the last index is
// taken, so the caller waits only for calls under way, not for a worker the system has yet to run:
// on a busy machine that can be a scheduler quantum, far longer than a stroke segment's work.
using TIndexJobFunc = void (*)(void* context, int64_t index);
// The caller sends one worker; each worker that finds indices left sends up to two more, so a
// burst the caller finishes alone wakes one worker, not every one (on a busy machine every woken
// worker takes a turn from a running thread, often the caller's). A long burst (four indices a
// thread or more) has work for every worker: the caller sends them all at once. Once its indices
// are gone the caller spins a bounded number of steps for the calls under way before it sleeps.
void RunIndexQueue(TIndexJobFunc run, void* context, int64_t count, int threads);

// As RunIndexQueue, for bursts that follow one another closely (a stroke's segments, each a
// fraction of a millisecond apart while queued input is drained): a worker that runs out of
// indices waits a few tens of microseconds for the next lingering burst before it goes back to the
// pool, so that burst finds it running instead of waking it (tens of microseconds a hand-off on
// a busy machine). A burst sends only the workers it asked for that are not lingering already,
// and a short one that some linger for leaves even those to them: each that joins sends up to two
// more, as a sent worker does. A lingering worker joins a burst only while it has a seat left.
void RunIndexQueueLingering(TIndexJobFunc run, void* context, int64_t count, int threads);

// As RunIndexQueueLingering, for the passes of a filter: a worker spins up to a few
// milliseconds, so the next pass, or a filter applied right after, finds it running (waking a
// worker whose processor went idle takes a tenth of a millisecond and more on a virtual machine),
// then sleeps up to a few tens of milliseconds more without using its core, so that a pass after
// a longer serial step wakes every such worker with one call instead of handing each its job
// through the pool. Past the stroke's linger time it gives its core away between spins and leaves
// as soon as other pool work starts (a plain queue, a parallel-for, a single job), whose threads
// it would hold.
void RunIndexQueuePass(TIndexJobFunc run, void* context, int64_t count, int threads);

// How long the workers of a burst wait for the next one before they go back to the pool.
enum ELinger : int {
    kLingerNone = 0,    // not at all (RunIndexQueue)
    kLingerStroke = 1,  // tens of microseconds (RunIndexQueueLingering)
    kLingerPass = 2,    // a few milliseconds (RunIndexQueuePass)
};

// As RunIndexQueue, RunIndexQueueLingering or RunIndexQueuePass by linger, with every worker sent
// at once however few the indices: for calls long enough (a tile's whole work, a band of rows)
// that a worker waiting to be sent by another would sit idle for a good part of the run.
void RunIndexQueueAllAtOnce(TIndexJobFunc run, void* context, int64_t count, int threads,
                            ELinger linger);

// Sends the workers that a pass on GetThreadCount(threads) threads takes and that are neither
// lingering nor already sent, to linger as after a pass: an apply calls it once its history step
// is made, so that its first pass finds them running while its own set-up (selection mask,
// tables) hides their wake-up. Nothing with the multithreading switch off.
void WakeWorkersForPass(int threads);

// Workers RunIndexQueue and WakeWorkersForPass have sent since the process started.
int64_t IndexQueueWorkersSent();
// Bursts that lingering workers have joined since the process started.
int64_t IndexQueueLingerJoins();
// Workers spinning for the next lingering burst now.
int64_t IndexQueueLingeringWorkers();
// How long a worker lingers whatever its burst (tests: a huge time keeps workers for a scripted
// second burst, 0 sends them back to the pool); a negative time restores each burst's own.
void SetIndexQueueLingerMicroseconds(int64_t microseconds);
// Workers lingering past the stroke's linger time now (after a filter's pass).
int64_t IndexQueuePassLingeringWorkers();
// Of those, the workers asleep now, their spinning time over.
int64_t IndexQueueParkedWorkers();

}  // namespace neet
