// Folder-level helpers on top of the file helpers: copying a folder tree, emptying a folder of
// its files, the desktop folder, and the one way a wide path becomes a Qt path.
#pragma once

#include <string>

class QString;

namespace neet {

// The wide path as Qt sees it; a leading ':' is kept a file name, never a Qt resource.
QString ToQtPath(const std::wstring& path);

// Copies every file and folder of source into destination (made when missing), replacing files
// of the same name. False when either is not a folder afterwards, or when the destination is the
// source or lies inside it (symbolic links resolved), which would copy without end; single
// failed copies are not reported. Linked folders that lead back to a folder being copied, or to
// the destination, are passed over.
bool CopyFolder(const std::wstring& destination, const std::wstring& source);

// Removes the files directly in the folder (no sub-folders, nothing recursive); the number of
// removals that succeeded, 0 for a missing folder.
int DeleteFilesInFolder(const std::wstring& folder);

// The start folder of file dialogs: the first desktop location Qt knows when that folder exists,
// else the home folder.
std::wstring GetDesktopFolder();

}  // namespace neet
