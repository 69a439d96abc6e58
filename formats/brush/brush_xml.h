// One brush as the attributes and children of an XML element, shared by the brush list files,
// brush files and pen layers: the brush-level keys, and for the unified kind its property block
// ("uUnified") and one "uStroke" element per enabled parameter set with their controls and tips.
#pragma once

#include <cstddef>
#include <string>

#include "brush/model/brush_info.h"

class TiXmlElement;

namespace neet {

// Tips a parameter set may take from a file (the slots of a tip cache), and points of one
// control curve; further ones are ignored, so a file never asks for memory it does not hold.
constexpr int kMaxBrushXmlTips = 64;
constexpr int kMaxBrushCurvePoints = 256;

// Kind names: 4, 16, 20 and unknown kinds write "pen"; an unknown text reads as the pen (0).
std::string BrushKindName(int32_t kind);
int32_t BrushKindFromName(const std::string& text);

// The file-name part of a name read from outside (after the last "/" or "\"); empty for a name
// that is empty, "." or "..". Tip, texture and script names go through it, so nothing a file
// names lies outside the brush folders.
std::wstring BrushFileNamePart(const std::wstring& name);

// A number key: empty text gives def; other text must be a finite number filling the text
// (false, value unchanged, when it is not).
bool ToDouble(const std::string& text, double def, double& value);

// Adds the brush's attributes (and a unified brush's children) to element. withGroup allows
// "group", withName "name".
void WriteBrushProperties(TiXmlElement* element, const CBrushInfo& brush, bool withGroup,
                          bool withName);

// Fills a freshly constructed brush from element. formatVersion 0 upgrades the option layout of
// the bitmap and scatter kinds. False when a number does not parse: the brush then holds what
// was read up to that key, never a non-finite value.
bool ReadBrushProperties(const TiXmlElement* element, CBrushInfo& brush, bool withGroup,
                         int formatVersion);

// One parameter set as a "uStroke" element, and back (false on a malformed number).
void WriteBrushParamXml(const CBrushParam& set, TiXmlElement* element);
bool ReadBrushParamXml(CBrushParam& set, const TiXmlElement* element);

// One "uInput" child per enabled input; false when none was added (the caller then drops the
// element). The reader only switches inputs on; false on a malformed number.
bool WriteBrushControlXml(const CBrushControl& control, TiXmlElement* element);
bool ReadBrushControlXml(CBrushControl& control, const TiXmlElement* element);

}  // namespace neet
