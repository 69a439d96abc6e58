// A brush script's random numbers: bs_rand and bs_grand draw from the script state's own
// generator, so a script's sequence neither depends on nor disturbs the process-wide generator or
// another script; each load starts it from the engine's seed, so a stroke repeats with its seed.
#include <gtest/gtest.h>

#include <vector>

#include "base/numeric/random.h"
#include "tests/brush/script/api_rig.h"
#include "tests/brush/script/host_rig.h"

namespace neet {
namespace {

using api_rig::TScriptRig;

constexpr int kDraws = 12;

// One bs_rand, or one bs_grand(10, 3) when gauss.
double Draw(TScriptRig& rig, bool gauss) {
    return rig.Eval(gauss ? "bs_grand(10, 3)" : "bs_rand()")[0];
}

struct TSequences {
    std::vector<double> first, second;
    std::vector<int> shared;
};

// kDraws draws from two scripts seeded 77 and 1234 and from the process-wide generator seeded 5,
// either each run to its end in turn or interleaved draw by draw.
TSequences DrawSequences(bool interleaved, bool gauss) {
    TScriptRig a(kTarget32), b(kTarget32);
    EXPECT_EQ(a.Run("bs_srand(77)"), "");
    EXPECT_EQ(b.Run("bs_srand(1234)"), "");
    SRand(5);
    TSequences s;
    if (interleaved) {
        for (int i = 0; i < kDraws; ++i) {
            s.first.push_back(Draw(a, gauss));
            s.shared.push_back(Rand());
            s.second.push_back(Draw(b, gauss));
        }
    } else {
        for (int i = 0; i < kDraws; ++i) s.first.push_back(Draw(a, gauss));
        for (int i = 0; i < kDraws; ++i) s.second.push_back(Draw(b, gauss));
        for (int i = 0; i < kDraws; ++i) s.shared.push_back(Rand());
    }
    return s;
}

TEST(ScriptRandom, ScriptsAndTheSharedGeneratorInterleavedDrawWhatEachDrawsAlone) {
    for (const bool gauss : {false, true}) {
        SCOPED_TRACE(gauss ? "bs_grand" : "bs_rand");
        const TSequences alone = DrawSequences(false, gauss);
        const TSequences mixed = DrawSequences(true, gauss);
        EXPECT_EQ(mixed.first, alone.first);
        EXPECT_EQ(mixed.second, alone.second);
        EXPECT_EQ(mixed.shared, alone.shared);
        EXPECT_NE(alone.first, alone.second);
    }
}

TEST(ScriptRandom, ASeededScriptGivesTheClassicSequenceOfItsSeed) {
    // bs_srand(seed) then bs_rand is what the process-wide generator gives after SRand(seed), so
    // seeded scripts keep drawing the numbers they always drew.
    for (const uint32_t seed : {0u, 1u, 77u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        TScriptRig rig(kTarget32);
        ASSERT_EQ(rig.Run("bs_srand(" + std::to_string(seed) + ")"), "");
        SRand(seed);
        for (int i = 0; i < kDraws; ++i) EXPECT_EQ(Draw(rig, false), double(Rand())) << i;
    }
    // A state never seeded starts as if seeded with 1.
    TScriptRig fresh(kTarget32);
    SRand(1);
    EXPECT_EQ(Draw(fresh, false), double(Rand()));
}

// Scatters eight small squares at random places, one dab at a time.
const char* const kScatterScript = R"lua(
bs_setmode(1)
function main(x, y, p)
  for i = 1, 8 do
    bs_rect(bs_rand() % 190, bs_rand() % 150, 3, 3, 0, 0, 0, 255)
  end
  return 0
end
)lua";

TEST(ScriptRandom, AStrokeRepeatsWithItsSeedWhateverTheSharedGeneratorDoes) {
    CBrushInfo brush = host_rig::MakeScriptBrush(host_rig::WriteScript(kScatterScript));
    host_rig::CStrokeRig rig;
    const auto stroke = [&](uint32_t seed, uint32_t shared) {
        rig.Restore();
        rig.engine.scriptState.randomSeed = seed;
        SRand(shared);
        EXPECT_TRUE(rig.StrokeAndRelease(brush, 6)) << rig.Error();
        EXPECT_TRUE(rig.Changed());
        return rig.Hash();
    };
    const uint64_t first = stroke(41, 1);
    EXPECT_EQ(stroke(41, 999), first);
    EXPECT_EQ(stroke(41, 1), first);
    EXPECT_NE(stroke(42, 1), first);
}

}  // namespace
}  // namespace neet
