// Tests: a process-wide countdown that makes one chosen write of MDP data fail (chunk writes,
// packing, flushing and renaming a saved file), so a test can walk every write of a save and
// check that each failure is reported and the previous file survives.
#pragma once

#include <cstdint>

namespace neet {

// False when this write is the armed one: the caller then behaves as if the disk refused it, and
// errno is ENOSPC, as a full disk leaves it. Unarmed it costs one relaxed load.
bool MDPWriteAllowed();

// The n-th write passed from now on fails (n >= 1); 0 or a negative n disarms. Arming resets
// the count of writes passed.
void ArmMDPWriteFailure(int64_t n);
void DisarmMDPWriteFailure();
// Whether the armed failure has happened since the last arming.
bool MDPWriteFailureFired();

}  // namespace neet
