// The XML element of a colour gradient, as gradient files, the gradient list and brush XML embed
// it: "Prop" and "PropSrc" (name and settings, current and saved), "Controls" and "ControlsSrc"
// (the stops, current and saved) and the "importFileName" attribute.
#pragma once

class TiXmlElement;

namespace neet {

class CGradient;

// Writes the four children and, when there is one, the import file name into element.
void WriteGradientXml(const CGradient& gradient, TiXmlElement* element);

// Reads the children present (an absent child leaves its part as it was) and the import file
// name (absent clears it). False, the gradient unchanged, when a number present is not a finite
// number: "hue", "repeat", "pos", "alpha" or a colour channel.
bool ReadGradientXml(CGradient& gradient, const TiXmlElement* element);

}  // namespace neet
