/*
 * Pure conversions between what the text dialog's controls show and the values the text record
 * keeps. They hold no state and touch no widget; text that can't be read as a number, empty lists
 * and values out of range give defined results instead of errors. EditorLines and LinesToEditor
 * are a pair, and the two size steps both read their input through SizeFromText.
 */
#include "ui/dialogs/text/text_values.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"

namespace textdialog {

const char* const kChooserSample = "Hello, World! 12345";

double SizeFromText(const QString& text) {
    bool ok = false;
    const double x = text.toDouble(&ok);
    return ok && std::isfinite(x) ? x : 0.0;
}

namespace {

// Cuts the fraction off instead of rounding, so a step from a fractional size lands on a whole
// one.
QString WholeText(double x) {
    return QString::number(static_cast<long long>(std::trunc(x)));
}

}  // namespace

// In points "12" gives "11.5" and "20.5" gives "19", as 19.5 is cut. Unreadable text counts as 0
// and so gives the empty result.
QString SizeMinusText(const QString& text, bool pixels) {
    const double x = SizeFromText(text);
    if (x <= 1.0) return QString();
    if (x > 20.0 || pixels) return WholeText(std::max(x - 1.0, 1.0));
    return QString::number(std::max(x - 0.5, 1.0), 'f', 1);
}

// In points "12" gives "12.5" and "19.5" gives "20". Cutting also keeps the limit: "1023.5"
// becomes 1024.5 and is written as "1024". Unreadable text counts as 0 and steps to 1.
QString SizePlusText(const QString& text, bool pixels) {
    const double x = SizeFromText(text);
    if (x >= kSizeMax) return QString();
    if (x >= 19.5 || pixels) return WholeText(std::max(x + 1.0, 1.0));
    return QString::number(std::max(x + 0.5, 1.0), 'f', 1);
}

QString SizeText(double size) {
    return QString::number(size, 'g', 6);
}

std::vector<std::wstring> EditorLines(const QString& text) {
    QStringList parts = text.split(QLatin1Char('\n'));
    // Drops one empty part only: "a\n\n" keeps "a" and an empty line, while an empty editor gives
    // no lines.
    if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    std::vector<std::wstring> lines;
    lines.reserve(size_t(parts.size()));
    for (const QString& part : parts) lines.push_back(part.toStdWString());
    return lines;
}

bool EditorHasText(const QString& text) {
    return !text.isEmpty();
}

// An empty list counts as blank. The set includes U+3000, the full-width space of East Asian text.
bool LinesAreBlank(const std::vector<std::wstring>& lines) {
    for (const std::wstring& line : lines)
        if (line.find_first_not_of(L" \t\r\u3000") != std::wstring::npos) return false;
    return true;
}

QString LinesToEditor(const std::vector<std::wstring>& lines) {
    QString text;
    for (const std::wstring& line : lines) text += QString::fromStdWString(line) + '\n';
    return text;
}

// Held to the range, not wrapped: 270 degrees gives 180, not -90. The finite check and the limits
// come before the cast, since converting NaN or a huge double to int is undefined.
int RotationDegrees(double radians) {
    const double d = neet::RadToDeg(radians);
    if (!std::isfinite(d)) return 0;
    const double r = std::round(d);  // half away from zero
    return static_cast<int>(std::min(std::max(r, -180.0), 180.0));
}

double RotationRadians(int degrees) {
    return neet::DegToRad(degrees);
}

// The outer width box depends on the inner width alone: widths 0 and 3 leave it disabled although
// the outer caption is enabled.
TEdgeStates EdgeStates(int width1, int width2) {
    TEdgeStates s;
    s.color1 = width1 != 0;
    s.color2 = width2 != 0;
    s.width2 = width1 != 0;
    s.exchange = width1 != 0 && width2 != 0;
    return s;
}

// The results are cleared first, so they must not be the same vectors as the inputs. Both grow
// together and stay index-aligned; a name without a character set gets 0.
void FilterFonts(const std::vector<std::wstring>& names, const std::vector<int32_t>& charSets,
                 const QString& search, std::vector<std::wstring>& shownNames,
                 std::vector<int32_t>& shownCharSets) {
    shownNames.clear();
    shownCharSets.clear();
    const std::wstring needle = search.toStdWString();
    for (size_t i = 0; i < names.size(); ++i) {
        if (!needle.empty() && names[i].find(needle) == std::wstring::npos) continue;
        shownNames.push_back(names[i]);
        shownCharSets.push_back(i < charSets.size() ? charSets[i] : 0);
    }
}

int FontIndexOf(const std::vector<std::wstring>& names, const std::wstring& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
}

void ChooserPreviewLines(const QString& editorText, QString& first, QString& second) {
    const QStringList parts = editorText.split(QLatin1Char('\n'));
    // value() gives an empty string past the end, so a text of one line needs no check.
    first = parts.value(0);
    second = parts.value(1);
    if (first.isEmpty()) first = QString::fromLatin1(kChooserSample);
}

}  // namespace textdialog
