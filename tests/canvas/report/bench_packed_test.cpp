// The packed-snapshot benchmark: its lines on a frozen clock, the switch put back, the private
// documents equal to the active one, and sizes past 2 GiB printed right.
#include "canvas/report/bench_packed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/clock.h"
#include "base/system/parallel.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace bench_packed_test {

// Every reading is the same, so the difference between any two is zero and each timing prints as
// "0 [ms]". That lets the benchmark's output be compared as fixed text; the value returned has no
// other effect.
int64_t FrozenClock() {
    return 9;
}

TEST(FormatMegabytes, WholeMebibytesRoundedDownPastTwoAndFourGibibytes) {
    // Pairs sit on either side of a boundary: 1048575 bytes is one short of a mebibyte and gives
    // 0, and one byte below 2 GiB gives 2047. The last case, 5 GiB and 7 bytes, drops the
    // remainder and gives 5120. The casts to uint64_t come before the shifts because these values
    // do not fit in a 32-bit int.
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {{0, L"S: 0 MB"},
                 {1048575, L"S: 0 MB"},
                 {1048576, L"S: 1 MB"},
                 {(uint64_t(1) << 31) - 1, L"S: 2047 MB"},
                 {uint64_t(1) << 31, L"S: 2048 MB"},
                 {uint64_t(3) << 30, L"S: 3072 MB"},
                 {(uint64_t(5) << 30) + 7, L"S: 5120 MB"}};
    for (const auto& c : cases) EXPECT_EQ(FormatMegabytes(L"S: ", c.bytes), c.text) << c.bytes;
}

TEST(BenchEnginePacked, LinesSwitchAndDecodedDocuments) {
    SetTimeSource(FrozenClock);
    CMangaManager manager;
    KeshelCanvas canvas(&manager);
    ASSERT_TRUE(canvas.IsValid());
    CMangaEngine* engine = canvas.GetEngine();
    ASSERT_TRUE(engine->Initialize(260, 140, kLayer32bpp));
    // The rectangle leaves a margin unpainted, so the later comparison covers both painted and
    // empty pixels. The colour's four bytes all differ, so swapped channels would show.
    ASSERT_TRUE(engine->GetLayer(0)->GetImage32().FillRect(3, 5, 200, 100, 0xff102030u));
    engine->GetLayer(0)->SetName(L"painted");
    // Starting from both settings proves the switch is restored: a benchmark that left it at one
    // fixed value would fail one of the two passes.
    for (const bool multi : {true, false}) {
        SetMultiThreaded(multi);
        std::vector<std::wstring> lines;
        CBenchLog log([&](const std::wstring& line) { lines.push_back(line); });
        int decoded = 0;
        BenchEnginePacked(canvas, log, [&](const CMangaEngine& doc) {
            // Counted before the assertions, because a failed ASSERT returns from this lambda only
            // and the count must still be right afterwards.
            ++decoded;
            ASSERT_EQ(doc.GetWidth(), 260);
            ASSERT_EQ(doc.GetHeight(), 140);
            ASSERT_EQ(doc.layers.GetCount(), 1);
            EXPECT_EQ(doc.GetLayer(0)->GetName(), L"painted");
            const auto& a = doc.GetLayer(0)->GetImage32();
            const auto& b = engine->GetLayer(0)->GetImage32();
            // Differences are summed so that a bad decode gives one failure, not up to 36400 of
            // them.
            int differing = 0;
            for (int y = 0; y < 140; ++y)
                for (int x = 0; x < 260; ++x) differing += a.GetPixel(x, y) != b.GetPixel(x, y);
            EXPECT_EQ(differing, 0);
        });
        // One document comes from the multi-threaded decode and one from the single-threaded one.
        EXPECT_EQ(decoded, 2);
        EXPECT_EQ(IsMultiThreaded(), multi);
        // The sizes read 0 MB because 260 x 140 pixels of 4 bytes are 145600 bytes, well under one
        // mebibyte.
        const std::vector<std::wstring> head = {L"",
                                                L"================================",
                                                L"[EnginePacked]",
                                                L"================================",
                                                L"Encode MT: 0 [ms]",
                                                L"Decode MT: 0 [ms]",
                                                L"",
                                                L"Encode ST: 0 [ms]",
                                                L"Decode ST: 0 [ms]",
                                                L"",
                                                L"Core Size: 0 MB",
                                                L"EnginePacked MT Size: 0 MB",
                                                L"EnginePacked ST Size: 0 MB"};
        EXPECT_EQ(lines, head);
    }
    // The last pass ran with threads off and the benchmark put that setting back, so it is turned
    // on again here for the tests that follow.
    SetMultiThreaded(true);
    SetTimeSource(nullptr);
}

}  // namespace bench_packed_test
}  // namespace neet
