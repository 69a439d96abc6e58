// The drawing-tool state: the brushes it starts with, choosing the brush per sub-tool, the dot
// and liquify option bars, and its colours and options as documents see them.
#include "brush/engine/brush_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/command/controller.h"
#include "engine/document/document.h"

namespace neet {
namespace brush_manager_test {

TEST(BrushManager, StartsWithAPenAndTheSubToolBrushes) {
    auto m = std::make_unique<CBrushManager>();
    EXPECT_EQ(m->strokeInput.brush, &m->brush);
    EXPECT_EQ(m->GetCurrentBrush(), &m->brush);
    EXPECT_EQ(m->brush.kind, kBrushPen);

    const struct {
        const char* name;
        const CBrushInfo& brush;
        int32_t kind;
        double size;
        bool pressureWidth, pressureOpacity;
        double minRatio;
    } cases[] = {
        {"pattern", m->patternBrush, kBrushPattern, 30.0, true, false, 0.8},
        {"liquify", m->liquifyBrush, kBrushLiquify, 80.0, true, true, 0.8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.brush.kind, c.kind) << c.name;
        EXPECT_EQ(c.brush.R, c.size) << c.name;
        EXPECT_EQ(c.brush.curR, c.size) << c.name;
        EXPECT_EQ(c.brush.GetParam(0).uSizeControl.HasInput(kControlPressure), c.pressureWidth)
            << c.name;
        EXPECT_EQ(c.brush.GetParam(0).uOpacityControl.HasInput(kControlPressure), c.pressureOpacity)
            << c.name;
        EXPECT_EQ(c.brush.minR, c.minRatio) << c.name;
    }
    // The liquify brush carries the kind's own settings.
    const TLiquifySettings& liquify = m->liquifyBrush.options.liquify;
    EXPECT_EQ(liquify.mode, 0);
    EXPECT_EQ(liquify.amount, 10);
    EXPECT_EQ(liquify.value2, 100);
    EXPECT_EQ(liquify.value3, 1);
    EXPECT_EQ(liquify.flag, 0);
    EXPECT_EQ(m->dotBrush.kind, kBrushDot);
    EXPECT_EQ(m->dotBrush.options.dotSize, 1);

    // Colours and options come with the block, and the tip caches start with one empty tip each.
    EXPECT_EQ(m->GetForeColor(), 0xFF000000u);
    EXPECT_EQ(m->GetBackColor(), 0xFFFFFFFFu);
    EXPECT_EQ(m->correction, 2);
    EXPECT_DOUBLE_EQ(m->GetSlider1Pos(), 2.0);
    for (int k = 0; k < CBrushTipCacheSet::kSetCount; ++k) {
        ASSERT_EQ(m->tipCaches.GetCache(k), &m->tipCaches.caches[k]);
        EXPECT_EQ(m->tipCaches.caches[k].CountFilled(), 1) << k;
    }
    EXPECT_EQ(m->tipCaches.GetCache(-1), nullptr);
    EXPECT_EQ(m->tipCaches.GetCache(3), nullptr);
    EXPECT_EQ(m->engine.GetBrushKind(), CBrushEngine::kNoKind);
}

TEST(BrushManager, SetBrushAndCurrentBrush) {
    auto m = std::make_unique<CBrushManager>();
    CBrushInfo listBrush;
    listBrush.SetTypeAir();
    m->SetBrush(&listBrush);
    EXPECT_EQ(m->strokeInput.brush, &listBrush);
    EXPECT_EQ(m->GetCurrentBrush(), &listBrush);
    // Null falls back to the manager's own brush, so the stroke input never names none.
    m->SetBrush(nullptr);
    EXPECT_EQ(m->strokeInput.brush, &m->brush);
    // A stroke input cleared from outside still yields a brush.
    m->strokeInput.brush = nullptr;
    EXPECT_EQ(m->GetCurrentBrush(), &m->brush);
}

TEST(BrushManager, SelectToolBrushBySubMode) {
    auto m = std::make_unique<CBrushManager>();
    CBrushInfo listBrush;
    const struct {
        int32_t subMode;
        const CBrushInfo* expected;
    } cases[] = {
        {kBrushModeBrush, &listBrush},
        {kBrushModeEraser, &listBrush},
        {kBrushModeDot, &m->dotBrush},
        {kBrushModePattern, &m->patternBrush},
        {kBrushModeLiquify, &m->liquifyBrush},
        {5, &listBrush},
        {-1, &listBrush},
        {INT_MAX, &listBrush},
    };
    for (const auto& c : cases) {
        m->SetBrush(&m->brush);
        m->SelectToolBrush(c.subMode, &listBrush);
        EXPECT_EQ(m->GetCurrentBrush(), c.expected) << c.subMode;
    }
    m->SelectToolBrush(kBrushModeBrush, nullptr);
    EXPECT_EQ(m->GetCurrentBrush(), &m->brush);
    m->SelectToolBrush(kBrushModeLiquify, nullptr);
    EXPECT_EQ(m->GetCurrentBrush(), &m->liquifyBrush);
}

TEST(BrushManager, DotOptionBar) {
    auto m = std::make_unique<CBrushManager>();
    const struct {
        int32_t index, size;
    } sizes[] = {{0, 1}, {1, 2}, {9, 10}, {-1, 1}, {INT_MIN, 1}, {INT_MAX, INT_MAX}};
    for (const auto& c : sizes) {
        m->SetDotSizeIndex(c.index);
        EXPECT_EQ(m->dotBrush.options.dotSize, c.size) << c.index;
    }
    const struct {
        int32_t slider;
        double alpha;
    } opacities[] = {{255, 1.0}, {0, 0.0}, {51, 0.2}, {300, 1.0}, {-5, 0.0}};
    for (const auto& c : opacities) {
        m->SetDotOpacity(c.slider);
        EXPECT_DOUBLE_EQ(m->dotBrush.alpha, c.alpha) << c.slider;
    }
    m->SetDotAntialias(false);
    EXPECT_EQ(m->dotBrush.GetParam(0).uAA, 2);
    m->SetDotAntialias(true);
    EXPECT_EQ(m->dotBrush.GetParam(0).uAA, 1);
    // Only the dot brush changes.
    EXPECT_EQ(m->brush.options.dotSize, 1);
    EXPECT_EQ(m->brush.alpha, 1.0);
    EXPECT_EQ(m->brush.GetParam(0).uAA, 0);
}

TEST(BrushManager, LiquifyOptionBar) {
    auto m = std::make_unique<CBrushManager>();
    const struct {
        int32_t strength, stored;
    } cases[] = {{0, 0}, {55, 55}, {100, 100}, {101, 100}, {-1, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) {
        m->SetLiquifyStrength(c.strength);
        EXPECT_EQ(m->liquifyBrush.options.liquify.amount, c.stored) << c.strength;
    }
    m->SetLiquifyFixedPerStroke(true);
    EXPECT_EQ(m->liquifyBrush.options.liquify.flag, 1);
    m->SetLiquifyFixedPerStroke(false);
    EXPECT_EQ(m->liquifyBrush.options.liquify.flag, 0);
    // The mode, which the painter reads for the stroke direction, stays.
    EXPECT_EQ(m->liquifyBrush.options.liquify.mode, 0);
}

// A command frame linked to the manager reads the manager's colours and selection options as
// they change; one not linked reads the defaults.
TEST(BrushManager, CommandFramesReadTheManagersOptions) {
    auto m = std::make_unique<CBrushManager>();
    CMangaController frame(nullptr, nullptr);
    EXPECT_EQ(frame.GetToolOptions().GetForeColor(), CToolOptions::kDefaultFore);
    frame.SetToolOptions(m.get());
    m->SetForeColor(0xFF336699u);
    m->selectAntialias = 0;
    EXPECT_EQ(frame.GetToolOptions().GetForeColor(), 0xFF336699u);
    EXPECT_EQ(frame.GetToolOptions().selectAntialias, 0);
    m->SetForeColor(0u);
    EXPECT_EQ(frame.GetToolOptions().GetDrawColor(), 0u);
}

}  // namespace brush_manager_test
}  // namespace neet
