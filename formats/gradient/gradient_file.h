// Gradient files: one gradient in an ".mdg" file ("Root" holding one "Gradient" element) and the
// gradient list file ("Root" holding "Gradients", one "Gradient" per entry in list order), both
// UTF-8 XML. Files are replaced in one step, so a failed write keeps the previous file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/plain/gradient.h"

namespace neet {

// Limits past which a file is refused before it is parsed, so reading never takes memory out of
// proportion to a real file: its size, its tags, and the stops of one stop list.
constexpr int64_t kMaxGradientFileBytes = int64_t(1) << 20;
constexpr int64_t kMaxGradientListBytes = int64_t(16) << 20;
constexpr size_t kMaxGradientFileTags = 4200;
constexpr size_t kMaxGradientListTags = size_t(1) << 16;
constexpr size_t kMaxGradientStops = 1024;

enum class EGradientFileResult {
    kOk,
    kMissing,  // no file at the path
    kDamaged,  // too large, not XML, the wrong elements, or a gradient that does not read
};

// The texts of the two files.
std::string EncodeGradientMDG(const CGradient& gradient);
std::string EncodeGradientList(const std::vector<CGradient>& list);
// False, out unchanged, for a text that is refused. A list text with "Root" but no "Gradients"
// is an empty list.
bool DecodeGradientMDG(const char* text, size_t size, CGradient& out);
bool DecodeGradientList(const char* text, size_t size, std::vector<CGradient>& out);

// Writes a copy of the gradient that is marked stored (taking its revert point when it was not)
// and has no import file name; the gradient itself is not changed. False when the file could
// not be written.
bool ExportGradientMDG(const std::wstring& path, const CGradient& gradient);

// Inserts the file's gradient before position index (held to 0..list size) with its revert
// point taken and the file-name part of path as its import file name. Anything but kOk leaves
// the list as it was.
EGradientFileResult ImportGradientMDG(const std::wstring& path, std::vector<CGradient>& list,
                                      int index);

// Replaces the list with the file's gradients (their revert points and import file names as
// stored). Anything but kOk leaves the list as it was.
EGradientFileResult ReadGradientList(const std::wstring& path, std::vector<CGradient>& list);

// Writes every gradient in order. Only once the file is in place is each gradient that was not
// yet stored marked stored, with its revert point taken; false, the list and the previous file
// unchanged, when it could not be written.
bool WriteGradientList(const std::wstring& path, std::vector<CGradient>& list);

// Moves a list file that did not read to a free name beside it ("grad.xml.damaged", then
// "grad.xml_2.damaged", ...), so that a new list written later does not replace it. The new
// path, or empty when it could not be moved.
std::wstring KeepDamagedGradientList(const std::wstring& path);

}  // namespace neet
