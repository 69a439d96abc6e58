// libmypaint as the stroke benches' peer: its OpenMP thread count, a round brush matched to our
// pens (opacity on pressure, no tracking, no randomness) and a surface that counts the dabs it
// paints. Only where libmypaint is installed (BRELVANE_HAVE_MYPAINT).
#pragma once

#if defined(BRELVANE_HAVE_MYPAINT)

#include <dlfcn.h>
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>

#include <cmath>
#include <cstdint>

namespace mypaint_peer {

// libmypaint threads its tile processing with OpenMP; the thread count is set through the
// runtime it already loaded, found at run time so the benches do not link it themselves.
using TOmpSetThreads = void (*)(int);
using TOmpGetThreads = int (*)();

// The count OpenMP starts with: ask once before any run changes it.
inline int DefaultOmpThreads() {
    static const int threads = [] {
        auto get = reinterpret_cast<TOmpGetThreads>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
        return get ? get() : 1;
    }();
    return threads;
}

inline void SetOmpThreads(int n) {
    auto set = reinterpret_cast<TOmpSetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (set) set(n);
}

// The radius (libmypaint's is logarithmic) and the spacing in dabs per actual radius.
inline void SetRoundSize(MyPaintBrush* brush, double radius, double dabsPerRadius) {
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 static_cast<float>(std::log(radius)));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS,
                                 static_cast<float>(dabsPerRadius));
}

// A round brush whose per-dab opacity is the pressure (opaque 1, opaque_multiply = pressure,
// opaque_linearize 0), anti-aliased, spaced only by its actual radius, with no tracking, no
// random offsets and black paint. hardness 1 is our hard pen; lower values a soft edge.
inline MyPaintBrush* MakeRoundBrush(double radius, float hardness, double dabsPerRadius) {
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, hardness);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_ANTI_ALIASING, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE_LINEARIZE, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, 0.0f);
    mypaint_brush_set_mapping_n(brush, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY,
                                MYPAINT_BRUSH_INPUT_PRESSURE, 2);
    mypaint_brush_set_mapping_point(brush, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY,
                                    MYPAINT_BRUSH_INPUT_PRESSURE, 0, 0.0f, 0.0f);
    mypaint_brush_set_mapping_point(brush, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY,
                                    MYPAINT_BRUSH_INPUT_PRESSURE, 1, 1.0f, 1.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SLOW_TRACKING, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SLOW_TRACKING_PER_DAB, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_TRACKING_NOISE, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OFFSET_BY_RANDOM, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_BY_RANDOM, 0.0f);
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.0f);
    SetRoundSize(brush, radius, dabsPerRadius);
    return brush;
}

// A surface that passes every call on to another and counts the dabs asked for; used outside
// the timed loops, so the count costs the timed runs nothing.
struct TCountingSurface {
    MyPaintSurface base;
    MyPaintSurface* inner = nullptr;
    int64_t dabs = 0;

    explicit TCountingSurface(MyPaintSurface* to) : base(), inner(to) {
        base.draw_dab = &DrawDab;
        base.get_color = &GetColor;
        base.begin_atomic = &Begin;
        base.end_atomic = &End;
    }
    MyPaintSurface* Surface() { return &base; }

private:
    static TCountingSurface* Of(MyPaintSurface* self) {
        return reinterpret_cast<TCountingSurface*>(self);
    }
    static int DrawDab(MyPaintSurface* self, float x, float y, float radius, float r, float g,
                       float b, float opaque, float hardness, float alphaEraser, float aspectRatio,
                       float angle, float lockAlpha, float colorize) {
        TCountingSurface* counting = Of(self);
        ++counting->dabs;
        return counting->inner->draw_dab(counting->inner, x, y, radius, r, g, b, opaque, hardness,
                                         alphaEraser, aspectRatio, angle, lockAlpha, colorize);
    }
    static void GetColor(MyPaintSurface* self, float x, float y, float radius, float* r, float* g,
                         float* b, float* a) {
        MyPaintSurface* inner = Of(self)->inner;
        inner->get_color(inner, x, y, radius, r, g, b, a);
    }
    static void Begin(MyPaintSurface* self) { mypaint_surface_begin_atomic(Of(self)->inner); }
    static void End(MyPaintSurface* self, MyPaintRectangle* roi) {
        mypaint_surface_end_atomic(Of(self)->inner, roi);
    }
};

}  // namespace mypaint_peer

#endif
