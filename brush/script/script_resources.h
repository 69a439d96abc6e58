// The brush scripts that come with the program, embedded as the resources ":/bs/<name>".
#pragma once

#include <string>

namespace neet {

// The nine built-in script file names.
constexpr int kBuiltInScriptCount = 9;
extern const char* const kBuiltInScripts[kBuiltInScriptCount];

// Registers the embedded scripts with Qt's resource system (the brush library is static, so
// its resources need this once before ":/bs/" can be read). Safe to call more than once.
void InitBrushScriptResources();

// Copies each built-in script into the folder (which ends in "/") unless a file of that name is
// already there, so that a script the user edited is kept. False when one could not be written.
bool CopyBuiltInScripts(const std::wstring& folder);

}  // namespace neet
