// The text dialog's plain rules: the size steps of its − and + buttons, the editor's text as
// record lines, the rotation in whole degrees, the edge enable states and the font chooser's
// filter. Kept apart from the widgets so that their tables test without a dialog.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace textdialog {

// Size limits of the size box.
constexpr double kSizeMin = 0.1;
constexpr double kSizeMax = 1024.0;

// The size text as a number; 0 for text that is not a finite number.
double SizeFromText(const QString& text);
// The text after one − or + press; empty when the press changes nothing. Pixels step by whole
// units, points by halves up to 20 (19.5 for +). Never below 1: a pixel size of 1.5 steps to 1,
// not to a size of 0.
QString SizeMinusText(const QString& text, bool pixels);
QString SizePlusText(const QString& text, bool pixels);
// The size written as the size box shows it (six significant digits).
QString SizeText(double size);

// The editor's text as record lines: split at line breaks, a final break adds no line.
std::vector<std::wstring> EditorLines(const QString& text);
// False exactly when the editor is empty; a lone line break is a text.
bool EditorHasText(const QString& text);
// Blank: no line holds anything but spaces; OK on a new text then adds nothing.
bool LinesAreBlank(const std::vector<std::wstring>& lines);
// The editor's text for record lines: each line followed by a break.
QString LinesToEditor(const std::vector<std::wstring>& lines);

// Radians to whole degrees, half away from zero, held to the slider's -180 .. 180; a value that
// is not finite gives 0.
int RotationDegrees(double radians);
double RotationRadians(int degrees);

// Which edge controls are enabled for the two widths.
struct TEdgeStates {
    bool color1 = false;  // caption of the inner edge colour
    bool color2 = false;  // caption of the outer edge colour
    bool width2 = false;  // outer width box
    bool exchange = false;
};
TEdgeStates EdgeStates(int width1, int width2);

// The entries whose name holds the search text (case-sensitive; empty keeps all), in table order.
void FilterFonts(const std::vector<std::wstring>& names, const std::vector<int32_t>& charSets,
                 const QString& search, std::vector<std::wstring>& shownNames,
                 std::vector<int32_t>& shownCharSets);
// The index of the first exact match in the table; -1 when none.
int FontIndexOf(const std::vector<std::wstring>& names, const std::wstring& name);

// The preview texts of the chooser: the editor's first line, or the sample when it is empty;
// second is the editor's second line (empty when there is none).
void ChooserPreviewLines(const QString& editorText, QString& first, QString& second);
extern const char* const kChooserSample;

}  // namespace textdialog
