// The text of text layers and text objects in the XML part: attributes on the element that holds
// it and one "Line" child per line.
#pragma once

class TiXmlElement;

namespace neet {

class CTextData;
class CFontList;

// The text attributes ("type" "text" first) and the "Line" children.
void WriteTextXml(TiXmlElement* element, const CTextData& text);

// Reads them into text. The face's character set comes from fonts (the process-wide tables when
// null); a face that is not installed keeps its name with 0. A number that cannot be read ends
// the numbers' step (cs, cm, lm, then rotRad and the edge widths when present) with what was read
// before it kept; the lines are read in any case. False when that step ended early.
bool ReadTextXml(const TiXmlElement* element, CTextData& text, const CFontList* fonts);

}  // namespace neet
