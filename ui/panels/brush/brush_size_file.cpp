/*
 * Reads and writes the brush-size list, as numbered keys of an INI file and as text with one size
 * a line. Both readers pass each number through isKeptBrushSize, but only the file reader falls
 * back to the built-in sizes. The next and previous walks search linearly and count on ascending
 * order, which nothing here sorts or checks.
 */
#include "ui/panels/brush/brush_size_file.h"

#include <QSettings>
#include <QStringList>
#include <cmath>
#include <memory>

#include "base/io/file.h"
#include "base/io/settings_file.h"

namespace {

QString sizeKey(int index) {
    return QString::number(index) + QStringLiteral("/size");
}

}  // namespace

std::vector<double> defaultBrushSizes() {
    return {0.5, 0.7, 1,  1.5, 2,   3,   4,   5,   7,   10,  12,  15,   20,   25,
            30,  40,  50, 70,  100, 150, 200, 300, 400, 500, 700, 1000, 1500, 2000};
}

bool isKeptBrushSize(double size) {
    return std::isfinite(size) && size > 0.0 && size <= kBrushSizeMax;
}

std::vector<double> readBrushSizeFile(const std::wstring& path) {
    std::vector<double> sizes;
    if (neet::FileExists(path)) {
        const std::unique_ptr<QSettings> settings = neet::NewIniSettings(path);
        for (int n = 0; n < kBrushSizeListMax; ++n) {
            const QVariant value = settings->value(sizeKey(n));
            // A gap ends the list: with keys 0, 1 and 3, only two are read. A bad value is merely
            // skipped.
            if (!value.isValid()) break;
            bool ok = false;
            const double size = value.toString().trimmed().toDouble(&ok);
            if (ok && isKeptBrushSize(size)) sizes.push_back(size);
        }
    }
    if (sizes.empty()) sizes = defaultBrushSizes();
    return sizes;
}

bool writeBrushSizeFile(const std::wstring& path, const std::vector<double>& sizes) {
    const std::unique_ptr<QSettings> settings = neet::NewIniSettings(path);
    // Without this, a shorter list would leave the old tail behind, and reading would run on into
    // it.
    settings->clear();
    for (size_t n = 0; n < sizes.size(); ++n) settings->setValue(sizeKey(int(n)), sizes[n]);
    // Writes now, so that the status below covers the write itself.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::optional<double> nextBrushSize(const std::vector<double>& sizes, double c) {
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (c > sizes[i]) continue;
        // In {1, 1.5, 2}, 1.5 gives 2, 1.2 gives 1.5, and the last entry, 2, gives itself.
        if (sizes[i] == c && i + 1 < sizes.size()) return sizes[i + 1];
        return sizes[i];
    }
    return std::nullopt;
}

std::optional<double> prevBrushSize(const std::vector<double>& sizes, double c) {
    for (size_t i = sizes.size(); i-- > 0;) {
        if (c < sizes[i]) continue;
        if (sizes[i] == c && i > 0) return sizes[i - 1];
        return sizes[i];
    }
    return std::nullopt;
}

QString brushSizeText(const std::vector<double>& sizes) {
    QString text;
    for (double size : sizes) text += QString::number(size, 'g', 6) + QLatin1Char('\n');
    return text;
}

std::vector<double> parseBrushSizeText(const QString& text) {
    std::vector<double> sizes;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double size = line.trimmed().toDouble(&ok);
        if (ok && isKeptBrushSize(size)) sizes.push_back(size);
        if (int(sizes.size()) >= kBrushSizeListMax) break;
    }
    return sizes;
}
