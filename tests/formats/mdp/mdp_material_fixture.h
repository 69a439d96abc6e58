// A hand-written MDP file whose one layer carries a comic material of each type (two bitmaps
// with their pixel chunks, a frame rectangle, a frame polygon), for the format and window tests.
#pragma once

#include <cstdint>
#include <string>

namespace neet {
namespace materialfixture {

// The XML part from the tests' data folder; empty when it cannot be read.
std::string FixtureXml();
// Pixels of the bitmaps: 5 x 3 ("layer0overlay0") and 8 x 6 ("layer0overlay3").
uint32_t BitmapAt(int x, int y);
// An MDP file of xml (the fixture's own when empty) and the chunks; skip leaves one out.
bool WriteFixtureFile(const std::wstring& mdpPath, const std::string& xml = "",
                      const std::string& skip = "");

}  // namespace materialfixture
}  // namespace neet
