// Shared by the overlay tests: the GUI application that text needs, and reviewed reference
// pictures under data/ that a test compares pixel for pixel (or writes anew while
// BRELVANE_WRITE_REFERENCES=1 is set).
#pragma once

#include <string>

namespace neet {

class CImage32;

namespace overlay_test {

// One QGuiApplication for the whole program, on the offscreen platform unless another is set.
void EnsureGuiApplication();

// Path of data/<name>.png beside these tests.
std::string ReferencePath(const std::string& name);

// Empty when the image equals the stored picture (opaque colours compared), else what differs.
// While BRELVANE_WRITE_REFERENCES=1 is set the picture is written instead and the result is
// empty unless writing fails.
std::string CompareWithReference(const CImage32& image, const std::string& name);

}  // namespace overlay_test
}  // namespace neet
