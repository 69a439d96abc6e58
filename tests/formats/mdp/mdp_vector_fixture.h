// A hand-written MDP file holding a vector layer with one shape of every stored kind, and the
// bitmaps of its image shapes, shared by the format tests and the window tests.
#pragma once

#include <cstdint>
#include <string>

namespace neet {
namespace vectorfixture {

// The XML part as written by hand, from the tests' data folder; empty when it cannot be read.
std::string FixtureXml();
// The fixture's XML part with its "Layers" element's content replaced by layers.
std::string XmlWithLayers(const std::string& layers);

// Pixels of the image shapes' bitmaps (5 x 4 at 32 bits, 7 x 3 at 8 bits, 9 x 2 at 1 bit) and of
// the 200 x 150 paper layer beneath.
uint32_t Bitmap32At(int x, int y);
uint8_t Bitmap8At(int x, int y);
uint8_t Bitmap1At(int x, int y);
uint32_t PaperAt(int x, int y);

// The binary part's chunks: "layer0img" and the bitmaps "layer1vector2", "layer1vector5" and
// "layer1vector9" as the fixture names them; `skip` leaves out the chunk of that name.
bool WriteFixtureChunks(const std::wstring& binaryPath, const std::string& skip = "");

// An MDP file of xml (the fixture's own when empty) and the fixture's chunks.
bool WriteFixtureFile(const std::wstring& mdpPath, const std::string& xml = "",
                      const std::string& skip = "");

}  // namespace vectorfixture
}  // namespace neet
