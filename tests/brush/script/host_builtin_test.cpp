// The nine scripts that come with the program: each loads from its resource, lists its options
// with their defaults and a name in English or Japanese, and paints a stroke.
#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <fstream>
#include <string>

#include "brush/script/script_api.h"
#include "brush/script/script_resources.h"
#include "host_rig.h"

namespace neet {
namespace host_builtin_test {

using host_rig::CStrokeRig;
using host_rig::MakeScriptBrush;

// Copies the resource into the scratch folder, as the built-in presets copy it into the script
// folder; empty when the resource is missing.
std::string CopyResource(const std::string& name) {
    InitBrushScriptResources();
    QFile file(QString::fromStdString(":/bs/" + name));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray bytes = file.readAll();
    const std::string path = host_rig::ScratchFolder() + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    return path;
}

class BuiltIn : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltIn, LoadsListsItsOptionsAndPaints) {
    const std::string path = CopyResource(GetParam());
    ASSERT_FALSE(path.empty()) << GetParam();
    CBrushInfo brush = MakeScriptBrush(path);
    EXPECT_EQ(brush.LoadScriptParams(true, true), "") << GetParam();
    EXPECT_GE(brush.options.count, 1);
    EXPECT_LE(brush.options.count, 3);
    for (int i = 0; i < brush.options.count; ++i) {
        EXPECT_FALSE(brush.options.names[i].empty());
        EXPECT_LE(brush.options.mins[i], brush.options.values[i]);
        EXPECT_LE(brush.options.values[i], brush.options.maxs[i]);
    }
    EXPECT_FALSE(brush.name.empty());
    const std::wstring english = brush.name;

    SetScriptLanguageCode("ja");
    CBrushInfo japanese = MakeScriptBrush(path);
    japanese.LoadScriptParams(true, true);
    SetScriptLanguageCode("");
    EXPECT_NE(japanese.name, english) << GetParam();

    const bool symmetric = std::string(GetParam()).rfind("symm_", 0) == 0;
    EXPECT_EQ(brush.options.useBase, symmetric ? 1 : 0);

    for (int32_t depth : {kTarget32, kTarget8}) {
        CStrokeRig rig(depth);
        rig.Stroke(brush, 24, 30, 60, 170, 100, 0.8);
        EXPECT_EQ(rig.Error(), "") << GetParam();
        EXPECT_TRUE(rig.Changed()) << GetParam() << " on depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, BuiltIn,
                         ::testing::ValuesIn(kBuiltInScripts,
                                             kBuiltInScripts + kBuiltInScriptCount));

}  // namespace host_builtin_test
}  // namespace neet
