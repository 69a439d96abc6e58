// Text, number and colour conversions shared by the XML readers and writers and the interface:
// booleans, decimal and hexadecimal numbers, "#RRGGBB" colours, UTF-8 and wide text, splitting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace neet {

// Narrow texts hold UTF-8; wide texts hold the platform's wide characters (decoded code points).
std::wstring Utf8ToWString(const std::string& text);
std::string WStringToUtf8(const std::wstring& text);

std::string BoolToString(bool b);
// Exactly "true" or "false" (case-sensitive); anything else gives def.
bool StringToBool(const std::string& text, bool def);
bool ParseBool(const std::string& text);

std::string IntToString(int v);
std::wstring ToWString(int v);

// Default stream output: six significant digits, general notation (0.5, 1234.57, 1e+06).
std::string DoubleToString(double x);
// At most `decimals` decimals (306 at most) and no needless trailing zeros; a fraction below
// 0.1^(decimals+1) prints the integer part alone.
std::string FormatDouble(double x, int decimals);
std::wstring FormatDoubleW(double x, int decimals);

// The whole text as a decimal int (optional sign, no blanks, within range) or as a double.
// On failure (also for empty text, and for "nan" and "inf") they return false and leave *out
// unchanged.
bool TryParseInt(const std::string& text, int* out);
bool TryParseDouble(const std::string& text, double* out);

// True when every character is a hexadecimal digit (also for the empty text).
bool IsHexString(const std::string& text);
// Most significant digit first, kept in the low 32 bits; a non-digit character counts as 1.
uint32_t ParseHex(const std::string& text);
// Upper-case, zero-padded to `digits` (at most 32) and never cut.
std::string IntToHex(uint32_t v, int digits);
// Two lower-case digits of the low byte.
std::string ByteToHex(uint32_t v);

// 0xAARRGGBB <-> "#RRGGBB". ParseColor takes "#RRGGBB" (the first of seven characters is dropped
// unchecked) or "RRGGBB"; anything else gives opaque black. Results are always opaque.
std::string ColorToString(uint32_t colour);
uint32_t ParseColor(const std::string& text);
// The same texts, refused rather than read as black: false, *out unchanged, unless the text has
// 6 characters (code points, not bytes), or 7 whose first (any character) is dropped, and the 6
// are hexadecimal digits in either case.
bool TryParseColor(const std::wstring& text, uint32_t* out);
bool TryParseColor(const std::string& text, uint32_t* out);

// Pieces between delimiters; empty pieces are kept except after a final delimiter.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

// Interface-language code of index 0..12 ("en", "ja", ...); empty for any other index.
std::string LanguageCode(int index);

}  // namespace neet
