// A script state bound to an engine that targets a small layer of a chosen depth, with its work
// buffer and an optional selection, for the tests of the bs_ functions: run a chunk, evaluate an
// expression into up to four numbers, read back what was drawn and marked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "brush/engine/brush_engine.h"
#include "brush/script/lua_sandbox.h"
#include "brush/script/script_context.h"
#include "engine/document/work_buffer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace api_rig {

constexpr int kW = 160;
constexpr int kH = 140;

// Up to four results of an expression; count is how many were numbers or booleans.
struct TValues {
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    int types[4] = {0, 0, 0, 0};
    std::string text;
    bool ok = false;
    std::string error;
    double operator[](int i) const { return v[i]; }
};

struct TScriptRig {
    int depth;
    int originX;
    int originY;
    CBrushEngine engine;
    CBrushWorkBuffer work;
    CImageTile<CImage1, 128> layer1, backup1;
    CImageTile<CImage8, 128> layer8, backup8;
    CImageTile<CImage16, 128> layer16, backup16;
    CImageTile<CImage32, 128> layer32, backup32;
    CImageTile<CImage64, 128> layer64, backup64;
    std::unique_ptr<CImageTile<CImage8, 128>> selection;

    // A selection of the document's size, all 255, when withSelection.
    TScriptRig(int targetDepth, int ox = 0, int oy = 0, bool withSelection = false, int copies = 1)
        : depth(targetDepth), originX(ox), originY(oy) {
        EXPECT_TRUE(work.Prepare(kW + ox, kH + oy));
        EXPECT_TRUE(work.ResizeStrokeImages(kW, kH));
        layer1.Resize(kW, kH);
        backup1.Resize(kW, kH);
        layer8.Resize(kW, kH);
        backup8.Resize(kW, kH);
        layer16.Resize(kW, kH);
        backup16.Resize(kW, kH);
        layer32.Resize(kW, kH);
        backup32.Resize(kW, kH);
        layer64.Resize(kW, kH);
        backup64.Resize(kW, kH);
        if (withSelection) {
            selection.reset(new CImageTile<CImage8, 128>(kW + ox, kH + oy));
            selection->FillRect(0, 0, kW + ox, kH + oy, 255);
        }
        CImageTile<CImage8, 128>* sel = selection.get();
        switch (depth) {
            case kTarget64:
                engine.SetTargetLayer64(nullptr, &layer64, &backup64, sel, &work);
                break;
            case kTarget32:
                engine.SetTargetLayer32(nullptr, &layer32, &backup32, sel, &work);
                break;
            case kTarget16:
                engine.SetTargetLayer16(nullptr, &layer16, &backup16, sel, &work);
                break;
            case kTarget8:
                engine.SetTargetLayer8(nullptr, &layer8, &backup8, sel, &work);
                break;
            default:
                engine.SetTargetLayer1(nullptr, &layer1, &backup1, sel, &work);
                break;
        }
        engine.SetOrigin(ox, oy);
        engine.scripts.resize(size_t(copies));
        for (int i = 0; i < copies; ++i) Open(i);
        engine.currentCopy = 0;
    }

    void Open(int copy) {
        CScriptInstance& instance = engine.scripts[size_t(copy)];
        instance.Close();
        instance.context = new TScriptContext();
        instance.context->engine = &engine;
        instance.context->instance = copy;
        instance.lua = NewScriptState(instance.context);
        ASSERT_NE(instance.lua, nullptr);
        instance.loaded = true;
        instance.dirtyGrid.Resize(kW, kH, 128);
        instance.dirtyRect.Clear();
    }

    lua_State* State() { return engine.scripts[size_t(engine.currentCopy)].lua; }
    TScriptContext* Context() { return engine.scripts[size_t(engine.currentCopy)].context; }

    // Runs the chunk in the current copy's state; the error text, empty on success.
    std::string Run(const std::string& code) {
        std::string error;
        RunScriptChunk(State(), code, error);
        return error;
    }

    // The results of a Lua expression list (up to four values).
    TValues Eval(const std::string& expression) {
        TValues out;
        out.error = Run("function test_eval__() return " + expression + " end");
        if (!out.error.empty()) return out;
        TScriptCall call;
        call.function = "test_eval__";
        call.resultCount = 4;
        call.text = &out.text;
        out.ok = CallScriptGlobal(State(), call, out.error) == kScriptOk;
        for (int i = 0; i < 4; ++i) {
            out.v[i] = call.numbers[i];
            out.types[i] = call.types[i];
        }
        return out;
    }

    const TRect& Dirty(int copy = 0) const { return engine.scripts[size_t(copy)].dirtyRect; }
    void ClearDirty() {
        for (CScriptInstance& s : engine.scripts) {
            s.dirtyRect.Clear();
            s.dirtyGrid.Reset();
        }
    }
    CImageTile<CImage8, 128>& Density() { return *engine.targets.density8; }
};

}  // namespace api_rig
}  // namespace neet
