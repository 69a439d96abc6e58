// The brush scripts that come with the program, embedded as the resources ":/bs/<name>".
#pragma once

namespace neet {

// The nine built-in script file names.
constexpr int kBuiltInScriptCount = 9;
extern const char* const kBuiltInScripts[kBuiltInScriptCount];

// Registers the embedded scripts with Qt's resource system (the brush library is static, so
// its resources need this once before ":/bs/" can be read). Safe to call more than once.
void InitBrushScriptResources();

}  // namespace neet
