// Brush files: export and import through the chunk container.
#include "formats/brush/brush_file.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/io/convert.h"
#include "base/io/file.h"
#include "formats/brush/brush_xml.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml.h"

namespace neet {

namespace {

// Stores the number lowest byte first whatever the machine's own order, as ReadIntChunk expects:
// 12345 is 0x3039 and becomes 39 30 00 00. The cast to unsigned keeps the shifts well defined for
// negative values.
bool WriteInt(CPackWriter& pack, int32_t v, const char* name) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(uint32_t(v) >> (8 * i));
    return pack.WriteChunk(bytes, 4, name, kPackModeStored);
}

// Adds the file as a chunk when it can be read and is not empty.
void WriteFileChunk(CPackWriter& pack, const std::wstring& folder, const std::wstring& name,
                    const std::string& chunk) {
    const std::wstring file = BrushFileNamePart(name);
    if (file.empty()) return;
    CFileBuffer buffer;
    // A file that cannot be loaded is left out without failing the export. On import a missing
    // chunk is accepted too, and the brush keeps the name it had.
    if (!buffer.Load(folder + file)) return;
    pack.WriteChunk(buffer.GetData(), buffer.GetSize(), chunk, kPackModeStored);
}

// Builds the text of the "_Property_" chunk. The document owns the nodes linked into it and frees
// them. The false given to WriteBrushProperties matches the one ImportBrushMDB gives to
// ReadBrushProperties, whereas brush lists use true on both sides, so change the two ends
// together.
std::string PropertyText(const CBrushInfo& brush) {
    TiXmlDocument xml;
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* e = new TiXmlElement("Brush");
    WriteBrushProperties(e, brush, false, true);
    xml.LinkEndChild(e);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    xml.Accept(&printer);
    return printer.Str();
}

// A stored chunk's body; false when it is missing or not stored as is (a packed body could ask
// for more memory than the file holds).
bool ReadStored(CPackReader& pack, const std::string& name, CPackBody& body, bool& present) {
    TPackHeader header;
    // Set apart from the result so that callers can tell a missing chunk (false, not present) from
    // a damaged one (false, present), which they treat differently.
    present = pack.FindChunk(name, header);
    if (!present) return false;
    if (header.mode != uint32_t(kPackModeStored) || header.rawSize != header.storedSize)
        return false;
    return pack.ReadChunk(name, header, body);
}

// A four-byte integer chunk; a shorter or damaged one reads as fallback.
int32_t ReadIntChunk(CPackReader& pack, const char* name, int32_t missing, int32_t damaged) {
    CPackBody body;
    bool present = false;
    if (!ReadStored(pack, name, body, present)) return present ? damaged : missing;
    if (body.size != 4 || !body.data) return damaged;
    return int32_t(uint32_t(body.data[0]) | uint32_t(body.data[1]) << 8 |
                   uint32_t(body.data[2]) << 16 | uint32_t(body.data[3]) << 24);
}

// Files written by one import, removed again when the import fails.
class CInstalled {
public:
    // Runs on every early return of ImportBrushMDB, which is how a failed import takes back what
    // it wrote.
    ~CInstalled() {
        if (!m_kept)
            for (const std::wstring& f : m_files) RemoveFile(f);
    }
    // Call this only for a file the import has just written; an existing file added here would be
    // deleted by a later failure.
    void Add(const std::wstring& path) { m_files.push_back(path); }
    // The import succeeded: the files stay, and out (when given) lists them.
    void Keep(std::vector<std::wstring>* out) {
        m_kept = true;
        if (out) *out = m_files;
    }

private:
    std::vector<std::wstring> m_files;
    bool m_kept = false;
};

bool StartsWithPreset(const std::wstring& name) {
    // A name shorter than the seven letters of the prefix simply compares as different.
    return name.compare(0, 7, L"preset_") == 0;
}

bool SameBytes(const std::wstring& path, const CPackBody& body) {
    // The sizes are compared first, so a file of another length is never loaded.
    if (GetFileSize(path) != int64_t(body.size)) return false;
    CFileBuffer file;
    // Two empty files are equal, and memcmp is kept away from buffers that may have no data.
    if (body.size == 0) return true;
    return file.Load(path) && std::memcmp(file.GetData(), body.data, body.size) == 0;
}

// Installs a carried tip image or texture into folder and renames the brush's reference when it
// lands under another name. False when the chunk is damaged or the file cannot be written.
bool InstallMaterial(CPackReader& pack, const std::string& chunk, const std::wstring& folder,
                     std::wstring& name, CInstalled& installed) {
    CPackBody body;
    bool present = false;
    // A missing chunk counts as success and leaves the name alone; a damaged one fails the import.
    if (!ReadStored(pack, chunk, body, present)) return !present;
    // The name comes from the imported file, so only its last part is joined to the folder. The
    // brush's own reference is cut down with it.
    name = BrushFileNamePart(name);
    if (name.empty() || folder.empty()) return false;
    const std::wstring target = folder + name;
    // The file already there is used and not added to installed, so a later failure will not
    // delete it. A "preset_" file is kept even when its bytes differ from the carried ones.
    if (FileExists(target) && (SameBytes(target, body) || StartsWithPreset(name))) return true;
    const std::wstring free = MakeUniquePath(target);
    if (free.empty() || !WriteFileAtomically(free, body.data, body.size)) return false;
    installed.Add(free);
    // The free name can differ from the one asked for, and the brush has to point at the file
    // really written.
    name = GetFileName(free);
    return true;
}

}  // namespace

// Export and import both build their chunk names here and in TextureChunkName; a change to either
// makes existing brush files lose their materials on import.
std::string ImageChunkName(int set, int tip) {
    if (set == 0 && tip == 0) return "_ImageFile_";
    return "_ImageFile_" + std::to_string(set) + "_" + std::to_string(tip) + "_";
}

std::string TextureChunkName(int set) {
    if (set == 0) return "_TextureFile_";
    return "_TextureFile_" + std::to_string(set) + "_";
}

bool ExportBrushMDB(const std::wstring& path, const CBrushInfo& brush,
                    const TBrushFolders& folders) {
    // Written beside the target and renamed over it, so a failure keeps the previous file.
    const std::wstring part = MakeUniquePath(path + L".part");
    if (part.empty()) return false;
    CPackWriter pack;
    if (!pack.Open(part)) return false;
    WriteInt(pack, kBrushFileVersion, "_Version_");
    const std::string property = PropertyText(brush);
    pack.WriteChunk(property.data(), int64_t(property.size()), "_Property_", kPackModeStored);
    if (brush.IsScriptBrush())
        WriteFileChunk(pack, folders.scripts, brush.options.scriptFile, "_BrushScript_");
    // Import loops over the same count after reading the properties, so both sides visit the same
    // set and tip numbers.
    const int sets = brush.CountEnabledParams();
    if (brush.UsesTipImage()) {
        for (int s = 0; s < sets; ++s) {
            const CBrushParam& set = brush.GetParam(s);
            for (int t = 0; t < set.GetTipCount(); ++t)
                WriteFileChunk(pack, folders.images, set.GetTip(t).uFile, ImageChunkName(s, t));
        }
    }
    if (brush.UsesTexture()) {
        for (int s = 0; s < sets; ++s)
            WriteFileChunk(pack, folders.textures, brush.GetParam(s).textureFile,
                           TextureChunkName(s));
    }
    WriteInt(pack, kBrushFileFormat, "_BrushFormat_");
    // The container is closed before the rename, and a failed close skips the rename, so an
    // incomplete file never takes the place of path.
    if (!pack.Close() ||
        std::rename(WStringToUtf8(part).c_str(), WStringToUtf8(path).c_str()) != 0) {
        RemoveFile(part);
        return false;
    }
    return true;
}

bool ImportBrushMDB(const std::wstring& path, CBrushInfo& brush, const TBrushFolders& folders,
                    std::vector<std::wstring>* installedFiles) {
    // Cleared at once, so a failed import does not leave the caller with paths from an earlier
    // one; Keep fills it at the end.
    if (installedFiles) installedFiles->clear();
    CPackReader pack;
    if (!FileExists(path) || !pack.Open(path)) return false;
    // A missing chunk reads as the expected format and passes, while a damaged one reads as 0 and
    // is refused.
    if (ReadIntChunk(pack, "_BrushFormat_", kBrushFileFormat, 0) != kBrushFileFormat) return false;
    const int32_t version = ReadIntChunk(pack, "_Version_", 0, 0);

    TPackHeader header;
    // The size is tested before the body is read. As ReadStored accepts only chunks whose raw and
    // stored sizes agree, this also bounds the bytes read to 4194304.
    if (!pack.FindChunk("_Property_", header) || header.rawSize > kMaxBrushPropertyBytes)
        return false;
    CPackBody property;
    bool present = false;
    if (!ReadStored(pack, "_Property_", property, present)) return false;
    TiXmlDocument xml;
    // The length is passed along because the chunk holds the text without a closing zero.
    if (!ParseMdpXml(xml, std::string(reinterpret_cast<const char*>(property.data), property.size)))
        return false;
    const TiXmlElement* element = xml.FirstChildElement("Brush");
    if (!element) return false;
    // From here on the brush is being changed, so after a later failure the caller should discard
    // it.
    ReadBrushProperties(element, brush, false, version);

    // Has to exist before the first file is written, so that each return false below removes the
    // files installed so far.
    CInstalled installed;
    if (brush.IsScriptBrush()) {
        CPackBody script;
        const std::wstring name = BrushFileNamePart(brush.options.scriptFile);
        if (ReadStored(pack, "_BrushScript_", script, present)) {
            if (name.empty() || folders.scripts.empty()) return false;
            // Unlike a tip image or texture, a script gets a free name even when an equal file is
            // already there.
            const std::wstring target = MakeUniquePath(folders.scripts + name);
            if (target.empty() || !WriteFileAtomically(target, script.data, script.size))
                return false;
            installed.Add(target);
            brush.options.scriptFile = GetFileName(target);
        } else if (present) {
            // The chunk is there but cannot be read. With no chunk at all the import goes on, and
            // the brush keeps the script name from its properties.
            return false;
        }
    }
    const int sets = brush.CountEnabledParams();
    if (brush.UsesTipImage()) {
        for (int s = 0; s < sets; ++s) {
            CBrushParam& set = brush.GetParam(s);
            for (int t = 0; t < set.GetTipCount(); ++t)
                if (!InstallMaterial(pack, ImageChunkName(s, t), folders.images,
                                     set.GetTip(t).uFile, installed))
                    return false;
        }
    }
    if (brush.UsesTexture()) {
        for (int s = 0; s < sets; ++s) {
            CBrushParam& set = brush.GetParam(s);
            // A set without a texture has nothing to install; InstallMaterial would refuse the
            // empty name if a chunk were found for it.
            if (set.textureFile.empty()) continue;
            if (!InstallMaterial(pack, TextureChunkName(s), folders.textures, set.textureFile,
                                 installed))
                return false;
        }
    }
    // Nothing after this can fail, so the files are given up for removal only when the import is
    // complete.
    installed.Keep(installedFiles);
    return true;
}

}  // namespace neet
