// Reference pictures of the overlay tests and their GUI application.
#include "overlay_reference.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <string>

#include "image/plain/image.h"

// Fontconfig keeps blocks it never frees once Qt has asked it for fonts; the leak checker of this
// program ignores them and still reports every leak of our own.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace neet {
namespace overlay_test {

namespace {

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ExecutableDirectory() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    buffer[n] = 0;
    return DirectoryOf(buffer);
}

// data/ beside this file; compiled with a path relative to the build folder, it is looked for
// above the program.
std::string DataDirectory() {
    const std::string relative = DirectoryOf(__FILE__) + "/data";
    if (!relative.empty() && relative[0] == '/') return relative;
    std::string base = ExecutableDirectory();
    for (int up = 0; up < 6; ++up) {
        const std::string candidate = base + "/" + relative;
        if (QFileInfo(QString::fromStdString(candidate)).isDir()) return candidate;
        base += "/..";
    }
    return relative;
}

}  // namespace

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "overlay_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

std::string ReferencePath(const std::string& name) {
    return DataDirectory() + "/" + name + ".png";
}

std::string CompareWithReference(const CImage32& image, const std::string& name) {
    const std::string path = ReferencePath(name);
    QImage picture(image.Width(), image.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* row = image.RowPtr(y);
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < image.Width(); ++x) out[x] = row[x] | 0xff000000u;
    }
    const char* write = std::getenv("BRELVANE_WRITE_REFERENCES");
    if (write && std::string(write) == "1") {
        return picture.save(QString::fromStdString(path), "PNG") ? "" : "cannot write " + path;
    }
    QImage stored(QString::fromStdString(path));
    if (stored.isNull()) return "missing reference " + path;
    stored = stored.convertToFormat(QImage::Format_RGB32);
    if (stored.size() != picture.size()) return "size differs from " + path;
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == stored.pixel(x, y)) continue;
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ from " + path + ", first at " +
           std::to_string(firstX) + "," + std::to_string(firstY);
}

}  // namespace overlay_test
}  // namespace neet
