// The OSMesa peer of the 3D scene bench: a render trace's segments and shadow polygons drawn by
// Mesa's software rasteriser (llvmpipe) into an offscreen RGBA buffer, the way the scene
// composites them: segments in their colour, width and opacity over white, then every shadowed
// pixel darkened once at 16/255, a stencil keeping overlapping shadows from adding up.
#pragma once

#include <GL/osmesa.h>

#include <cstdint>
#include <vector>

#include "engine/scene3d/scene3d.h"

class COSMesaTracePainter {
public:
    COSMesaTracePainter(int width, int height)
        : w(width), h(height), pixels(size_t(width) * size_t(height)) {
        context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 8, 0, nullptr);
        if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, w, h)) return;
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Our pictures have y down and pixel centres at half steps.
        glOrtho(0, w, h, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        ready = true;
    }
    ~COSMesaTracePainter() {
        if (context) OSMesaDestroyContext(context);
    }
    COSMesaTracePainter(const COSMesaTracePainter&) = delete;
    COSMesaTracePainter& operator=(const COSMesaTracePainter&) = delete;

    bool Ready() const { return ready; }
    const std::vector<uint32_t>& Pixels() const { return pixels; }

    // One finished picture of the trace: the buffer holds it when this returns.
    void Paint(const neet::T3DRenderTrace& t) {
        glClearColor(1, 1, 1, 1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_BLEND);
        glEnableClientState(GL_COLOR_ARRAY);
        for (int thick = 0; thick < 2; ++thick) {
            vertices.clear();
            colours.clear();
            for (const auto& l : t.lines) {
                if (l.thick != (thick == 1)) continue;
                const uint32_t c = (l.colour & 0x00ffffffu) | (uint32_t(l.opacity) << 24);
                // RGBA bytes in memory order.
                const uint32_t rgba =
                    ((c >> 16) & 0xffu) | (c & 0xff00u) | ((c & 0xffu) << 16) | (c & 0xff000000u);
                vertices.insert(vertices.end(),
                                {float(l.x0), float(l.y0), float(l.x1), float(l.y1)});
                colours.insert(colours.end(), {rgba, rgba});
            }
            if (vertices.empty()) continue;
            glLineWidth(thick ? 2.0f : 1.0f);
            glVertexPointer(2, GL_FLOAT, 0, vertices.data());
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
            glDrawArrays(GL_LINES, 0, GLsizei(vertices.size() / 2));
        }
        glDisableClientState(GL_COLOR_ARRAY);
        // The last polygon drawn wins in the scene's shadow picture, so they go in backwards and
        // the stencil lets only the first one reach a pixel.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        for (size_t i = t.shadows.size(); i-- > 0;) {
            const std::vector<neet::TPoint2>& poly = t.shadows[i];
            if (poly.size() < 3) continue;
            const uint32_t c = t.shadowColours[i];
            glColor4ub(GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c), 16);
            vertices.clear();
            for (const neet::TPoint2& p : poly)
                vertices.insert(vertices.end(), {float(p.x), float(p.y)});
            glVertexPointer(2, GL_FLOAT, 0, vertices.data());
            glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(poly.size()));
        }
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glFinish();
    }

private:
    int w, h;
    std::vector<uint32_t> pixels;
    std::vector<float> vertices;
    std::vector<uint32_t> colours;
    OSMesaContext context = nullptr;
    bool ready = false;
};
