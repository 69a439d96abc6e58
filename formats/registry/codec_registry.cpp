/*
 * Holds the codecs in a vector and answers lookups by walking it in order, the first match
 * winning. Names and suffixes are compared without regard to case. Results point into the vector,
 * so a later Add may invalidate them.
 */
#include "formats/registry/codec_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "image/plain/image.h"

namespace neet {

// Defined here, where CImage32 is complete: the header only declares it, and the frames'
// unique_ptr needs the full type to delete an image.
TDecodedPicture::TDecodedPicture() = default;
TDecodedPicture::~TDecodedPicture() = default;
TDecodedPicture::TDecodedPicture(TDecodedPicture&&) noexcept = default;
TDecodedPicture& TDecodedPicture::operator=(TDecodedPicture&&) noexcept = default;

namespace {

bool SameText(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal, given only the start of b, would otherwise
    // read past its end.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

TCodec MakeCodec(const char* name, std::vector<std::string> suffixes, SniffFunction sniff,
                 ReadFunction read, WriteFunction write) {
    TCodec codec;
    codec.name = name;
    codec.suffixes = std::move(suffixes);
    codec.sniff = sniff;
    codec.read = read;
    codec.write = write;
    return codec;
}

bool HeadStartsWith(const uint8_t* head, size_t size, const void* magic, size_t n) {
    // The length test keeps memcmp within a file shorter than the signature.
    return head && size >= n && std::memcmp(head, magic, n) == 0;
}

void CCodecRegistry::Add(TCodec codec) {
    for (TCodec& held : m_codecs) {
        if (SameText(held.name, codec.name)) {
            // Replacing in place keeps the codec's turn in Sniff.
            held = std::move(codec);
            return;
        }
    }
    m_codecs.push_back(std::move(codec));
}

const TCodec* CCodecRegistry::Sniff(const uint8_t* head, size_t size) const {
    if (!head || size == 0) return nullptr;
    for (const TCodec& codec : m_codecs) {
        if (codec.sniff && codec.sniff(head, size)) return &codec;
    }
    return nullptr;
}

const TCodec* CCodecRegistry::ByName(const std::string& name) const {
    for (const TCodec& codec : m_codecs) {
        if (SameText(codec.name, name)) return &codec;
    }
    return nullptr;
}

const TCodec* CCodecRegistry::BySuffix(const std::string& suffix) const {
    for (const TCodec& codec : m_codecs) {
        for (const std::string& s : codec.suffixes) {
            if (SameText(s, suffix)) return &codec;
        }
    }
    return nullptr;
}

// With 100 bytes present the budget is 1032 * 8 * 100 = 825600 bits, or 34400 pixels at 24 bits:
// 200 x 172 just passes, 200 x 173 is refused.
bool PictureFitsBytes(int64_t width, int64_t height, int bitsPerPixel, size_t bytesPresent) {
    constexpr int64_t kMaxSide = int64_t(1) << 20;
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return false;
    if (width > kMaxSide || height > kMaxSide) return false;
    // Both sides are at most 2^20 and bitsPerPixel is an int, so the products cannot overflow
    // once the pixel count is checked against the budget first.
    const int64_t budgetBits = 1032 * 8 * static_cast<int64_t>(bytesPresent);
    const int64_t pixels = width * height;
    return pixels <= budgetBits / bitsPerPixel;
}

}  // namespace neet
