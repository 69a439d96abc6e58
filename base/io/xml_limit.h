// Holding XML text to a number of attributes per element before it is parsed: the parser checks
// each new attribute against all those before it, so one element with a million attributes would
// take hours to read.
#pragma once

#include <cstddef>
#include <string>

namespace neet {

// When some start tag of text carries more than limit attributes, out becomes the text with the
// attributes past the first limit of every such tag left out, and true is returned; otherwise
// false and out is untouched. The text is walked as TinyXML reads it, so text the parser accepts
// is still accepted after the cut: comments, CDATA, declarations, unknown and end tags pass as
// they are, a tag the parser would stop in ends the scan, and nothing past a NUL is looked at.
// Linear in the size of the text.
bool LimitXmlAttributes(const char* text, size_t size, size_t limit, std::string& out);

}  // namespace neet
