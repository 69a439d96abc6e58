// Whole files written so that the target is replaced in one step: the bytes go to a temporary
// file beside it, which takes the target's name only when everything was written. A failure
// leaves the previous file exactly as it was.
#pragma once

#include <cstddef>
#include <string>

namespace neet {

// False when the file could not be written or put in place (missing folder, full disk).
bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size);

// Tests: while armed, every atomic write fails after its bytes went to the temporary file, as
// a disk that fills up at the last moment would make it.
void ArmAtomicWriteFailure(bool armed);

// Tests: called once the bytes are in the temporary file, before it takes the target's name, so
// that a test can stop the process there (null: none).
void SetAtomicWriteHook(void (*hook)());

}  // namespace neet
