// The dab tests' hold on the row kernels' instruction-set build: one level for a scope, the best
// one restored however the test ends.
#pragma once

#include <gtest/gtest.h>

#include "image/raster/dab_depth_internal.h"

namespace neet {

// Picks a build of the row kernels (false where the processor lacks it) and restores the best
// one however a test ends.
struct TKernelLevel {
    explicit TKernelLevel(int level) : ok(SetDabKernelLevel(level)) {}
    ~TKernelLevel() { SetDabKernelLevel(-1); }
    bool ok;
};

}  // namespace neet

#define NEET_KERNEL_LEVEL(level)           \
    neet::TKernelLevel kernelLevel(level); \
    if (!kernelLevel.ok) GTEST_SKIP() << "no such instruction set here"
