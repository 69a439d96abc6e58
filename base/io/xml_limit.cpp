// The attribute count of every start tag in one forward scan; text is copied only once a tag
// over the limit shows up.
#include "base/io/xml_limit.h"

#include <cstring>

namespace neet {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Position just past the first occurrence of end at or after i; size when there is none.
size_t SkipPast(const char* text, size_t size, size_t i, const char* end) {
    const size_t n = std::strlen(end);
    for (; i + n <= size; ++i)
        if (std::memcmp(text + i, end, n) == 0) return i + n;
    return size;
}

bool StartsWith(const char* text, size_t size, size_t i, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return i + n <= size && std::memcmp(text + i, prefix, n) == 0;
}

}  // namespace

bool LimitXmlAttributes(const char* text, size_t size, size_t limit, std::string& out) {
    if (!text) return false;
    std::string result;
    size_t copied = 0;  // text before this is in result
    bool cut = false;
    size_t i = 0;
    while (i < size) {
        const void* open = std::memchr(text + i, '<', size - i);
        if (!open) break;
        i = size_t(static_cast<const char*>(open) - text);
        if (StartsWith(text, size, i, "<!--")) {
            i = SkipPast(text, size, i + 4, "-->");
            continue;
        }
        if (StartsWith(text, size, i, "<![CDATA[")) {
            i = SkipPast(text, size, i + 9, "]]>");
            continue;
        }
        if (StartsWith(text, size, i, "<?")) {
            i = SkipPast(text, size, i + 2, "?>");
            continue;
        }
        if (StartsWith(text, size, i, "<!") || StartsWith(text, size, i, "</")) {
            i = SkipPast(text, size, i + 2, ">");
            continue;
        }
        // A start tag: its name, then name=value pairs up to "/>" or ">".
        ++i;
        while (i < size && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
        size_t count = 0;
        size_t dropFrom = 0;
        bool followed = true;
        while (true) {
            const size_t before = i;
            while (i < size && IsSpace(text[i])) ++i;
            if (i >= size || text[i] == '/' || text[i] == '>') break;
            while (i < size && text[i] != '=' && !IsSpace(text[i]) && text[i] != '>' &&
                   text[i] != '/')
                ++i;
            while (i < size && IsSpace(text[i])) ++i;
            if (i >= size || text[i] != '=') {
                followed = false;
                break;
            }
            ++i;
            while (i < size && IsSpace(text[i])) ++i;
            if (i >= size) {
                followed = false;
                break;
            }
            if (text[i] == '"' || text[i] == '\'') {
                const void* close = std::memchr(text + i + 1, text[i], size - i - 1);
                if (!close) {
                    followed = false;
                    break;
                }
                i = size_t(static_cast<const char*>(close) - text) + 1;
            } else {
                while (i < size && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
            }
            if (++count == limit + 1) dropFrom = before;
        }
        if (!followed) break;
        if (count > limit) {
            result.append(text + copied, dropFrom - copied);
            copied = i;
            cut = true;
        }
    }
    if (!cut) return false;
    result.append(text + copied, size - copied);
    out.swap(result);
    return true;
}

}  // namespace neet
