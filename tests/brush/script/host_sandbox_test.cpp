// Scripts that try to leave the sandbox (files, programs, modules, compiled code, the debug
// library, finalisers) or hand every bs_ function broken numbers: each is stroked through a
// script brush, fails with an error text and no effect, and a normal stroke paints afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "brush/script/lua_sandbox.h"
#include "host_rig.h"

namespace neet {
namespace host_sandbox_test {

using host_rig::CStrokeRig;
using host_rig::DataPath;
using host_rig::MakeScriptBrush;
using host_rig::WriteScript;

// After whatever the hostile script did, the same engine strokes a plain script that paints.
void ExpectNormalStrokePaints(CStrokeRig& rig) {
    rig.Restore();
    CBrushInfo good = MakeScriptBrush(DataPath("good.bs"));
    rig.Stroke(good, 12);
    EXPECT_TRUE(rig.Changed());
    EXPECT_EQ(rig.Error(), "");
}

// Scripts draw straight into 1-bit layers in every mode; the stroke's compositing must keep it.
TEST(OneBitLayer, ScriptStrokesStayInEveryDrawMode) {
    for (int mode : {0, 1, 2}) {
        CStrokeRig rig(kTarget1);
        CBrushInfo brush = MakeScriptBrush(WriteScript(
            "bs_setmode(" + std::to_string(mode) +
            ")\nfunction main(x, y, p)\n  bs_ellipse(x, y, 8, 8, 0, 0, 0, 0, 255)\nend\n"));
        EXPECT_TRUE(rig.Stroke(brush, 12)) << mode;
        EXPECT_EQ(rig.Error(), "") << mode;
        EXPECT_TRUE(rig.Changed()) << "mode " << mode;
    }
}

class Escape : public ::testing::TestWithParam<const char*> {};

TEST_P(Escape, FailsWithAnErrorAndNoEffect) {
    unlink("/tmp/bv");
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(DataPath(GetParam()));
    rig.Stroke(brush, 12);
    EXPECT_NE(rig.Error(), "") << GetParam();
    EXPECT_FALSE(rig.Changed()) << GetParam();
    EXPECT_NE(access("/tmp/bv", F_OK), 0) << "a file was created";
    ExpectNormalStrokePaints(rig);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Escape,
                         ::testing::Values("escape_io.bs", "escape_os.bs", "escape_require.bs",
                                           "escape_loadlib.bs", "escape_dofile.bs",
                                           "escape_loadfile.bs", "escape_dump.bs",
                                           "escape_sethook.bs", "escape_registry.bs",
                                           "escape_newproxy.bs", "bytecode.bs"));

TEST(Sandbox, CompiledScriptFileIsRefusedAtLoad) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(DataPath("bytecode.bs"));
    CStrokeInput input;
    input.SetBrush(&brush);
    EXPECT_FALSE(rig.engine.RunScriptMain(input));
    EXPECT_NE(rig.Error().find(kScriptBinaryRefused), std::string::npos) << rig.Error();
}

// The loaders a script keeps take text only; they refuse compiled code however it arrives.
TEST(Sandbox, LoadersTakeTextOnly) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(WriteScript(R"lua(
local function refused(f, message)
  return f == nil and type(message) == "string" and message:find("binary") ~= nil
end
local compiled = "\27LuaQ\0\1\4\8\4\8\0"
local pieces = {compiled}
local function reader() return table.remove(pieces, 1) end
function main(x, y, p)
  assert(refused(loadstring(compiled)), "loadstring")
  assert(refused(load(reader)), "load")
  local text = {"return ", "41 + 1"}
  assert(load(function() return table.remove(text, 1) end)() == 42, "load text")
  assert(loadstring("return 7")() == 7, "loadstring text")
end
)lua"));
    CStrokeInput input;
    input.SetBrush(&brush);
    EXPECT_TRUE(rig.engine.RunScriptMain(input)) << rig.Error();
}

TEST(Sandbox, OnlyThePrunedLibrariesAreThere) {
    CStrokeRig rig;
    CBrushInfo brush = MakeScriptBrush(WriteScript(R"lua(
function main(x, y, p)
  for _, name in ipairs({"io", "os", "package", "require", "module", "debug", "dofile",
                         "loadfile", "newproxy"}) do
    assert(_G[name] == nil, name)
  end
  assert(string.dump == nil and string.gfind == nil, "string")
  for _, name in ipairs({"math", "string", "table", "coroutine", "pcall", "xpcall",
                         "loadstring", "load", "setmetatable"}) do
    assert(_G[name] ~= nil, name)
  end
  assert(("hello world"):find("o w") == 5)
  assert(("key=value"):match("(%w+)=(%w+)") == "key")
  assert(select(2, ("a,b,c"):gsub(",", ";")) == 2)
  local n = 0
  for _ in ("a b c"):gmatch("%a") do n = n + 1 end
  assert(n == 3)
  assert(string.rep("ab", 3) == "ababab" and string.rep("x", 0) == "")
  local t = {3, 1, 2}
  table.sort(t)
  assert(t[1] == 1 and t[3] == 3)
  table.sort(t, function(a, b) return a > b end)
  assert(t[1] == 3)
  assert(pcall(error, "x") == false)
  assert(select(2, pcall(function() return 5 end)) == 5)
  assert(coroutine.resume(coroutine.create(function() return 1 end)))
end
)lua"));
    CStrokeInput input;
    input.SetBrush(&brush);
    EXPECT_TRUE(rig.engine.RunScriptMain(input)) << rig.Error();
}

// NaN, infinities, huge values and too few arguments to every bs_ function (ASan and UBSan
// watch the reads and writes).
TEST(Sandbox, HostileArgumentsNeverCrash) {
    for (int32_t depth : {kTarget32, kTarget8, kTarget1}) {
        CStrokeRig rig(depth);
        CBrushInfo brush = MakeScriptBrush(DataPath("hostile_args.bs"));
        rig.Stroke(brush, 40);
        SCOPED_TRACE(depth);
        // Scripts draw straight into 1-bit layers, which the 1-bit compositor then restores
        // from the backup; the paint check is left to the other depths.
        if (depth != kTarget1) ExpectNormalStrokePaints(rig);
    }
}

}  // namespace host_sandbox_test
}  // namespace neet
