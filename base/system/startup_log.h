// The start-up log: a text file of nested "Begin: " / "End: " step lines with the milliseconds
// each step took, written only while it is open. The main window opens it when the previous start
// did not finish, so a start that hangs or crashes leaves the last step it reached on disk.
#pragma once

#include <string>

namespace neet {

// Creates (or empties) the file; any log open before is closed first. False when the file cannot
// be made, and the log stays closed.
bool OpenDebugLog(const std::wstring& path);
// Writes "* Log Closed *" and closes the file; nothing when the log is not open.
void CloseDebugLog();
bool IsDebugLogOpen();

// One line, indented by two spaces per open step, flushed at once so a crash keeps it.
void DebugLogWrite(const std::string& text);
// "Begin: name" at the current depth, then the step is open.
void DebugLogBegin(const std::string& name);
// Closes the innermost step with "End: name [n ms]" at the depth of its Begin line; nothing when
// no step is open.
void DebugLogEnd();

}  // namespace neet
