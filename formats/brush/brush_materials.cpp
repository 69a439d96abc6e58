// Brush material files: preset textures, copies under free names, clean-up and list imports.
#include "formats/brush/brush_materials.h"

#include <QFile>
#include <QString>
#include <algorithm>

#include "base/io/convert.h"
#include "base/io/file.h"
#include "base/io/folder.h"
#include "base/system/startup_log.h"
#include "brush/model/brush_presets.h"
#include "formats/brush/brush_xml.h"

namespace neet {

namespace {

// A resource path stays as it is; a file path goes through the program's path form.
QString SourcePath(const std::wstring& source) {
    // ":/" is the prefix of Qt resources. ":/images_brush/preset_cloth.mdp" is kept, while
    // "C:/a.png" begins with "C:" and is converted.
    return source.compare(0, 2, L":/") == 0 ? QString::fromStdWString(source) : ToQtPath(source);
}

// The first two texts stand before the file name; using_ stands between the count and the name.
struct TMaterialTexts {
    const char* removed;
    const char* failed;
    const char* using_;
};

void Log(std::vector<std::string>& lines, const std::string& line) {
    DebugLogWrite(line);
    lines.push_back(line);
}

// Deletes folder + file when count is exactly 1 (the removed brush itself).
void RemoveIfLast(const std::wstring& folder, const std::wstring& name, int count,
                  const TMaterialTexts& texts, std::vector<std::string>& lines) {
    // The reduced name is the one deleted, while the log shows the name as the brush stores it.
    const std::wstring file = BrushFileNamePart(name);
    const std::string shown = WStringToUtf8(name);
    if (count != 1 || file.empty() || folder.empty()) {
        Log(lines, std::to_string(count) + texts.using_ + shown);
        return;
    }
    // Folder and name are joined as they are, so the folder has to end with a separator.
    const bool removed = QFile::remove(ToQtPath(folder + file));
    Log(lines, (removed ? texts.removed : texts.failed) + shown);
}

}  // namespace

const char* const kPresetTextureResources[5] = {
    ":/images_brush/preset_canvas.mdp", ":/images_brush/preset_cloth.mdp",
    ":/images_brush/preset_noise.mdp", ":/images_brush/preset_noise2.mdp",
    ":/images_brush/preset_sketch.mdp"};

bool CopyToTextureFolder(const std::wstring& source, const std::wstring& folder) {
    const QString from = SourcePath(source);
    if (folder.empty() || !QFile::exists(from)) return false;
    const std::wstring name = BrushFileNamePart(GetFileName(source));
    if (name.empty()) return false;
    const QString to = ToQtPath(folder + name);
    // A file already there counts as success, which lets InstallPresetTextures run at each start
    // and still return 5.
    return QFile::exists(to) || QFile::copy(from, to);
}

int InstallPresetTextures(const std::wstring& textureFolder) {
    InitBrushImageResources();
    int count = 0;
    for (const char* resource : kPresetTextureResources)
        count += CopyToTextureFolder(Utf8ToWString(resource), textureFolder) ? 1 : 0;
    return count;
}

std::wstring CopyToBrushFolder(const std::wstring& source, const std::wstring& folder) {
    const std::wstring name = BrushFileNamePart(GetFileName(source));
    const QString from = SourcePath(source);
    if (name.empty() || folder.empty() || !QFile::exists(from)) return std::wstring();
    const std::wstring target = MakeUniquePath(folder + name);
    if (target.empty() || !QFile::copy(from, ToQtPath(target))) return std::wstring();
    // The name is taken from the target, not the source, because it may have gained a number.
    // Callers have to store this name in the brush.
    return GetFileName(target);
}

// Call this while the removed brush is still in all. Its own use then brings the count to 1, which
// is the one value that allows deletion; 0, or 2 and more, keeps the file.
std::vector<std::string> RemoveBrushMaterials(const CBrushInfo& removed,
                                              const std::vector<const CBrushInfo*>& all,
                                              const TBrushFolders& folders) {
    std::vector<std::string> lines;
    if (removed.UsesTipImage()) {
        std::vector<std::wstring> done;
        for (const std::wstring& f : removed.GetTipFiles()) {
            // A tip without a file names nothing; a file two tips share is handled once.
            if (f.empty() || std::find(done.begin(), done.end(), f) != done.end()) continue;
            done.push_back(f);
            int count = 0;
            // Brushes are counted, not tips: a brush naming the file in two tips adds 1, so its
            // own file can still reach a count of exactly 1.
            for (const CBrushInfo* b : all) count += b->UsesTipFile(f) ? 1 : 0;
            RemoveIfLast(folders.images, f, count,
                         {"Material Removed: ", "Remove Material Failed: ", " Brushes Using: "},
                         lines);
        }
    }
    const std::vector<std::wstring> textures = removed.GetTextureFiles();
    // This is a log line and not an exit; the script below is still handled.
    if (textures.empty()) Log(lines, "No Texture");
    for (const std::wstring& f : textures) {
        int count = 0;
        for (const CBrushInfo* b : all) count += b->UsesTextureFile(f) ? 1 : 0;
        RemoveIfLast(folders.textures, f, count,
                     {"Texture Removed: ", "Remove Texture Failed: ", " Texture Using: "}, lines);
    }
    if (removed.IsScriptBrush() && !removed.options.scriptFile.empty()) {
        const std::wstring& f = removed.options.scriptFile;
        int count = 0;
        // The conditional covers both tests, so a brush that names the script but is not a script
        // brush adds 0.
        for (const CBrushInfo* b : all) count += b->IsScriptBrush() && b->UsesScriptFile(f) ? 1 : 0;
        RemoveIfLast(folders.scripts, f, count,
                     {"BS Removed: ", "Remove BS Failed: ", " Brushes Using: "}, lines);
    }
    return lines;
}

EBrushImport ImportBrushForList(const std::wstring& path, const TBrushFolders& folders,
                                CBrushInfo& out) {
    // The import fills a local brush, so out stays unchanged unless the result is kOk.
    CBrushInfo brush;
    std::vector<std::wstring> installed;
    if (!ImportBrushMDB(path, brush, folders, &installed)) return EBrushImport::kNotABrushFile;
    // The kind is known only after the import, when the carried files are already in the brush
    // folders. They are deleted again here from the list the import filled in.
    if (brush.IsUnified()) {
        for (const std::wstring& f : installed) RemoveFile(f);
        return EBrushImport::kUnified;
    }
    out = brush;
    return EBrushImport::kOk;
}

}  // namespace neet
