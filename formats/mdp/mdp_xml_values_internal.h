// The value forms of the MDP XML part (integers, 64-bit times, reals, booleans, hexadecimal
// colours), read strictly: a reader tells a missing or empty attribute, which takes its default,
// from text that is not a number, which the caller treats as a failed conversion.
#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

namespace neet {

bool MdpHasAttr(const TiXmlElement* element, const char* name);

// Empty or absent: value = def and true. A whole decimal integer in range: true. Anything else:
// false, value = def.
bool MdpReadInt(const TiXmlElement* element, const char* name, int def, int& value);
bool MdpReadInt64(const TiXmlElement* element, const char* name, int64_t def, int64_t& value);
// The same for a finite real number ("nan" and "inf" are not numbers).
bool MdpReadReal(const TiXmlElement* element, const char* name, double def, double& value);
// "true", "false", or def for any other text.
bool MdpReadBool(const TiXmlElement* element, const char* name, bool def);
// Hexadecimal digits of either case; empty gives 0, a character that is no digit counts as 1.
uint32_t MdpReadHex(const TiXmlElement* element, const char* name);

void MdpWriteInt64(TiXmlElement* element, const char* name, int64_t value);
// The shortest text that reads back as the same double, so values survive any number of saves.
std::string MdpExactReal(double value);
// Upper-case, zero-padded to digits.
void MdpWriteHex(TiXmlElement* element, const char* name, uint32_t value, int digits);

// A finite real cut to an int, clamped to the int range; and to 0..255.
int MdpRealToInt(double value);
uint8_t MdpRealToByte(double value);

// Reads of one element that remember whether a value was text that is no number (and so took
// its default): such an element is kept, but the document reports the damage.
struct TMdpCheckedRead {
    const TiXmlElement* e = nullptr;
    bool damaged = false;

    double Real(const char* name, double def) {
        double v = def;
        if (!MdpReadReal(e, name, def, v)) damaged = true;
        return v;
    }
    int Int(const char* name, int def) {
        int v = def;
        if (!MdpReadInt(e, name, def, v)) damaged = true;
        return v;
    }
};

}  // namespace neet
