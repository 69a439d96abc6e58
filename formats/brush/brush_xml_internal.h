// Attribute readers of the brush element's keys in their stored text forms: a malformed number
// is a failure that ends the reading, a missing key gives the default.
#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

namespace neet {

// While one lives on this thread, BrushAttr indexes the attributes of the elements it is asked
// about; the elements must outlive the scope. Scopes nest; the outermost one drops the indices.
class CBrushAttrScope {
public:
    CBrushAttrScope();
    ~CBrushAttrScope();
    CBrushAttrScope(const CBrushAttrScope&) = delete;
    CBrushAttrScope& operator=(const CBrushAttrScope&) = delete;
};

// The attribute's text; empty when missing.
std::string BrushAttr(const TiXmlElement* e, const char* key);
// Exactly "true" or "false"; any other text gives def.
bool BrushAttrBool(const TiXmlElement* e, const char* key, bool def);
// Empty gives def; false, value unchanged, for text that is not a finite number or an int.
bool BrushAttrDouble(const TiXmlElement* e, const char* key, double def, double& value);
bool BrushAttrInt(const TiXmlElement* e, const char* key, int def, int32_t& value);

}  // namespace neet
