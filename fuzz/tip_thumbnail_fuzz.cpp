// Tip files of any bytes through the gallery's thumbnail reader, as a PNG and as an MDP: the
// entry always ends loaded, with a thumbnail that fits the cell and no negative size.
#include <QString>
#include <cstdlib>

#include "fuzz/fuzz_files.h"
#include "ui/panels/brush/edit/brush_material_gallery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int cell = 64;
    for (const char* name : {"tip.png", "tip.mdp"}) {
        const std::filesystem::path path = fuzz_files::Folder() / name;
        if (!fuzz_files::Write(path.wstring(), data, size)) return 0;
        TThumbEntry entry;
        const bool read = ReadTipThumbnail(QString::fromStdWString(path.wstring()), cell, entry);
        if (!entry.loaded) std::abort();
        if (entry.thumbnail.width() > cell || entry.thumbnail.height() > cell) std::abort();
        if (entry.thumbnail.width() < 1 || entry.thumbnail.height() < 1) std::abort();
        if (entry.width < 0 || entry.height < 0 || entry.fileSize < 0) std::abort();
        if (read && (entry.width == 0 || entry.height == 0)) std::abort();
    }
    return 0;
}
