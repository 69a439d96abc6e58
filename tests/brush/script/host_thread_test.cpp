// A script-brush preview rendered on another thread while a script stroke runs: each engine
// keeps its own script states, mode, interval and preview flag, so both give the same pixels as
// alone (scripts/tsan runs this program under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "host_rig.h"

namespace neet {
namespace host_thread_test {

using host_rig::CStrokeRig;
using host_rig::MakeScriptBrush;
using host_rig::WriteScript;

// Draws red in a preview and black otherwise, with a mode and spacing set at load.
const char* const kScript = R"lua(
bs_setmode(1)
bs_setinterval(0.5)
function main(x, y, p)
  local w = bs_width()
  if bs_preview() then
    bs_ellipse(x, y + 20, w, w, 0, 255, 0, 0, 255)
  else
    bs_ellipse(x, y, w * 0.5, w * 0.5, 0, 0, 0, 0, 200)
  end
end
)lua";

uint64_t StrokeOnce(const std::string& path, bool preview, int repeats) {
    CStrokeRig rig;
    rig.engine.scriptState.preview = preview;
    CBrushInfo brush = MakeScriptBrush(path);
    for (int i = 0; i < repeats; ++i) {
        rig.Restore();
        rig.Stroke(brush, 30, 20, 40 + i % 3, 180, 120);
    }
    EXPECT_EQ(rig.Error(), "");
    EXPECT_TRUE(rig.Changed());
    return rig.Hash();
}

TEST(Threads, PreviewOnAnotherThreadLeavesTheStrokeAlone) {
    const std::string path = WriteScript(kScript);
    const uint64_t stroke = StrokeOnce(path, false, 3);
    const uint64_t preview = StrokeOnce(path, true, 3);
    ASSERT_NE(stroke, preview);
    uint64_t strokeTogether = 0;
    uint64_t previewTogether = 0;
    std::thread other([&] { previewTogether = StrokeOnce(path, true, 3); });
    strokeTogether = StrokeOnce(path, false, 3);
    other.join();
    EXPECT_EQ(strokeTogether, stroke);
    EXPECT_EQ(previewTogether, preview);
}

}  // namespace host_thread_test
}  // namespace neet
