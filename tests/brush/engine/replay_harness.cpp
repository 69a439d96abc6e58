// Recorded-stroke replay for the engine tests.
#include "replay_harness.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/numeric/pixel_value.h"
#include "base/numeric/random.h"
#include "base/system/clock.h"

namespace neet {
namespace test {

namespace {

// Replays recorded pen samples through a stroke input and a brush engine onto a patterned layer,
// and sums up the painted pixels in one hash. LoadStrokeFile finds and reads the samples,
// CReplayTarget owns the layer, its backup and the work images, and ReplayStroke joins them: it
// adds one point at a time, binds the target and draws the new segment. The clock is fixed and the
// generator seeded before the engine is created, so that equal input can give equal hashes.
int64_t FixedClock() {
    return 424242;
}

bool FileExists(const std::string& path) {
    std::ifstream f(path);
    return f.good();
}

// A name without a slash gives ".", so the result can always be followed by "/".
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ExecutableDirectory() {
    char buffer[4096];
    // readlink does not end the text with a zero, so one byte is kept free for the one written
    // below.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    buffer[n] = 0;
    return DirectoryOf(buffer);
}

// The pattern under the stroke: checks and ramps, so that smudging, blurring and erasing all
// change something.
uint32_t Pattern32(int x, int y) {
    // Squares of 16 pixels alternate between full and partial alpha, while the masked colour ramps
    // start again whenever they pass 255.
    const uint32_t a = ((x / 16 + y / 16) & 1) ? 0xFF : 0x90;
    const uint32_t r = (x * 3) & 0xFF;
    const uint32_t g = (y * 5) & 0xFF;
    const uint32_t b = ((x ^ y) * 7) & 0xFF;
    return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace

std::string EngineDataPath(const std::string& name) {
    // __FILE__ holds the path as the compiler was given it, so it may be absolute or relative.
    const std::string relative = DirectoryOf(__FILE__) + "/data/" + name;
    if (!relative.empty() && relative[0] == '/') return relative;
    // Compiled with a path relative to the build folder: look above the program for it.
    std::string base = ExecutableDirectory();
    // Tries the program's own folder first and then up to five folders above it.
    for (int up = 0; up < 6; ++up) {
        const std::string candidate = base + "/" + relative;
        if (FileExists(candidate)) return candidate;
        base += "/..";
    }
    // Nothing was found; the relative path is returned all the same, and LoadStrokeFile reports
    // the failure when it cannot open it.
    return relative;
}

// Reads one sample per line as x, y, pressure and time, and skips empty lines. A line that does
// not parse fails the whole load but leaves the samples before it in out; a file without samples
// fails too.
bool LoadStrokeFile(const std::string& name, std::vector<TReplaySample>& out) {
    out.clear();
    std::ifstream file(EngineDataPath(name));
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        TReplaySample s;
        if (!(fields >> s.x >> s.y >> s.pressure >> s.time)) return false;
        out.push_back(s);
    }
    return !out.empty();
}

CReplayTarget::CReplayTarget(int32_t targetDepth, int w, int h)
    : depth(targetDepth), width(w), height(h) {
    work.Prepare(w, h);
    work.ResizeStrokeImages(w, h);
    // Only the layer of the chosen depth gets a size and the others stay at 0 x 0. Copying,
    // hashing and comparing can then run over all five without asking for the depth.
    const auto sized = [&](int32_t d, int side) { return depth == d ? side : 0; };
    layer64.Resize(sized(kTarget64, w), sized(kTarget64, h));
    layer32.Resize(sized(kTarget32, w), sized(kTarget32, h));
    layer16.Resize(sized(kTarget16, w), sized(kTarget16, h));
    layer8.Resize(sized(kTarget8, w), sized(kTarget8, h));
    layer1.Resize(sized(kTarget1, w), sized(kTarget1, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Pattern32(x, y);
            // The grey value is the green byte of the pattern, a ramp down the rows.
            const uint8_t grey = static_cast<uint8_t>(p >> 8);
            switch (depth) {
                case kTarget64:
                    layer64.SetPixel(x, y, Pixel32To64(p));
                    break;
                case kTarget32:
                    layer32.SetPixel(x, y, p);
                    break;
                case kTarget16:
                    layer16.SetPixel(x, y, Pixel8To16(grey));
                    break;
                case kTarget8:
                    layer8.SetPixel(x, y, grey);
                    break;
                default:
                    layer1.SetPixel(x, y, static_cast<uint8_t>((x / 16 + y / 16) & 1));
                    break;
            }
        }
    }
    // The backups are taken once the pattern is in place, so they hold the layer as it was before
    // the stroke.
    backup64.Resize(layer64.width, layer64.height);
    backup64.CopyFrom(layer64);
    backup32.Resize(layer32.width, layer32.height);
    backup32.CopyFrom(layer32);
    backup16.Resize(layer16.width, layer16.height);
    backup16.CopyFrom(layer16);
    backup8.Resize(layer8.width, layer8.height);
    backup8.CopyFrom(layer8);
    backup1.Resize(layer1.width, layer1.height);
    backup1.CopyFrom(layer1);
}

// Hands the engine pointers to this object's own images, so the target has to outlive the drawing
// done with them.
void CReplayTarget::Bind(CBrushEngine& engine) {
    switch (depth) {
        case kTarget64:
            engine.SetTargetLayer64(nullptr, &layer64, &backup64, selection, &work);
            break;
        case kTarget32:
            engine.SetTargetLayer32(nullptr, &layer32, &backup32, selection, &work);
            break;
        case kTarget16:
            engine.SetTargetLayer16(nullptr, &layer16, &backup16, selection, &work);
            break;
        case kTarget8:
            engine.SetTargetLayer8(nullptr, &layer8, &backup8, selection, &work);
            break;
        default:
            engine.SetTargetLayer1(nullptr, &layer1, &backup1, selection, &work);
            break;
    }
}

namespace {

// Mixes in each pixel from its lowest byte up, always eight bytes whatever the depth. The hash so
// far is passed in and returned, so images can be chained; an empty one leaves it as it was.
template <class Image>
uint64_t HashImage(const Image& image, uint64_t h) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint64_t p = image.GetPixel(x, y);
            for (int i = 0; i < 8; ++i) {
                h ^= p & 0xFF;
                h *= 1099511628211ull;
                p >>= 8;
            }
        }
    }
    return h;
}

template <class Image>
bool SameImage(const Image& a, const Image& b) {
    // The sizes are compared first, so that b is not read outside its bounds.
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

}  // namespace

uint64_t CReplayTarget::Hash() const {
    uint64_t h = 14695981039346656037ull;
    h = HashImage(layer64, h);
    h = HashImage(layer32, h);
    h = HashImage(layer16, h);
    h = HashImage(layer8, h);
    return HashImage(layer1, h);
}

// Compares with the backups as they stand now, so the answer holds only while nothing has written
// to them.
bool CReplayTarget::Unchanged() const {
    return SameImage(layer64, backup64) && SameImage(layer32, backup32) &&
           SameImage(layer16, backup16) && SameImage(layer8, backup8) && SameImage(layer1, backup1);
}

CBrushInfo MakeReplayBrush(int32_t kind) {
    CBrushInfo brush;
    brush.SetType(kind);
    brush.GetParam(0).uEnabled = 1;
    brush.SetSize(14.0, true);
    return brush;
}

uint64_t ReplayStroke(const std::vector<TReplaySample>& samples, CBrushInfo& brush,
                      const TReplayOptions& options, CReplayTarget* target) {
    // Used only when the caller passes no target. A caller's own target keeps the painted pixels
    // for later checks.
    CReplayTarget own(options.depth, 320, 240);
    CReplayTarget& t = target ? *target : own;
    SetTimeSource(FixedClock);
    SRand(options.seed);

    CBrushEngine engine;
    engine.gatherPixels = options.gatherPixels;
    engine.SetBrushKind(options.kind);
    engine.SetSymmetry(options.symmetry);
    engine.SetEraseMode(options.settings.erase);
    engine.StartTimer();
    CStrokeInput input;
    input.SetBrush(&brush);
    input.smooth = 0;
    for (const TReplaySample& s : samples) {
        TStrokePoint p;
        p.Set(s.x, s.y, s.pressure);
        p.time = s.time;
        // The count before adding is the index of the new point, and DrawSegment gets it to know
        // where to go on. A refused point draws nothing and makes no callback.
        const int before = input.GetCount();
        if (!input.AddPoint(p)) continue;
        engine.SetCanvasInfo(t.width, t.height, 600, 0.0, 1.0);
        engine.SetOrigin(0, 0);
        engine.SetProtectAlpha(0);
        t.Bind(engine);
        TRect rect;
        // The grid and the rectangle are new for each call, so they describe this segment alone.
        CDirtyTileGrid grid(t.width, t.height, 128);
        const bool drew = engine.DrawSegment(input, options.settings, before, rect, grid);
        // Called even when nothing was drawn, with the result passed along.
        if (options.afterCall) options.afterCall(engine, drew, rect);
    }
    // Takes FixedClock out again, so that it does not leak into later tests. The early continue
    // above stays inside the loop and cannot skip this.
    SetTimeSource(nullptr);
    if (options.afterStroke) options.afterStroke(engine);
    // Hashed after the callbacks, so anything they paint on the target counts too.
    return t.Hash();
}

}  // namespace test
}  // namespace neet
