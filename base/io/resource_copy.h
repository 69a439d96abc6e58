// Copying an embedded Qt resource out to a file, as the built-in scripts and paper textures are
// copied into the user's folders.
#pragma once

#include <string>

namespace neet {

// Copies the resource (":/..." as Qt names it, UTF-8) to target unless a file is already there,
// so that a file the user replaced is kept. True when the target exists afterwards; a failed
// write leaves no partial file.
bool CopyResourceIfMissing(const std::string& resource, const std::wstring& target);

}  // namespace neet
