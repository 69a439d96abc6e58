// Filters run on a document session alone: no canvas, no view widget, only the session's command
// frame and the records the filter reads passed in.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/command/controller.h"
#include "engine/command/session.h"
#include "engine/document/document.h"
#include "engine/document/tool_options.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/kernels/filter_kernels.h"

namespace neet {
namespace session_filter_test {

constexpr int kW = 96;
constexpr int kH = 64;

// A session over one opaque 32-bit layer of the colour.
std::unique_ptr<CMangaSession> MakeSession(uint32_t colour) {
    std::unique_ptr<CMangaEngine> engine(new CMangaEngine());
    EXPECT_TRUE(engine->Initialize(kW, kH, kLayer32bpp));
    CMangaLayer* layer = engine->GetLayer(0);
    EXPECT_NE(layer, nullptr);
    if (layer) {
        layer->GetImage32().FillRect(0, 0, kW, kH, colour);
        layer->OnUpdate();
    }
    return std::make_unique<CMangaSession>(std::move(engine));
}

uint32_t Pixel(const CMangaSession& session, int x, int y) {
    return session.GetEngine()->GetLayer(0)->GetImage32().GetPixel(x, y);
}

TEST(SessionFilter, NegativeRunsOnTheFrameAndItsStepUndoes) {
    const std::unique_ptr<CMangaSession> session = MakeSession(0xFF102030u);
    ASSERT_TRUE(session->IsValid());
    CMangaController& frame = *session->GetController();
    ASSERT_TRUE(IsFrameReady(frame));
    EXPECT_TRUE(IsFilterEnabled(&frame, kFilterNegaPosi));
    ASSERT_EQ(FilterNegaPosi(frame, nullptr), TFilterResult::kApplied);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kW - 1, kH - 1}, std::pair{40, 30}})
        EXPECT_EQ(Pixel(*session, x, y), 0xFFEFDFCFu) << x << "," << y;
    EXPECT_TRUE(session->GetEngine()->IsModified());
    EXPECT_FALSE(IsFilterRunning(frame));

    ASSERT_TRUE(session->GetUndo()->CanUndo());
    int code = -1;
    session->GetUndo()->Undo(session->GetEngine(), frame.GetView(), &code);
    EXPECT_EQ(Pixel(*session, 40, 30), 0xFF102030u);
}

TEST(SessionFilter, BusyFrameRefusesAndChangesNothing) {
    const std::unique_ptr<CMangaSession> session = MakeSession(0xFF102030u);
    ASSERT_TRUE(session->IsValid());
    CMangaController& frame = *session->GetController();
    frame.busy = true;
    EXPECT_TRUE(IsFilterRunning(frame));
    EXPECT_EQ(FilterNegaPosi(frame, nullptr), TFilterResult::kBusy);
    frame.busy = false;
    EXPECT_EQ(Pixel(*session, 40, 30), 0xFF102030u);
    EXPECT_FALSE(session->GetUndo()->CanUndo());
}

// The drawing colours come in as an argument: the cloud paints with the ones given, and refuses
// without any.
TEST(SessionFilter, CloudTakesItsColoursFromTheArgument) {
    const std::unique_ptr<CMangaSession> session = MakeSession(0xFF808080u);
    ASSERT_TRUE(session->IsValid());
    CMangaController& frame = *session->GetController();
    EXPECT_EQ(ApplyCloudFilter(frame, nullptr, 7, nullptr), TFilterResult::kNoTarget);
    EXPECT_FALSE(session->GetUndo()->CanUndo());

    CToolOptions colours;
    colours.SetForeColor(0xFFFF0000u);
    colours.SetBackColor(0xFFFF0000u);
    ASSERT_EQ(ApplyCloudFilter(frame, &colours, 7, nullptr), TFilterResult::kApplied);
    // Both ends of the cloud are the same red, so every pixel is that red.
    EXPECT_EQ(Pixel(*session, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*session, 50, 33), 0xFFFF0000u);
    EXPECT_TRUE(session->GetUndo()->CanUndo());
}

}  // namespace session_filter_test
}  // namespace neet
