// Brush files (".mdb"): one brush with the files it depends on, in the chunk container with no
// header of its own: "_Version_", "_Property_" (the brush as an XML document), "_BrushScript_",
// one "_ImageFile_…" per tip image, one "_TextureFile_…" per texture and "_BrushFormat_".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brush/model/brush_info.h"

namespace neet {

// The three brush folders of the data folder, each ending in "/": tip images, textures and
// brush scripts. A file of a brush is its folder followed by the file-name part of its name.
struct TBrushFolders {
    std::wstring images;
    std::wstring textures;
    std::wstring scripts;
};

constexpr int32_t kBrushFileFormat = 12345;
constexpr int32_t kBrushFileVersion = 1;
// A brush's properties as text; a larger "_Property_" chunk is refused.
constexpr int64_t kMaxBrushPropertyBytes = int64_t(4) << 20;

// "_ImageFile_" for set 0 and tip 0, else "_ImageFile_<set>_<tip>_".
std::string ImageChunkName(int set, int tip);
// "_TextureFile_" for set 0, else "_TextureFile_<set>_".
std::string TextureChunkName(int set);

// Writes the brush and the files it names that can be read (the script for kind 10, the tip
// images and textures of its enabled sets) to path, replacing it in one step. False when the
// file could not be written whole; the previous file then stays.
bool ExportBrushMDB(const std::wstring& path, const CBrushInfo& brush,
                    const TBrushFolders& folders);

// Fills a freshly constructed brush from path and installs the files it carries: a script under
// a free name (never replacing one), a tip image or texture beside an equal file or a
// "preset_" file of its name, else under a free name; the brush then names what was installed.
// False, with nothing left installed, for a file that is no brush file (no container, a
// "_BrushFormat_" other than 12345, no readable properties) or when a carried file cannot be
// installed; the brush is not touched when the format is refused. installed, when given,
// receives the paths of the files this import wrote.
bool ImportBrushMDB(const std::wstring& path, CBrushInfo& brush, const TBrushFolders& folders,
                    std::vector<std::wstring>* installed = nullptr);

}  // namespace neet
