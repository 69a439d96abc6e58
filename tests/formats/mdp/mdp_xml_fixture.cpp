// Temporary folders, file assembly and round trips for the XML part tests.
#include "tests/formats/mdp/mdp_xml_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstring>

#include "base/io/convert.h"
#include "base/io/file.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_file.h"

namespace neet {
namespace mdptest {

namespace {

// Builds the value from the highest byte down, so the bytes 2C 01 00 00 give 300. The cast to
// uint8_t keeps a negative char from spreading its sign bits. No bounds are checked: the callers
// first make sure that 20 bytes are there.
uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// The inverse of Le32, lowest byte first.
void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

CTempDir::CTempDir() {
    QTemporaryDir dir(QDir::tempPath() + "/brelvane-mdpxml-XXXXXX");
    // The QTemporaryDir object dies with this constructor, so its own removal is turned off and
    // the destructor deletes the folder instead.
    dir.setAutoRemove(false);
    path = dir.path().toStdWString() + L"/";
}

CTempDir::~CTempDir() {
    QDir(QString::fromStdWString(path)).removeRecursively();
}

std::string ReadWholeFile(const std::wstring& path) {
    CFileBuffer buffer;
    // An unreadable file and an empty one both give an empty string.
    if (!buffer.Load(path)) return std::string();
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetSize()));
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    CBinaryFile f;
    if (!f.OpenWrite(path)) return false;
    if (!bytes.empty() && !f.Write(bytes.data(), int64_t(bytes.size()))) return false;
    return f.Close();
}

std::string XmlPartOf(const std::wstring& mdpPath) {
    const std::string file = ReadWholeFile(mdpPath);
    // The header takes 20 bytes: 8 of signature, then three 32-bit numbers, with the XML size at
    // offset 12.
    if (file.size() < 20) return std::string();
    const uint32_t xmlSize = Le32(file, 12);
    // Summed in 64 bits, so a huge stored size cannot wrap and pass the test.
    if (20 + uint64_t(xmlSize) > file.size()) return std::string();
    return file.substr(20, xmlSize);
}

std::string BinaryPartOf(const std::wstring& mdpPath) {
    const std::string file = ReadWholeFile(mdpPath);
    if (file.size() < 20) return std::string();
    // Takes all that follows the XML part without looking at the stored binary size, so trailing
    // extra bytes are included.
    const uint64_t start = 20 + uint64_t(Le32(file, 12));
    if (start > file.size()) return std::string();
    return file.substr(size_t(start));
}

bool WriteMdp(const std::wstring& path, const std::string& xml, const std::string& binary,
              int extraBytes) {
    std::string out("rezorid", 7);
    out.push_back('\0');
    PutLe32(out, 0);
    PutLe32(out, uint32_t(xml.size()));
    PutLe32(out, uint32_t(binary.size()));
    out += xml;
    out += binary;
    // These bytes are left out of the sizes in the header, which makes the file longer than it
    // declares.
    out.append(size_t(extraBytes), '\0');
    return WriteWholeFile(path, out);
}

std::unique_ptr<CMangaEngine> NewDocument(int w, int h) {
    std::unique_ptr<CMangaEngine> doc(new CMangaEngine());
    if (!doc->Initialize(w, h, kLayer32bpp)) return nullptr;
    return doc;
}

bool RoundTrip(CMangaEngine& source, const std::wstring& path, CMangaEngine& loaded,
               MDPLoadOptions& options) {
    MDPSaveOptions save;
    if (!SaveMDP(source, path, save)) return false;
    return LoadForOpening(loaded, path, options);
}

bool LoadForOpening(CMangaEngine& document, const std::wstring& path, MDPLoadOptions& options) {
    // Replaces whatever the caller had set; afterwards the object holds the report of the load.
    // Tests with special options call LoadMDP directly.
    options = MDPLoadOptions::ForOpening();
    return LoadMDP(document, path, options, nullptr);
}

// Both strings go in unescaped, and rootExtra has to begin with a space because it follows a
// closing quote.
std::string DocumentXml(int w, int h, const std::string& layers, const std::string& rootExtra) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Zaduda width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\" dpi=\"350\"" + rootExtra + ">\n<Layers>\n" +
           layers + "</Layers>\n</Zaduda>\n";
}

}  // namespace mdptest
}  // namespace neet
