// The brush-size list the size palette offers: its built-in values, the "BrushSize.ini" file it
// is kept in between runs, the next and previous commands' walk through it, and the one-size-a-line
// text the size dialog edits.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

// Sizes outside (0, kBrushSizeMax] are never kept.
constexpr double kBrushSizeMax = 2000.0;
// A file or a text never gives more sizes than this.
constexpr int kBrushSizeListMax = 4096;

// The 28 sizes of a first start, ascending from 0.5 to 2000.
std::vector<double> defaultBrushSizes();

// Whether a size may stand in the list: finite, above 0 and at most kBrushSizeMax.
bool isKeptBrushSize(double size);

// Reads "0/size", "1/size", ... up to the first index without a value; values that are not
// numbers or lie outside (0, 2000] are left out. A missing file, or one that lists no size
// that is kept, gives the built-in sizes.
std::vector<double> readBrushSizeFile(const std::wstring& path);
// Replaces every key of the file with the list, in order; false when it could not be written.
bool writeBrushSizeFile(const std::wstring& path, const std::vector<double>& sizes);

// The next command on an ascending list for the current size c: the first entry b >= c, or the
// one after it when b equals c and is not the last; nothing when every entry is below c.
std::optional<double> nextBrushSize(const std::vector<double>& sizes, double c);
// Its mirror: from the back, the first entry b <= c, or the one before it when b equals c and is
// not the first; nothing when every entry is above c.
std::optional<double> prevBrushSize(const std::vector<double>& sizes, double c);

// One size a line, each with up to six significant digits.
QString brushSizeText(const std::vector<double>& sizes);
// The lines of the text that are decimal numbers (blanks around allowed) in (0, 2000], in the
// order written, duplicates kept; empty lines and anything else dropped.
std::vector<double> parseBrushSizeText(const QString& text);
