// The host tests' stroke rig.
#include "host_rig.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/io/convert.h"

namespace neet {
namespace host_rig {

namespace {

// Finds or writes the scripts the host tests use and strokes them through a real engine onto small
// layers. A stroke goes through Draw, which feeds points one at a time into a stroke input and
// asks the engine for a segment after each accepted one, with Bind handing over the target layer
// and its backup first. The layer of the chosen depth has a real size and the other two are empty,
// so comparing, restoring and hashing can run over all three. The backups hold the state that
// Changed and Restore measure against.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool Exists(const std::string& path) {
    std::ifstream f(path);
    return f.good();
}

// Takes its bounds from the first image, so both must have the same size. Two empty images count
// as equal, which keeps the unused depths out of Changed.
template <class Image>
bool Same(const Image& a, const Image& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Carries the running value in and out so that several images chain into one hash. An empty image
// returns it unchanged.
template <class Image>
uint64_t HashImage(const Image& image, uint64_t h) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            h ^= static_cast<uint64_t>(image.GetPixel(x, y));
            h *= 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

std::string DataPath(const std::string& name) {
    const std::string relative = DirectoryOf(__FILE__) + "/data/" + name;
    if (!relative.empty() && relative[0] == '/') return relative;
    // Compiled with a path relative to the build folder: look above the program for it.
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length; a failure
    // gives -1 and the search starts from the current folder.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string base = n > 0 ? DirectoryOf(std::string(buffer, size_t(n))) : std::string(".");
    // Tries the program's own folder, then up to five levels above it.
    for (int up = 0; up < 6; ++up) {
        const std::string candidate = base + "/" + relative;
        if (Exists(candidate)) {
            char resolved[4096];
            if (realpath(candidate.c_str(), resolved)) return resolved;
            return candidate;
        }
        base += "/..";
    }
    return relative;
}

// The scripts a test program writes live in one folder of its own, removed when the program ends
// so that runs leave nothing behind.
struct TScratchFolder {
    std::string path;
    TScratchFolder() {
        char pattern[] = "/tmp/brelvane_script_XXXXXX";
        if (const char* made = mkdtemp(pattern)) path = made;
    }
    ~TScratchFolder() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

std::string ScratchFolder() {
    // Created on the first call and destroyed at normal program exit, which removes the folder.
    static const TScratchFolder folder;
    return (folder.path.empty() ? std::string("/tmp") : folder.path) + "/";
}

std::string WriteScript(const std::string& text) {
    static int counter = 0;
    const std::string path = ScratchFolder() + "script" + std::to_string(++counter) + ".bs";
    // The stream closes as the function returns, so the caller gets the path of a fully written
    // file.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

CBrushInfo MakeScriptBrush(const std::string& path) {
    CBrushInfo brush;
    brush.SetType(kBrushScript);
    brush.GetParam(0).uEnabled = 1;
    brush.SetSize(14.0, true);
    brush.options.scriptFile = Utf8ToWString(path);
    return brush;
}

CStrokeRig::CStrokeRig(int32_t targetDepth) : depth(targetDepth) {
    work.Prepare(kWidth, kHeight);
    work.ResizeStrokeImages(kWidth, kHeight);
    // Gives the full side for the chosen depth and 0 for the others.
    const auto side = [&](int32_t d, int s) { return depth == d ? s : 0; };
    layer32.Resize(side(kTarget32, kWidth), side(kTarget32, kHeight));
    backup32.Resize(layer32.width, layer32.height);
    layer8.Resize(side(kTarget8, kWidth), side(kTarget8, kHeight));
    backup8.Resize(layer8.width, layer8.height);
    layer1.Resize(side(kTarget1, kWidth), side(kTarget1, kHeight));
    backup1.Resize(layer1.width, layer1.height);
    engine.SetCanvasInfo(kWidth, kHeight, 600, 0.0, 1.0);
    Bind();
}

void CStrokeRig::Bind() {
    engine.SetOrigin(0, 0);
    switch (depth) {
        case kTarget8:
            engine.SetTargetLayer8(nullptr, &layer8, &backup8, nullptr, &work);
            break;
        case kTarget1:
            engine.SetTargetLayer1(nullptr, &layer1, &backup1, nullptr, &work);
            break;
        default:
            engine.SetTargetLayer32(nullptr, &layer32, &backup32, nullptr, &work);
            break;
    }
}

bool CStrokeRig::Stroke(CBrushInfo& brush, int samples, double x0, double y0, double x1, double y1,
                        double pressure) {
    return Draw(brush, samples, x0, y0, x1, y1, pressure, false);
}

bool CStrokeRig::StrokeAndRelease(CBrushInfo& brush, int samples, double x0, double y0, double x1,
                                  double y1, double pressure) {
    return Draw(brush, samples, x0, y0, x1, y1, pressure, true);
}

bool CStrokeRig::Draw(CBrushInfo& brush, int samples, double x0, double y0, double x1, double y1,
                      double pressure, bool release) {
    engine.SetBrushKind(brush.kind);
    engine.SetReloadScripts(1);
    settings.baseSize = brush.GetSize();
    settings.opacity = brush.alpha;
    CStrokeInput input;
    input.SetBrush(&brush);
    input.smooth = 0;
    bool drew = false;
    const auto add = [&](const TStrokePoint& p) {
        // Taken before the point is added, so the engine is told how many points the stroke had
        // without it. A refused point draws nothing.
        const int before = input.GetCount();
        if (!input.AddPoint(p)) return;
        Bind();
        TRect rect;
        CDirtyTileGrid grid(kWidth, kHeight, 128);
        if (engine.DrawSegment(input, settings, before, rect, grid)) drew = true;
    };
    // Declared outside the loop because the release below reuses the last sample.
    TStrokePoint p;
    for (int i = 0; i < samples; ++i) {
        // Five samples from x 20 to 180 give t = 0, 0.25, 0.5, 0.75, 1 and x = 20, 60, 100, 140,
        // 180. A single sample stays at the start instead of dividing by zero.
        const double t = samples > 1 ? double(i) / (samples - 1) : 0.0;
        p.Set(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, pressure);
        p.time = uint64_t(i) * 10;
        add(p);
    }
    if (release && input.GetCount() > 0) {
        // The tool's flush with smoothing off: three more of the release point drain the two
        // points the engine holds back.
        for (int i = 0; i < 3; ++i) add(p);
        Bind();
        if (engine.ScriptLast(input, settings, p.x, p.y, p.pen.pressure)) drew = true;
    }
    // Leaves the reload flag set again after the stroke, whatever drawing did to it.
    engine.SetReloadScripts(1);
    return drew;
}

void CStrokeRig::MirrorStrokes() {
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    mirror.mirrorAxis = TSymmetry::kVertical;
    engine.SetSymmetry(mirror);
}

bool CStrokeRig::Changed() const {
    return !Same(layer32, backup32) || !Same(layer8, backup8) || !Same(layer1, backup1);
}

// Puts back pixels only; the engine's error text and script state stay as they are.
void CStrokeRig::Restore() {
    layer32.CopyFrom(backup32);
    layer8.CopyFrom(backup8);
    layer1.CopyFrom(backup1);
}

uint64_t CStrokeRig::Hash() const {
    uint64_t h = 14695981039346656037ull;
    h = HashImage(layer32, h);
    h = HashImage(layer8, h);
    return HashImage(layer1, h);
}

}  // namespace host_rig
}  // namespace neet
