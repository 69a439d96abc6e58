// Attribute readers of the brush element's keys in their stored text forms: a malformed number
// is a failure that ends the reading, a missing key gives the default.
#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

namespace neet {

// The attribute's text; empty when missing.
std::string BrushAttr(const TiXmlElement* e, const char* key);
// Exactly "true" or "false"; any other text gives def.
bool BrushAttrBool(const TiXmlElement* e, const char* key, bool def);
// Empty gives def; false, value unchanged, for text that is not a finite number or an int.
bool BrushAttrDouble(const TiXmlElement* e, const char* key, double def, double& value);
bool BrushAttrInt(const TiXmlElement* e, const char* key, int def, int32_t& value);

}  // namespace neet
