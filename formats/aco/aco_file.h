// Adobe colour swatch files (.aco): the RGB and grey colours of the version-1 section read into
// a palette group, and a group written as such a file of RGB colours. Every word is a big-endian
// 16-bit number; what follows the counted colours (the named version-2 section, Photoshop's
// swatch-group block) is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/palette_files.h"

namespace neet {

// The count is one word: a file cannot hold more colours.
constexpr size_t kAcoMaxColors = 65535;

enum class EAcoResult {
    Ok,
    CannotOpen,    // no readable file at the path
    NotSupported,  // not version 1, fewer colours than counted, or none in RGB or grey
    WriteFailed,   // the export could not be written; the previous file is kept
};

// Decodes a whole file. Only on Ok does `colours` change: it then holds the file's RGB and grey
// colours in order (opaque, named "NONAME"); colours in other spaces are passed over.
EAcoResult DecodeACO(const uint8_t* data, size_t size, TPalette& colours);
// The first kAcoMaxColors entries as RGB colours (each channel c as c * 257); alpha and names are
// not kept.
std::vector<uint8_t> EncodeACO(const TPalette& palette);

// Reads the file aside, and only when it gives at least one colour does the group become
// exactly those colours; on any failure the group stays as it was.
EAcoResult ImportACO(const std::wstring& path, TPalette& group);
// Replaces the file in one step (see WriteFileAtomically).
EAcoResult ExportACO(const std::wstring& path, const TPalette& group);

// The warning shown for a failed import or export; empty for Ok.
std::string ACOResultText(EAcoResult result);

}  // namespace neet
