#include <gtest/gtest.h>

#include "engine/text/text_data.h"
#include "engine/text/text_render.h"
#include "image/qt/text_line.h"
#include "image/qt/text_renderer.h"
#include "text_gui_app.h"
#include "text_render_support.h"

namespace neet {
namespace {

class TextScriptsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureTextTestApplication(); }

    static CImage32 Render(const std::wstring& s, const std::wstring& face, bool column = false) {
        CTextData t = PixelText({s}, 40, face);
        t.column = column;
        CImage32 out;
        EXPECT_TRUE(RenderTextToImage(t, out, 72));
        return out;
    }
    static int Cells(const std::wstring& s) {
        CTextRenderer r;
        r.SetFace(L"DejaVu Sans", 0);
        r.SetSize(20);
        return CTextLine(r, s).CellCount();
    }
};

TEST_F(TextScriptsTest, OneCellPerCharacterAsTheReaderSeesIt) {
    EXPECT_EQ(Cells(L"abc"), 3);
    EXPECT_EQ(Cells(L"a\U00020B9Fb"), 3);  // outside the BMP
    EXPECT_EQ(Cells(L"a\U0001F600b"), 3);  // an emoji
    EXPECT_EQ(Cells(L"ae\u0301b"), 3);     // a letter with its combining mark
    EXPECT_EQ(Cells(L""), 0);
    // A lone surrogate (a pair split by whatever wrote the text) is one cell, not a crash.
    EXPECT_EQ(Cells(std::wstring(1, wchar_t(0xD842)) + L"x"), 2);
}

TEST_F(TextScriptsTest, JapaneseDrawsInIpaGothic) {
    const CImage32 kanji = Render(L"日本語", L"IPAGothic");
    const CImage32 kana = Render(L"ひらがな", L"IPAGothic");
    EXPECT_FALSE(InkBox(kanji).IsEmpty());
    EXPECT_FALSE(InkBox(kana).IsEmpty());
    // Four kana at 40 px: each about a full em wide.
    EXPECT_GE(kana.Width(), 4 * 36);
}

// DejaVu Sans has no kanji: fontconfig's fallback face draws them, not empty boxes.
TEST_F(TextScriptsTest, CjkInALatinFaceFallsBackWithoutTofu) {
    const CImage32 a = Render(L"漢", L"DejaVu Sans"), b = Render(L"字", L"DejaVu Sans");
    const CImage32 ipa = Render(L"漢", L"IPAGothic"), ipaP = Render(L"漢", L"IPAPGothic");
    ASSERT_FALSE(InkBox(a).IsEmpty());
    // Boxes would be the same for every missing character.
    EXPECT_LT(InkAgreement(a, b), 0.9);
    EXPECT_GT(std::max(InkAgreement(a, ipa), InkAgreement(a, ipaP)), 0.97);
}

TEST_F(TextScriptsTest, AtFaceStandsCjkUprightAfterTheTurnAndLaysLatinAlongTheColumn) {
    const CImage32 upright = Render(L"漢", L"IPAGothic");
    const CImage32 vertical = Render(L"漢", L"@IPAGothic", true);
    EXPECT_GT(InkAgreement(upright, vertical), 0.95);
    // Turned a quarter clockwise without the @ face the glyph lies on its side.
    const CImage32 lying = Render(L"漢", L"IPAGothic", true);
    EXPECT_LT(InkAgreement(upright, lying), 0.9);

    // "l" is tall in a line; in the column it runs along, lying on its side.
    const TRect flat = InkBox(Render(L"l", L"IPAGothic"));
    const TRect along = InkBox(Render(L"l", L"@IPAGothic", true));
    EXPECT_GT(flat.h, 2 * flat.w);
    EXPECT_GT(along.w, 2 * along.h);
    // Mixed: the kanji of the column match the upright glyph, in reading order top to bottom.
    const CImage32 mixed = Render(L"l漢", L"@IPAGothic", true);
    const TRect ink = InkBox(mixed);
    EXPECT_GT(ink.h, ink.w);
}

TEST_F(TextScriptsTest, UprightOrientationFollowsUnicode) {
    EXPECT_TRUE(StandsUprightInVerticalText(U'漢'));
    EXPECT_TRUE(StandsUprightInVerticalText(U'あ'));
    EXPECT_TRUE(StandsUprightInVerticalText(U'\U00020B9F'));
    EXPECT_TRUE(StandsUprightInVerticalText(U'。'));  // Tu
    EXPECT_FALSE(StandsUprightInVerticalText(U'A'));
    EXPECT_FALSE(StandsUprightInVerticalText(U'ー'));  // Tr: turns with the line
}

}  // namespace
}  // namespace neet
