// Holding XML text to a number of attributes per element before it is parsed: the parser checks
// each new attribute against all those before it, so one element with a million attributes would
// take hours to read.
#pragma once

#include <cstddef>
#include <string>

namespace neet {

// When some start tag of text carries more than limit attributes, out becomes the text with the
// attributes past the first limit of every such tag left out, and true is returned; otherwise
// false and out is untouched. Comments, CDATA, processing instructions, declarations and end
// tags pass as they are; text the scan cannot follow is passed on unchanged from there for the
// parser to judge. Linear in the size of the text.
bool LimitXmlAttributes(const char* text, size_t size, size_t limit, std::string& out);

}  // namespace neet
