// The brush list files ("BrushNew.xml", "EraserNew.xml"): UTF-8 XML with a "Root" holding
// "Brushes" (one "Brush" per entry), "Groups" (one "Group" with "name" and "expand" each),
// "Active" ("index", "scrollPos") and "Version" ("ver"). Files are replaced in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brush/model/brush_group.h"
#include "brush/model/brush_info.h"

namespace neet {

// Limits past which a list is refused before it is parsed, so reading never takes memory out of
// proportion to a real list: its size, its tags, and its entries.
constexpr int64_t kMaxBrushListBytes = int64_t(32) << 20;
constexpr size_t kMaxBrushListTags = size_t(1) << 20;
constexpr int kMaxBrushListEntries = 4096;
// The version the writer stores.
constexpr int kBrushListVersion = 1;

std::string EncodeBrushList(const std::vector<CBrushInfo>& brushes,
                            const std::vector<TBrushGroup>& groups, int activeIndex, int scrollPos);

// Reads a list text. activeIndex is set to 0 first. A text that is refused (too large, not XML,
// no "Root", too many entries) gives false with the vectors and scrollPos unchanged. Otherwise
// "Brushes", when present, replaces the brushes (each read into a fresh brush, kept also when a
// number in it fails), "Groups" the groups, and "Active" the two numbers; a brush whose group is
// not a stored group gets -1. True when at least one brush read without a failure.
bool DecodeBrushList(const char* text, size_t size, std::vector<CBrushInfo>& brushes,
                     std::vector<TBrushGroup>& groups, int& activeIndex, int& scrollPos);

// The same on a file; false also for a missing or unreadable one.
bool ReadBrushListXml(const std::wstring& path, std::vector<CBrushInfo>& brushes,
                      std::vector<TBrushGroup>& groups, int& activeIndex, int& scrollPos);

// Gives -1 to every brush whose group index names no group: the panel has no row for such a
// brush, so it could never be chosen or removed.
void FixBrushGroups(std::vector<CBrushInfo>& brushes, const std::vector<TBrushGroup>& groups);

// Writes the list; false, any previous file untouched, when it could not be written whole.
bool WriteBrushListXml(const std::wstring& path, const std::vector<CBrushInfo>& brushes,
                       const std::vector<TBrushGroup>& groups, int activeIndex, int scrollPos);

}  // namespace neet
