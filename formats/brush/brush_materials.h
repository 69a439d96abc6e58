// The files brushes name in the brush folders of the data folder: the preset textures copied in
// at start, files dropped or imported under names of their own, the clean-up of a removed
// brush's files that no other brush uses, and brush files imported for the brush list.
#pragma once

#include <string>
#include <vector>

#include "brush/model/brush_info.h"
#include "formats/brush/brush_file.h"

namespace neet {

// The embedded textures of the preset brushes, in the order they are copied.
extern const char* const kPresetTextureResources[5];

// Copies source (a file or a Qt resource) into folder under its own file name, leaving an
// existing file of that name as it is. False when source does not exist or the copy fails.
bool CopyToTextureFolder(const std::wstring& source, const std::wstring& folder);
// The five preset textures into the texture folder; returns how many are there afterwards.
int InstallPresetTextures(const std::wstring& textureFolder);

// Copies source into folder under a free name (its own, else name_2.ext, name_3.ext, ...), so
// two different files of one name stay two. The new file name, or empty when nothing could be
// copied.
std::wstring CopyToBrushFolder(const std::wstring& source, const std::wstring& folder);

// Deletes the tip images, textures and script of a removed brush that no brush of all (which
// includes it when it is in a list) uses any more, and only inside the brush folders. Returns
// the log lines ("Material Removed: leaf.png", "2 Brushes Using: leaf.png", "No Texture", ...),
// which also go to the debug log.
std::vector<std::string> RemoveBrushMaterials(const CBrushInfo& removed,
                                              const std::vector<const CBrushInfo*>& all,
                                              const TBrushFolders& folders);

enum class EBrushImport {
    kOk,
    kNotABrushFile,  // missing, damaged or foreign, or a carried file could not be installed
    kUnified,        // the list holds no unified brushes; nothing stays installed
};

// A brush file read for the brush list: on anything but kOk no file stays installed and out is
// not to be inserted.
EBrushImport ImportBrushForList(const std::wstring& path, const TBrushFolders& folders,
                                CBrushInfo& out);

}  // namespace neet
