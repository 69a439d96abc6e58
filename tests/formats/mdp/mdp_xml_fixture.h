// Shared by the XML part tests: temporary folders, saving and loading through the whole file,
// MDP files assembled from a given XML part and binary part, and the XML part of a saved file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/document/document.h"
#include "formats/mdp/mdp_options.h"

namespace neet {
namespace mdptest {

// A folder of its own under the temporary folder, removed with its files at the end.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    std::wstring File(const std::wstring& name) const { return path + name; }
    std::wstring path;  // ends in "/"
};

std::string ReadWholeFile(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// The two parts of a saved MDP file; empty when it has none.
std::string XmlPartOf(const std::wstring& mdpPath);
std::string BinaryPartOf(const std::wstring& mdpPath);
// A file of header, xml and binary (sizes in the header as given lengths, plus extraBytes of
// zeros after the binary part).
bool WriteMdp(const std::wstring& path, const std::string& xml, const std::string& binary,
              int extraBytes = 0);

// A document of w x h with one 32-bit layer.
std::unique_ptr<CMangaEngine> NewDocument(int w, int h);
// Saves and loads back into a fresh document with the options of opening a document.
bool RoundTrip(CMangaEngine& source, const std::wstring& path, CMangaEngine& loaded,
               MDPLoadOptions& options);
// Loads a file with the options of opening a document.
bool LoadForOpening(CMangaEngine& document, const std::wstring& path, MDPLoadOptions& options);

// An XML part of a w x h document holding the given layer elements.
std::string DocumentXml(int w, int h, const std::string& layers, const std::string& rootExtra = "");

}  // namespace mdptest
}  // namespace neet
