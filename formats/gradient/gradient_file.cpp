/*
 * Converts gradients to and from XML text and moves that text to and from files. Reading runs
 * through one chain: LoadText checks presence and size, ParseLimited checks size and tag count
 * before parsing, and ReadOne checks the stops of each gradient. Results are built in locals and
 * handed over only at the end, so a failure leaves the caller's data alone. Writing encodes a copy
 * and replaces the file atomically.
 */
#include "formats/gradient/gradient_file.h"

#include <tinyxml.h>

#include <QFile>
#include <algorithm>
#include <cstring>

#include "base/io/atomic_file.h"
#include "base/io/file.h"
#include "base/io/folder.h"
#include "base/io/xml_attr.h"
#include "formats/mdp/mdp_xml.h"
#include "image/plain/gradient_xml.h"

namespace neet {

namespace {

// Parses a whole file's text when its size and tag count stay within the limits.
bool ParseLimited(TiXmlDocument& xml, const char* text, size_t size, int64_t maxBytes,
                  size_t maxTags) {
    if (!text || int64_t(size) > maxBytes) return false;
    // Counts the bytes that can open a tag, which bounds what the parser could build without
    // running it. Closing tags count too, so an element with its own closing tag uses two.
    if (size_t(std::count(text, text + size, '<')) > maxTags) return false;
    return ParseMdpXml(xml, std::string(text, size));
}

size_t CountStops(const TiXmlElement* gradient, const char* list) {
    const TiXmlElement* stops = gradient->FirstChildElement(list);
    return stops ? size_t(CountChildElements(stops, "Control")) : 0;
}

// A gradient element read into a fresh gradient; false for one that does not read or holds more
// stops than a gradient may have.
bool ReadOne(const TiXmlElement* element, CGradient& out) {
    // Checked on the parsed tree before any stop becomes gradient data: 1024 stops pass, 1025
    // fail. An absent list counts as 0.
    if (CountStops(element, "Controls") > kMaxGradientStops ||
        CountStops(element, "ControlsSrc") > kMaxGradientStops)
        return false;
    CGradient g;
    if (!ReadGradientXml(g, element)) return false;
    out = std::move(g);
    return true;
}

// Takes over root, which must come from new: the document owns its linked children and deletes
// them on return.
std::string Print(TiXmlElement* root) {
    TiXmlDocument xml;
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    xml.LinkEndChild(root);
    TiXmlPrinter printer;
    xml.Accept(&printer);
    return printer.Str();
}

// The text of a file that exists and is no larger than maxBytes; false for anything else, with
// missing telling which.
bool LoadText(const std::wstring& path, int64_t maxBytes, CFileBuffer& file, bool& missing) {
    missing = !FileExists(path);
    // The size is tested before loading, so an oversized file is not read into memory. It leaves
    // missing false, which the callers report as kDamaged.
    if (missing || GetFileSize(path) > maxBytes) return false;
    return file.Load(path);
}

}  // namespace

std::string EncodeGradientMDG(const CGradient& gradient) {
    TiXmlElement* root = new TiXmlElement("Root");
    TiXmlElement element("Gradient");
    WriteGradientXml(gradient, &element);
    // InsertEndChild stores a clone, so the element may live on the stack; LinkEndChild would take
    // ownership and later delete it.
    root->InsertEndChild(element);
    return Print(root);
}

std::string EncodeGradientList(const std::vector<CGradient>& list) {
    TiXmlElement* root = new TiXmlElement("Root");
    TiXmlElement* gradients = new TiXmlElement("Gradients");
    for (const CGradient& g : list) {
        TiXmlElement* element = new TiXmlElement("Gradient");
        WriteGradientXml(g, element);
        gradients->LinkEndChild(element);
    }
    root->LinkEndChild(gradients);
    return Print(root);
}

bool DecodeGradientMDG(const char* text, size_t size, CGradient& out) {
    TiXmlDocument xml;
    if (!ParseLimited(xml, text, size, kMaxGradientFileBytes, kMaxGradientFileTags)) return false;
    const TiXmlElement* root = xml.RootElement();
    if (!root || std::strcmp(root->Value(), "Root") != 0) return false;
    const TiXmlElement* element = root->FirstChildElement("Gradient");
    // Only the first Gradient is read; later ones are ignored.
    return element && ReadOne(element, out);
}

bool DecodeGradientList(const char* text, size_t size, std::vector<CGradient>& out) {
    TiXmlDocument xml;
    if (!ParseLimited(xml, text, size, kMaxGradientListBytes, kMaxGradientListTags)) return false;
    const TiXmlElement* root = xml.RootElement();
    if (!root || std::strcmp(root->Value(), "Root") != 0) return false;
    std::vector<CGradient> list;
    if (const TiXmlElement* gradients = root->FirstChildElement("Gradients")) {
        for (const TiXmlElement* e = gradients->FirstChildElement("Gradient"); e;
             e = e->NextSiblingElement("Gradient")) {
            list.emplace_back();
            // One bad entry refuses the whole list; the entries read so far go with the local
            // list.
            if (!ReadOne(e, list.back())) return false;
        }
    }
    out.swap(list);
    return true;
}

bool ExportGradientMDG(const std::wstring& path, const CGradient& gradient) {
    CGradient copy = gradient;
    // A gradient already stored is written with the revert point it has; only an unstored one
    // takes a new one here.
    if (!copy.GetStoredFlag()) {
        copy.SetRevertPoint();
        copy.SetStoredFlag(true);
    }
    copy.importFileName.clear();
    const std::string text = EncodeGradientMDG(copy);
    return WriteFileAtomically(path, text.data(), text.size());
}

EGradientFileResult ImportGradientMDG(const std::wstring& path, std::vector<CGradient>& list,
                                      int index) {
    CFileBuffer file;
    bool missing = false;
    CGradient g;
    // Decoding runs only after a successful load, when missing is already false, so a text that
    // does not decode yields kDamaged.
    if (!LoadText(path, kMaxGradientFileBytes, file, missing) ||
        !DecodeGradientMDG(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetSize()),
                           g))
        return missing ? EGradientFileResult::kMissing : EGradientFileResult::kDamaged;
    g.SetRevertPoint();
    g.importFileName = GetFileName(path);
    // With 3 gradients in the list, index -1 inserts at 0 and index 9 appends at 3.
    const size_t at = size_t(std::clamp<int64_t>(index, 0, int64_t(list.size())));
    list.insert(list.begin() + std::ptrdiff_t(at), std::move(g));
    return EGradientFileResult::kOk;
}

EGradientFileResult ReadGradientList(const std::wstring& path, std::vector<CGradient>& list) {
    CFileBuffer file;
    bool missing = false;
    if (!LoadText(path, kMaxGradientListBytes, file, missing) ||
        !DecodeGradientList(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetSize()),
                            list))
        return missing ? EGradientFileResult::kMissing : EGradientFileResult::kDamaged;
    return EGradientFileResult::kOk;
}

bool WriteGradientList(const std::wstring& path, std::vector<CGradient>& list) {
    // Flags and revert points are set on this copy, because list must keep its old state if the
    // write fails; the swap comes after it.
    std::vector<CGradient> stored = list;
    for (CGradient& g : stored) {
        if (g.GetStoredFlag()) continue;
        g.SetRevertPoint();
        g.SetStoredFlag(true);
    }
    const std::string text = EncodeGradientList(stored);
    if (!WriteFileAtomically(path, text.data(), text.size())) return false;
    list.swap(stored);
    return true;
}

std::wstring KeepDamagedGradientList(const std::wstring& path) {
    const std::wstring aside = MakeUniquePath(path + L".damaged");
    // QFile::rename refuses an existing target, so a file that takes the chosen name in the
    // meantime is not overwritten.
    if (!QFile::rename(ToQtPath(path), ToQtPath(aside))) return std::wstring();
    return aside;
}

}  // namespace neet
