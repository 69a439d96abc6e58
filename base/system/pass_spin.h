// The pool workers' spinning time after a filter's pass, which the environment may shorten.
#pragma once

#include <cstdint>

namespace neet {

// The time a worker spins after a filter's pass before it sleeps, from `text`, the value of
// BRELVANE_PASS_SPIN_MICROSECONDS in the environment, which the pool reads once: a count of
// microseconds, kept between a stroke's linger time and the program's own spinning time, which
// none or a bad one leaves. The tests shorten it: a few milliseconds of spinning per worker after
// each pass of theirs is time the machine runs nothing else of the tests.
int64_t PassSpinMicroseconds(const char* text);

}  // namespace neet
