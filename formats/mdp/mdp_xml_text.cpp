// Writing and reading text attributes and lines.
#include "formats/mdp/mdp_xml_text.h"

#include <tinyxml.h>

#include <algorithm>

#include "base/io/xml_attr.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "formats/mdp/mdp_xml_values_internal.h"

namespace neet {

namespace {

// Alignments other than centre and end are written as "top", so the reader always gets a word it
// knows.
const char* AlignName(int32_t align) {
    if (align == kTextAlignCenter) return "center";
    if (align == kTextAlignEnd) return "bottom";
    return "top";
}

// An edge of width 0 or less writes neither attribute, so its colour is not stored, and the reader
// leaves both fields as they were. The alpha byte is dropped: 0xff102030 becomes "102030", and
// ReadTextXml puts the opaque alpha back.
void WriteEdge(TiXmlElement* e, const char* widthName, const char* colourName, int32_t width,
               uint32_t colour) {
    if (width <= 0) return;
    SetAttributeInt(e, widthName, width);
    MdpWriteHex(e, colourName, colour & 0x00ffffffu, 6);
}

// The numbers' step: false at the first value that is not a number.
bool ReadNumbers(const TiXmlElement* e, CTextData& text) {
    // Values pass through v because MdpReadReal sets its target to the default even when it fails.
    // Returning before the assignment keeps the field's earlier value.
    double v = 0.0;
    if (!MdpReadReal(e, "cs", 0.0, v)) return false;
    text.cs = v;
    if (!MdpReadReal(e, "cm", 0.0, v)) return false;
    text.cm = v;
    if (!MdpReadReal(e, "lm", 0.0, v)) return false;
    text.lm = v;
    // Unlike the three spacings, which become 0 when missing, the rotation is touched only when
    // present. An empty attribute takes the current value as its default and so changes nothing.
    if (MdpHasAttr(e, "rotRad")) {
        if (!MdpReadReal(e, "rotRad", text.rotRad, v)) return false;
        text.rotRad = v;
    }
    // Widths beyond the dialog's range would only make the edge drawing endless.
    int width = 0;
    if (MdpHasAttr(e, "edgePixel")) {
        if (!MdpReadInt(e, "edgePixel", 0, width)) return false;
        text.edgePixel = std::clamp(width, 0, kMaxTextEdge);
    }
    if (MdpHasAttr(e, "edgePixel2")) {
        if (!MdpReadInt(e, "edgePixel2", 0, width)) return false;
        text.edgePixel2 = std::clamp(width, 0, kMaxTextEdge);
    }
    return true;
}

}  // namespace

// ReadTextXml is the counterpart, so a name or word changed here must change there as well. Reals
// go through MdpExactReal so that repeated saves do not drift.
void WriteTextXml(TiXmlElement* e, const CTextData& text) {
    SetAttributeString(e, "type", "text");
    SetAttributeWString(e, "font", text.font);
    SetAttributeString(e, "unit", text.unit == kTextUnitPixel ? "pixel" : "pt");
    SetAttributeString(e, "cs", MdpExactReal(text.cs));
    SetAttributeString(e, "lm", MdpExactReal(text.lm));
    SetAttributeString(e, "cm", MdpExactReal(text.cm));
    SetAttributeBool(e, "column", text.column);
    SetAttributeBool(e, "bold", text.bold);
    SetAttributeBool(e, "italic", text.italic);
    SetAttributeBool(e, "strike", text.strike);
    SetAttributeBool(e, "under", text.under);
    SetAttributeString(e, "align", AlignName(text.align));
    SetAttributeString(e, "rotRad", MdpExactReal(text.rotRad));
    WriteEdge(e, "edgePixel", "edgeColor", text.edgePixel, text.edgeColor);
    WriteEdge(e, "edgePixel2", "edgeColor2", text.edgePixel2, text.edgeColor2);
    for (const std::wstring& line : text.lines) {
        auto* child = new TiXmlElement("Line");
        SetAttributeWString(child, "text", line);
        // The element takes ownership of the child and frees it with itself.
        e->LinkEndChild(child);
    }
}

bool ReadTextXml(const TiXmlElement* e, CTextData& text, const CFontList* fonts) {
    const std::wstring face = GetAttributeWString(e, "font");
    text.SetFont(face, fonts ? fonts->GetCharSet(face) : LookupFontCharSet(face));
    text.column = MdpReadBool(e, "column", false);
    text.bold = MdpReadBool(e, "bold", false);
    text.italic = MdpReadBool(e, "italic", false);
    text.strike = MdpReadBool(e, "strike", false);
    text.under = MdpReadBool(e, "under", false);
    const std::string unit = GetAttributeString(e, "unit");
    // An unknown or missing unit leaves the one text already has; the alignment below works the
    // same way.
    if (unit == "pt") text.unit = kTextUnitPoint;
    if (unit == "pixel") text.unit = kTextUnitPixel;
    const std::string align = GetAttributeString(e, "align");
    if (align == "top") text.align = kTextAlignStart;
    if (align == "center") text.align = kTextAlignCenter;
    // The writer makes only "bottom"; "right" is accepted as the same end alignment.
    if (align == "bottom" || align == "right") text.align = kTextAlignEnd;
    // The stored colour has no alpha, so it is made opaque here: "FF8000" gives 0xffff8000.
    if (MdpHasAttr(e, "edgeColor")) text.edgeColor = MdpReadHex(e, "edgeColor") | 0xff000000u;
    if (MdpHasAttr(e, "edgeColor2")) text.edgeColor2 = MdpReadHex(e, "edgeColor2") | 0xff000000u;
    // The result is held back rather than returned, because the lines must still be read after a
    // bad number.
    const bool numbers = ReadNumbers(e, text);
    for (const TiXmlElement* line = e->FirstChildElement("Line"); line;
         line = line->NextSiblingElement("Line"))
        text.AddLine(GetAttributeWString(line, "text"));
    return numbers;
}

}  // namespace neet
