// Brush previews: the test stroke, its throw-away document and engine, the preview backgrounds
// and the finished pictures with their badges.
#include "brush/engine/preview.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "base/numeric/random.h"
#include "base/system/profiler.h"
#include "base/system/theme_colors.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painter_helpers.h"
#include "brush/model/brush_info.h"
#include "brush/model/stroke_input.h"
#include "brush/model/tip_image.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite_pairs.h"

namespace neet {
namespace {

constexpr int kPreviewDpi = 150;
constexpr int kSlotPreviewSet = 17;
constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kMixChecker = 0xFF404040u;
constexpr uint32_t kLiquifyChecker = 0xFFA0A0A0u;
constexpr uint32_t kStripeGrey = 0xFF808080u;
constexpr uint32_t kDarkMixColour = 0xFF404040u;
constexpr int32_t kDestLayer = 2;

// Previews share the random generator, and scripts read process-wide state while they run: one
// preview at a time, whichever thread asks.
std::mutex& PreviewLock() {
    static std::mutex lock;
    return lock;
}

bool MixesWithLayer(const CBrushInfo& brush) {
    if (!brush.IsUnified() || brush.property.uDest != kDestLayer) return false;
    const int32_t mix = brush.GetParam(0).uStrokeMix;
    return mix == kStrokeMixWc || mix == kStrokeMixSmudge || mix == kStrokeMixBlur;
}

TStrokeSettings MakePreviewSettings(const CBrushInfo& brush, uint8_t& erase) {
    TStrokeSettings settings(brush);
    settings.foreground = kBlack;
    settings.background = kWhite;
    erase = 0;
    if (IsDarkTheme() && !brush.IsEdgeKind()) {
        settings.foreground = UiLineColor();
        settings.background = UiBackColor();
    }
    if (IsDarkTheme() && MixesWithLayer(brush)) settings.foreground = kDarkMixColour;
    if (!brush.IsUnified()) {
        const CBrushParam& set = brush.GetParam(0);
        if (set.IsColorTrans()) erase = 1;
        if (set.IsColorSpec()) settings.foreground = set.uStrokeColorSpec | 0xFF000000u;
    }
    settings.erase = erase;
    return settings;
}

// The badges' frame width by interface scale.
int BadgeFrame() {
    const double scale = GetUIScale();
    return scale >= 4.0 ? 4 : scale >= 2.0 ? 2 : 1;
}

void BlendOver(CImage32& dst, int x, int y, const CImage32& src) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    Blt(dst, ctx, x, y, src, 0, 0, src.Width(), src.Height());
}

// A frame f pixels wide of the colour blended at the opacity, inside the image's border.
void DrawFrame(CImage32& image, int f, uint32_t colour, int opacity) {
    const int w = image.Width(), h = image.Height();
    BlendRect(image, 0, 0, w, f, colour, opacity);
    BlendRect(image, 0, h - f, w, f, colour, opacity);
    BlendRect(image, 0, f, f, h - 2 * f, colour, opacity);
    BlendRect(image, w - f, f, f, h - 2 * f, colour, opacity);
}

// The brush as Assign copies it, except that a disabled parameter set (other than the first,
// which the classic kinds always paint with) becomes a default one: disabled sets are never
// painted, and their lookup tables, half a megabyte per control input and gradient, would
// otherwise be most of a preview's time.
void CopyForPreview(CBrushInfo& dst, const CBrushInfo& src) {
    dst.kind = src.kind;
    CBrushProperty& p = dst.property;
    const CBrushProperty& q = src.property;
    p.uDest = q.uDest;
    p.uOrder = q.uOrder;
    p.uEraser = q.uEraser;
    p.uEraseThrough = q.uEraseThrough;
    p.uEraseThroughType = q.uEraseThroughType;
    p.uTriLinear = q.uTriLinear;
    p.uOldTextureApply = q.uOldTextureApply;
    p.uUpdateDeltaMinPx = q.uUpdateDeltaMinPx;
    for (int s = 0; s < CBrushProperty::kParamCount; ++s) {
        if (s == 0 || q.params[s].uEnabled != 0) {
            p.params[s] = q.params[s];
        } else {
            p.params[s] = CBrushParam();
            p.params[s].uEnabled = 0;
        }
    }
    dst.serial = src.serial;
    dst.tablesReady = src.tablesReady;
    dst.name = src.name;
    dst.group = src.group;
    dst.blend = src.blend;
    dst.curR = src.curR;
    dst.R = src.R;
    dst.minR = src.minR;
    dst.alpha = src.alpha;
    dst.pp = src.pp;
    dst.control = src.control;
    dst.correction = src.correction;
    dst.sizePower = src.sizePower;
    dst.opacityPower = src.opacityPower;
    dst.options = src.options;
}

// The throw-away document and work images a preview paints in. Kept across previews of one size,
// they are put back to their first state before each (what a batch of thumbnails saves); a new
// size builds them afresh.
class CPreviewScene {
public:
    CPreviewScene();
    ~CPreviewScene();
    CPreviewScene(const CPreviewScene&) = delete;
    CPreviewScene& operator=(const CPreviewScene&) = delete;

    // Holds a document of that size already.
    bool Fits(int w, int h) const { return ready && w == width && h == height; }
    // RenderPreviewDocument in this scene.
    std::string Paint(CBrushInfo& brush, CStrokeInput& input, CImageTile<CImage32, 128>& out,
                      const CImage32& background, std::vector<std::string>* log,
                      uint32_t scriptSeed);

private:
    bool Prepare(int w, int h);

    std::unique_ptr<CMangaEngine> document;
    CDirtyTileGrid grid;
    // The dabs of a set, placed anew for each preview in storage kept from one to the next: a
    // long soft stroke has hundreds, whose memory would otherwise be had and given back each time.
    std::vector<TDabContext> dabs;
    int width = 0;
    int height = 0;
    bool ready = false;
};

// Lookup tables of the preview copy carried from one preview to the next. A table is made again
// only when what it is made from differs from last time: a control input's curve, or a set's
// gradient with its table levels. Between a click on one brush and on the next, most curves are
// the shared default lines and most gradients the default one, so most tables stay.
class CPreviewTables {
public:
    // CopyForPreview, then the tables PrepareTables(black, white) would make, pixel for pixel. A
    // brush that brings its own tables keeps them, and nothing is reused the next time.
    void CopyAndPrepare(CBrushInfo& copy, const CBrushInfo& source);

private:
    static constexpr int kSets = CBrushProperty::kParamCount;
    static constexpr int kControls = CBrushParam::kControlCount;

    struct TGradientKey {
        bool valid = false;
        CGradient gradient;
        int64_t level32 = 0;
        int64_t level64 = 0;
    };

    static bool SameTables(const TGradientKey& key, const CBrushParam& set);

    // What each table of the copy was made from; `valid` false where the copy holds none.
    bool curveValid[kSets][kControls][kControlInputCount] = {};
    CEditCurve curveKey[kSets][kControls][kControlInputCount];
    TGradientKey gradientKey[kSets];
    // The copy's tables while the brush is copied over it.
    std::vector<double> curveTables[kSets][kControls][kControlInputCount];
    std::vector<uint32_t> table32[kSets];
    std::vector<uint64_t> table64[kSets];
};

bool CPreviewTables::SameTables(const TGradientKey& key, const CBrushParam& set) {
    if (!key.valid) return false;
    const CGradient& a = key.gradient;
    const CGradient& b = set.uGrad;
    if (key.level32 != set.gradTable32.level || key.level64 != set.gradTable64.level ||
        a.type != b.type || a.spread != b.spread || a.antiAlias != b.antiAlias || a.hue != b.hue ||
        a.repeat != b.repeat || a.stops.size() != b.stops.size())
        return false;
    for (size_t i = 0; i < a.stops.size(); ++i) {
        const TGradientStop& x = a.stops[i];
        const TGradientStop& y = b.stops[i];
        if (x.position != y.position || x.colourType != y.colourType || x.colour != y.colour ||
            x.alpha != y.alpha || x.interpolation != y.interpolation)
            return false;
    }
    return true;
}

void CPreviewTables::CopyAndPrepare(CBrushInfo& copy, const CBrushInfo& source) {
    if (source.tablesReady != 0) {
        CopyForPreview(copy, source);
        for (int s = 0; s < kSets; ++s) {
            gradientKey[s].valid = false;
            for (int c = 0; c < kControls; ++c)
                for (int i = 0; i < kControlInputCount; ++i) curveValid[s][c][i] = false;
        }
        return;
    }
    for (int s = 0; s < kSets; ++s) {
        CBrushParam& set = copy.property.params[s];
        table32[s].swap(set.gradTable32.table);
        table64[s].swap(set.gradTable64.table);
        for (int c = 0; c < kControls; ++c)
            for (int i = 0; i < kControlInputCount; ++i)
                curveTables[s][c][i].swap(set.GetControl(c)->tables[i]);
    }
    CopyForPreview(copy, source);
    for (int s = 0; s < kSets; ++s) {
        CBrushParam& set = copy.property.params[s];
        TGradientKey& key = gradientKey[s];
        if (SameTables(key, set)) {
            set.gradTable32.table.swap(table32[s]);
            set.gradTable64.table.swap(table64[s]);
        } else {
            set.uGrad.MakeTable32(set.gradTable32, kBlack, kWhite);
            set.uGrad.MakeTable64(set.gradTable64, kBlack, kWhite);
            key.valid = true;
            key.gradient = set.uGrad;
            key.level32 = set.gradTable32.level;
            key.level64 = set.gradTable64.level;
        }
        set.gradTable32.type = set.gradTable64.type = set.uGrad.type;
        set.gradTable32.spread = set.gradTable64.spread = set.uGrad.spread;
        set.gradTable32.antialias = set.gradTable64.antialias = set.uGrad.antiAlias != 0;
        for (int c = 0; c < kControls; ++c) {
            CBrushControl& control = *set.GetControl(c);
            for (int i = 0; i < kControlInputCount; ++i) {
                bool& valid = curveValid[s][c][i];
                CEditCurve& made = curveKey[s][c][i];
                // Inputs that are off keep the source's (empty) table, as PrepareTables leaves
                // them.
                if (control.inputs[i] == 0) {
                    valid = false;
                    continue;
                }
                const CEditCurve& curve = control.curves[i];
                if (valid &&
                    (made.SharesShape(curve) || made.ControlPoints() == curve.ControlPoints())) {
                    control.tables[i].swap(curveTables[s][c][i]);
                    continue;
                }
                curve.BuildTable16(control.tables[i]);
                made = curve;
                valid = true;
            }
        }
    }
    copy.tablesReady = 1;
}

// The stroke runs on a copy, so the caller's brush keeps its size and its per-stroke state
// whichever thread paints with it meanwhile. The copy's storage is kept from preview to preview
// (under the preview lock): its lookup tables are megabytes that would otherwise be allocated and
// faulted in every time.
CBrushInfo* PreviewCopy() {
    static CBrushInfo* const copy = new CBrushInfo;
    return copy;
}

// The copy's tables from the preview before, under the same lock.
CPreviewTables& PreviewTables() {
    static CPreviewTables* const tables = new CPreviewTables;
    return *tables;
}

// The throw-away documents of the previews, under the same lock, kept while their size is asked
// for: a click on another brush repaints the preview panel at the size of the one before, while
// the list's thumbnails, of another size, render between clicks. Two sizes are kept; a third
// takes the one used longest ago.
CPreviewScene& SharedScene(int w, int h) {
    static CPreviewScene* const scenes = new CPreviewScene[2];
    static int lastUsed = 0;
    int pick = scenes[0].Fits(w, h) ? 0 : scenes[1].Fits(w, h) ? 1 : 1 - lastUsed;
    lastUsed = pick;
    return scenes[pick];
}

}  // namespace

void FillStripes(CImage32& image) {
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.RowPtr(y);
        if (!row) continue;
        for (int x = 0; x < image.Width(); ++x) row[x] = (x & 2) ? kWhite : kStripeGrey;
    }
}

void CBrushInfo::DrawPreviewBackground(CImage32& image) const {
    // Checker takes the period of the pattern: two cells.
    if (IsErasingBrush()) {
        Fill(image, kPreviewEraseBackground);
    } else if (kind == kBrushBlur || kind == kBrushFinger || kind == kBrushMix ||
               kind == kBrushScatterMix) {
        Checker(image, kWhite, kMixChecker, 2 * ScaleUIStep(4));
    } else if (kind == kBrushLiquify) {
        Checker(image, kWhite, kLiquifyChecker, 16 * ScaleUIStep(4));
    }
    if (MixesWithLayer(*this)) FillStripes(image);
}

void MakePreviewStroke(int w, int h, CBrushInfo& brush, CStrokeInput& input) {
    brush.curR = std::min(brush.curR, h * 0.5);
    input.SetBrush(&brush);
    const double swing = std::min(w / 4, h / 4);
    const double azimuth = GetPreviewPenAzimuth();
    for (int i = 0; i < kPreviewPointCount; ++i) {
        const double t = i / 64.0;
        TStrokePoint p;
        p.x = (0.9 * t + 0.05) * w;
        p.y = h / 2 - std::sin(2.0 * kPi * t) * swing;
        p.pen.pressure = std::sin((1.0 - std::abs(i - 32) / 32.0) * kPi / 2.0);
        p.pen.altitude = 1.0;
        p.pen.azimuth = azimuth;
        p.pen.aux = 0.0;
        p.time = 0;
        p.speed = t;
        input.AddPoint(p);
    }
    if (brush.pp.enabled) input.ApplyPressurePost(brush.pp);
}

std::string RenderPreviewStroke(const CBrushInfo* brush, int w, int h,
                                CImageTile<CImage32, 128>& out, uint32_t seed,
                                std::vector<std::string>* log) {
    if (!brush || w < 1 || h < 1 || w > kMaxPreviewSide || h > kMaxPreviewSide)
        return std::string();
    if (!out.Resize(w, h)) return std::string();
    std::lock_guard<std::mutex> hold(PreviewLock());
    SRand(seed);
    CBrushInfo* const copy = PreviewCopy();
    PreviewTables().CopyAndPrepare(*copy, *brush);
    CStrokeInput input;
    MakePreviewStroke(w, h, *copy, input);
    CImage32 background;
    if (!background.Resize(w, h)) return std::string();
    Fill(background, 0u);
    copy->DrawPreviewBackground(background);
    return SharedScene(w, h).Paint(*copy, input, out, background, log, seed);
}

std::string RenderPreviewOnBackground(CBrushInfo& brush, CStrokeInput& input,
                                      CImageTile<CImage32, 128>& out, std::vector<std::string>* log,
                                      uint32_t scriptSeed) {
    CImage32 background;
    if (!background.Resize(std::max(out.width, 1), std::max(out.height, 1))) return std::string();
    Fill(background, 0u);
    brush.DrawPreviewBackground(background);
    return RenderPreviewDocument(brush, input, out, background, log, scriptSeed);
}

std::string RenderPreviewDocument(CBrushInfo& brush, CStrokeInput& input,
                                  CImageTile<CImage32, 128>& out, const CImage32& background,
                                  std::vector<std::string>* log, uint32_t scriptSeed) {
    CPreviewScene scene;
    return scene.Paint(brush, input, out, background, log, scriptSeed);
}

CPreviewScene::CPreviewScene() = default;

CPreviewScene::~CPreviewScene() = default;

bool CPreviewScene::Prepare(int w, int h) {
    if (ready && w == width && h == height) {
        // Back to what a fresh document and work buffer hold: no tiles, default fills.
        CBrushWorkBuffer& work = document->brushWork;
        work.Clear(true, true);
        work.ClearStrokeImages();
        return true;
    }
    ready = false;
    document.reset(new CMangaEngine());
    if (!document->Initialize(w, h, kLayer32bpp) || !document->GetLayer(0)) return false;
    if (!document->backup32) document->backup32.reset(new CImageTile<CImage32, 128>());
    CBrushWorkBuffer& work = document->brushWork;
    if (work.width != w || work.height != h) work.Prepare(w, h);
    work.ResizeStrokeImages(w, h);
    width = w;
    height = h;
    ready = true;
    return true;
}

std::string CPreviewScene::Paint(CBrushInfo& brush, CStrokeInput& input,
                                 CImageTile<CImage32, 128>& out, const CImage32& background,
                                 std::vector<std::string>* log, uint32_t scriptSeed) {
    const int w = out.width, h = out.height;
    if (w < 1 || h < 1 || background.Width() != w || background.Height() != h) return std::string();
    if (!Prepare(w, h)) return std::string();
    CImageTile<CImage32, 128>& image = document->GetLayer(0)->GetImage32();
    if (!image.SetFromImage(background) || !document->backup32->SetFromImage(background)) {
        ready = false;
        return std::string();
    }
    CBrushWorkBuffer& work = document->brushWork;

    CBrushEngine engine;
    engine.SetCanvasInfo(w, h, kPreviewDpi, 0.0, 1.0);
    engine.SetTargetLayer32(document.get(), &image, document->backup32.get(), nullptr, &work);
    engine.targetDepth = kTarget32;
    engine.SetBrushKind(brush.kind);
    engine.StartTimer();
    engine.scriptState.preview = true;
    engine.scriptState.randomSeed = scriptSeed;
    uint8_t erase = 0;
    const TStrokeSettings settings = MakePreviewSettings(brush, erase);
    engine.SetEraseMode(erase);

    grid.Resize(w, h, 128, true);
    engine.lastEnd = CBrushEngine::kNewStroke;
    engine.cachedSegment = CBrushEngine::kNewStroke;
    const int count = input.GetCount();
    bool painted = false;
    if (engine.PrepareSegment(input, settings, 0, count, grid)) {
        for (int s = 0; s < CBrushProperty::kParamCount; ++s) {
            if (brush.GetParam(s).uEnabled == 0) continue;
            if (!engine.PlaceDabs(input, settings, 0, count, dabs, s)) continue;
            GetProfiler().Start(kSlotPreviewSet);
            if (engine.PaintDabs(dabs, grid)) painted = true;
            GetProfiler().Stop(kSlotPreviewSet);
        }
        // They point at this call's input and settings.
        dabs.clear();
    }
    if (painted) {
        TRect changed;
        engine.Composite(brush, settings, changed, grid);
    }
    std::string error;
    if (brush.IsScriptBrush() && count > 0) {
        const TStrokePoint last = *input.GetPoint(count - 1);
        engine.ScriptLast(input, settings, last.x, last.y, last.pen.pressure);
        error = engine.scriptState.errorText;
    }
    engine.scriptState.preview = false;
    if (log) {
        log->clear();
        if (CScriptInstance* first = engine.GetScript(0)) *log = first->log;
    }
    out.CopyFrom(image);
    return error;
}

void DrawPreviewBadges(CImage32& image, const CBrushInfo& brush) {
    if (brush.IsUnified()) return;
    const CBrushParam& set = brush.GetParam(0);
    if (!set.IsColorTrans() && !set.IsColorSpec()) return;
    const int side = ScaleUI(14);
    const int margin = ScaleUI(4);
    const int f = BadgeFrame();
    CImage32 badge;
    if (side < 1 || !badge.Resize(side, side)) return;
    if (set.IsColorTrans()) {
        Checker(badge, kWhite, 0xFFE0E0E0u, 16 * f);
        DrawFrame(badge, f, kStripeGrey, 255);
    } else {
        Fill(badge, set.uStrokeColorSpec | 0xFF000000u);
        DrawFrame(badge, f, kBlack, 128);
    }
    BlendOver(image, margin, margin, badge);
}

void DrawFailureBadge(CImage32& image) {
    FillRect(image, 2, 2, 10, 10, kBlack);
    FillRect(image, 4, 4, 6, 6, kWhite);
}

void FinishPreviewImage(CImage32& destination, const CImageTile<CImage32, 128>& preview,
                        const CBrushInfo& brush) {
    Checker(destination, UiCheckerColor1(), UiCheckerColor2(), 2 * UiCheckerCell());
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    BltTiledToImage(ctx, destination, 0, 0, preview, 0, 0, preview.width, preview.height);
    DrawPreviewBadges(destination, brush);
}

std::string RenderBrushPreviewLog(const CBrushInfo& brush, CImage32& destination, uint32_t seed,
                                  std::vector<std::string>& log) {
    const int w = destination.Width(), h = destination.Height();
    if (w < 1 || h < 1) return std::string();
    CImageTile<CImage32, 128> preview;
    const std::string error = RenderPreviewStroke(&brush, w, h, preview, seed, &log);
    if (preview.width != w || preview.height != h) return error;
    FinishPreviewImage(destination, preview, brush);
    return error;
}

std::string RenderBrushPreview(const CBrushInfo& brush, CImage32& destination, uint32_t seed) {
    std::vector<std::string> log;
    return RenderBrushPreviewLog(brush, destination, seed, log);
}

std::string RenderBrushThumbnailImage(const CBrushInfo& brush, CImage32& destination,
                                      uint32_t seed) {
    const int w = destination.Width(), h = destination.Height();
    if (w < 1 || h < 1) return std::string();
    CImageTile<CImage32, 128> preview;
    const std::string error = RenderPreviewStroke(&brush, w, h, preview, seed, nullptr);
    if (preview.width != w || preview.height != h) return error;
    Fill(destination, 0u);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, PaintModeToOp(1, false));
    BltTiledToImage(ctx, destination, 0, 0, preview, 0, 0, w, h);
    return error;
}

std::string RenderBrushThumbnail(const CBrushInfo& brush, CImage32& destination, uint32_t seed) {
    return RenderBrushThumbnailImage(brush, destination, seed);
}

void RenderBrushThumbnails(std::vector<TThumbnailJob>& jobs) {
    if (jobs.empty()) return;
    std::lock_guard<std::mutex> hold(PreviewLock());
    CBrushInfo* const copy = PreviewCopy();
    CImage32 background;
    CImageTile<CImage32, 128> preview;
    TPaintContext32 ctx;
    InitPaintContext32(ctx, PaintModeToOp(1, false));
    for (TThumbnailJob& job : jobs) {
        job.error.clear();
        CImage32* destination = job.destination;
        if (!job.brush || !destination) continue;
        const int w = destination->Width(), h = destination->Height();
        if (w < 1 || h < 1 || w > kMaxPreviewSide || h > kMaxPreviewSide) continue;
        // A failed paint leaves an empty picture, as a fresh one per call would be.
        if (!preview.Resize(w, h)) continue;
        preview.ClearToDefault();
        SRand(job.seed);
        PreviewTables().CopyAndPrepare(*copy, *job.brush);
        CStrokeInput input;
        MakePreviewStroke(w, h, *copy, input);
        if (!background.Resize(w, h)) continue;
        Fill(background, 0u);
        copy->DrawPreviewBackground(background);
        job.error = SharedScene(w, h).Paint(*copy, input, preview, background, nullptr, job.seed);
        if (preview.width != w || preview.height != h) continue;
        Fill(*destination, 0u);
        BltTiledToImage(ctx, *destination, 0, 0, preview, 0, 0, w, h);
    }
}

std::string CBrushEngine::RenderPreview(const CBrushInfo& brush, CImage32& destination,
                                        uint32_t seed, bool* imagesLoaded) {
    CBrushInfo copy(brush);
    std::unique_ptr<CBrushTipCacheSet> caches(new CBrushTipCacheSet);
    const bool loaded = caches->LoadPreviewImages(copy);
    copy.PrepareTables(kBlack, kWhite);
    const std::string error = RenderBrushThumbnailImage(copy, destination, seed);
    if (!loaded && destination.Width() > 0 && destination.Height() > 0)
        DrawFailureBadge(destination);
    if (imagesLoaded) *imagesLoaded = loaded;
    return error;
}

}  // namespace neet
