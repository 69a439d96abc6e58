// Tasks of their own on the process-wide thread pool, nobody waiting for them where they start.
#pragma once

#include <functional>

namespace neet {

// Starts task on the global pool (decoders and the like): workers lingering after a filter's pass
// leave their threads to it.
void StartPoolTask(std::function<void()> task);

}  // namespace neet
