// The hand-written vector layer file is a sound MDP file: it passes the verification every save
// gets, and holds the chunks its XML part names, each decoding to the pixels it was made from.
#include <gtest/gtest.h>

#include <string>

#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "image/tiles/tile_image.h"
#include "tests/formats/mdp/mdp_vector_fixture.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace mdp_vector_fixture_test {

TEST(MdpVectorFixture, TheFileIsSoundAndItsChunksHoldTheBitmaps) {
    mdptest::CTempDir dir;
    const std::wstring path = dir.File(L"kinds.mdp");
    ASSERT_FALSE(vectorfixture::FixtureXml().empty());
    ASSERT_TRUE(vectorfixture::WriteFixtureFile(path));
    EXPECT_TRUE(VerifyMDP(path));
    EXPECT_EQ(mdptest::XmlPartOf(path), vectorfixture::FixtureXml());
    TMDPHeader header;
    ASSERT_TRUE(ReadMDPHeader(path, header));
    CPackReader reader;
    ASSERT_TRUE(reader.Open(path));
    reader.SetDataStart(kMDPHeaderSize + header.xmlSize);
    CImageTile<CImage32, 128> b32;
    CImageTile<CImage8, 128> b8;
    CImageTile<CImage1, 128> b1;
    ASSERT_TRUE(b32.Resize(5, 4) && b8.Resize(7, 3) && b1.Resize(9, 2));
    ASSERT_TRUE(ReadImageBlock(reader, "layer1vector2", kMDPBinRows, b32));
    ASSERT_TRUE(ReadImageBlock(reader, "layer1vector5", kMDPBinRows, b8));
    ASSERT_TRUE(ReadImageBlock(reader, "layer1vector9", kMDPBinRows, b1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            if (x < 5) EXPECT_EQ(b32.GetPixel(x, y), vectorfixture::Bitmap32At(x, y));
            if (x < 7 && y < 3) EXPECT_EQ(b8.GetPixel(x, y), vectorfixture::Bitmap8At(x, y));
            if (y < 2) EXPECT_EQ(b1.GetPixel(x, y), vectorfixture::Bitmap1At(x, y));
        }

    // A chunk left out is missing, and the others stay.
    ASSERT_TRUE(vectorfixture::WriteFixtureFile(path, "", "layer1vector5"));
    EXPECT_TRUE(VerifyMDP(path));
    CPackReader again;
    ASSERT_TRUE(again.Open(path));
    again.SetDataStart(kMDPHeaderSize + header.xmlSize);
    TPackHeader chunk;
    EXPECT_FALSE(again.FindChunk("layer1vector5", chunk));
    EXPECT_TRUE(again.FindChunk("layer1vector9", chunk));
}

}  // namespace mdp_vector_fixture_test
}  // namespace neet
