// The attribute count of every start tag in one forward scan; text is copied only once a tag
// over the limit shows up. The scan walks the text exactly as TinyXML reads it (UTF-8 lead bytes
// that swallow the bytes after them, its white-space set, unknown tags that end at the first
// ">"), so a cut lands where the parser sees attributes and never inside a value or text.
#include "base/io/xml_limit.h"

#include <cctype>
#include <cstring>

namespace neet {

namespace {

// How many bytes the parser steps over at a byte of text or of a quoted value.
size_t CharLength(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

bool IsNameStart(unsigned char c) {
    return c >= 127 || std::isalpha(c) || c == '_';
}

bool IsNameChar(unsigned char c) {
    return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

bool StartsWith(const char* text, size_t size, size_t i, const char* prefix, bool anyCase) {
    const size_t n = std::strlen(prefix);
    if (i + n > size) return false;
    for (size_t k = 0; k < n; ++k) {
        const unsigned char a = static_cast<unsigned char>(text[i + k]);
        const unsigned char b = static_cast<unsigned char>(prefix[k]);
        if (anyCase ? std::tolower(a) != std::tolower(b) : a != b) return false;
    }
    return true;
}

// Position just past the first occurrence of end at or after i, stepping byte by byte; size
// when there is none.
size_t SkipPast(const char* text, size_t size, size_t i, const char* end) {
    const size_t n = std::strlen(end);
    for (; i + n <= size; ++i)
        if (std::memcmp(text + i, end, n) == 0) return i + n;
    return size;
}

// White space as the parser skips it between tokens, byte order marks included.
size_t SkipSpace(const char* text, size_t size, size_t i) {
    while (i < size) {
        if (static_cast<unsigned char>(text[i]) == 0xEF && i + 2 < size &&
            ((static_cast<unsigned char>(text[i + 1]) == 0xBB &&
              static_cast<unsigned char>(text[i + 2]) == 0xBF) ||
             (static_cast<unsigned char>(text[i + 1]) == 0xBF &&
              (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
               static_cast<unsigned char>(text[i + 2]) == 0xBF)))) {
            i += 3;
            continue;
        }
        if (!IsSpace(text[i])) break;
        ++i;
    }
    return i;
}

size_t SkipName(const char* text, size_t size, size_t i) {
    while (i < size && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// One attribute "name = value" from i (white space before it already skipped): the position
// after its value, or size when the parser would stop in it.
size_t SkipAttribute(const char* text, size_t size, size_t i) {
    if (i >= size || !IsNameStart(static_cast<unsigned char>(text[i]))) return size;
    i = SkipSpace(text, size, SkipName(text, size, i));
    if (i >= size || text[i] != '=') return size;
    i = SkipSpace(text, size, i + 1);
    if (i >= size) return size;
    const char quote = text[i];
    if (quote == '"' || quote == '\'') {
        // Quoted values are read a character at a time: a lead byte takes the bytes after it.
        for (++i; i < size; i += CharLength(static_cast<unsigned char>(text[i])))
            if (text[i] == quote) return i + 1;
        return size;
    }
    for (; i < size && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>'; ++i)
        if (text[i] == '"' || text[i] == '\'') return size;
    return i;
}

// A declaration from just past "<?xml": the position after its ">", or size.
size_t SkipDeclaration(const char* text, size_t size, size_t i) {
    while (i < size) {
        if (text[i] == '>') return i + 1;
        i = SkipSpace(text, size, i);
        if (StartsWith(text, size, i, "version", true) ||
            StartsWith(text, size, i, "encoding", true) ||
            StartsWith(text, size, i, "standalone", true)) {
            i = SkipAttribute(text, size, i);
        } else {
            while (i < size && text[i] != '>' && !IsSpace(text[i])) ++i;
        }
    }
    return size;
}

}  // namespace

bool LimitXmlAttributes(const char* text, size_t size, size_t limit, std::string& out) {
    if (!text) return false;
    const size_t whole = size;
    // The parser ends at the first NUL.
    if (const void* nul = std::memchr(text, '\0', size))
        size = size_t(static_cast<const char*>(nul) - text);
    std::string result;
    size_t copied = 0;  // text before this is in result
    bool cut = false;
    size_t i = 0;
    while (i < size) {
        if (text[i] != '<') {
            // Text between tags, read as characters like quoted values.
            i += CharLength(static_cast<unsigned char>(text[i]));
            continue;
        }
        if (StartsWith(text, size, i, "<?xml", true)) {
            i = SkipDeclaration(text, size, i + 5);
            continue;
        }
        if (StartsWith(text, size, i, "<!--", false)) {
            i = SkipPast(text, size, i + 4, "-->");
            continue;
        }
        if (StartsWith(text, size, i, "<![CDATA[", false)) {
            i = SkipPast(text, size, i + 9, "]]>");
            continue;
        }
        if (i + 1 >= size || !IsNameStart(static_cast<unsigned char>(text[i + 1]))) {
            // End tags, declarations and anything the parser keeps as unknown end at ">".
            i = SkipPast(text, size, i + 1, ">");
            continue;
        }
        // A start tag: its name, then attributes up to "/>" or ">".
        i = SkipName(text, size, SkipSpace(text, size, i + 1));
        size_t count = 0;
        size_t dropFrom = 0;
        for (;;) {
            const size_t before = i;
            i = SkipSpace(text, size, i);
            if (i >= size || text[i] == '/' || text[i] == '>') break;
            i = SkipAttribute(text, size, i);
            if (++count == limit + 1) dropFrom = before;
        }
        // The parser stops inside an unfinished tag: what follows cannot matter to it.
        if (i >= size) break;
        if (count > limit) {
            result.append(text + copied, dropFrom - copied);
            copied = i;
            cut = true;
        }
    }
    if (!cut) return false;
    result.append(text + copied, whole - copied);
    out.swap(result);
    return true;
}

}  // namespace neet
