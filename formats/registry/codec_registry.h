// The one table of picture formats: open, save, export and drop ask it which codec reads a file
// (by its first bytes, never by its name) and which one writes a chosen format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace neet {

class CImage32;
class CMangaICCProfiles;
struct TDocumentFormat;

enum class ECodecStatus {
    kOk,
    kUnsupported,  // a kind of file, or a variant of one, that the codec does not read or write
    kCorrupt,      // damaged or truncated bytes
    kTooLarge,     // sizes the bytes present cannot fill, or past what the program takes
    kOutOfMemory,
    kWriteFailed,
};

// One picture of a file: 0xAARRGGBB straight alpha, shown for delayNumerator / delayDenominator
// seconds in an animation.
struct TDecodedFrame {
    std::unique_ptr<CImage32> image;
    int delayNumerator = 1;
    int delayDenominator = 1;
};

// What a reader hands back: the frames in file order (one for a still picture) and what the file
// says about them.
struct TDecodedPicture {
    TDecodedPicture();
    ~TDecodedPicture();
    TDecodedPicture(TDecodedPicture&&) noexcept;
    TDecodedPicture& operator=(TDecodedPicture&&) noexcept;

    std::vector<TDecodedFrame> frames;
    bool animated = false;
    bool framesLeftOut = false;       // more frames followed than a reader keeps
    int dpi = 0;                      // 0 when the file does not say
    std::vector<uint8_t> iccProfile;  // the embedded colour profile, empty without one
};

// What a writer is asked for beyond the pixels.
struct TEncodeOptions {
    int dpi = 0;               // written when above 0
    bool keepAlpha = true;     // false: an opaque file (24-bit PNG and BMP); alpha is dropped
    int quality = -1;          // JPEG 1 to 100; -1 is the writer's default
    bool transparent = false;  // GIF: pixels with alpha below 128 become the transparent index
};

using SniffFunction = bool (*)(const uint8_t* head, size_t size);
// Reads the whole file held in memory. A reader never allocates more than the bytes present can
// fill (see PictureFitsBytes) and leaves out empty on failure.
using ReadFunction = ECodecStatus (*)(const uint8_t* data, size_t size, TDecodedPicture* out);
// Appends the whole file to out; out is left as it was on failure.
using WriteFunction = ECodecStatus (*)(const CImage32& image, const TEncodeOptions& options,
                                       std::vector<uint8_t>* out);

// Loads the colour profile a still picture carries from its file into the document's profiles.
using ProfileLoadFunction = bool (*)(CMangaICCProfiles& profiles, const std::wstring& path);

// What a save of a flat picture asks the user before it writes.
enum class ESaveQuestion {
    kNone,
    kTransparency,  // keep the alpha or lay the picture on white
    kQuality,       // the lossy encoder's quality, remembered for the next save
};

struct TCodec {
    std::string name;                   // "PNG", "JPEG", "MDP"...
    std::vector<std::string> suffixes;  // lower case, no dot; the first is given to a bare name
    SniffFunction sniff = nullptr;
    ReadFunction read = nullptr;    // null: written only
    WriteFunction write = nullptr;  // null: read only
    // Opened as a document, layers and all (MDP, PSD): read, write and sniff above serve only
    // flat pictures of it.
    bool opensAsDocument = false;
    // The document reader and writer of a format that opens as a document; null for one without
    // a reader here, which fails to open like unknown bytes.
    const TDocumentFormat* document = nullptr;
    // Written by the export alone: a save in it asks for another name (GIF).
    bool exportOnly = false;
    ESaveQuestion saveQuestion = ESaveQuestion::kNone;
    // Null: the file's colour profile is not kept.
    ProfileLoadFunction loadProfile = nullptr;
};

// A codec entry from its parts; read or write may be null.
TCodec MakeCodec(const char* name, std::vector<std::string> suffixes, SniffFunction sniff,
                 ReadFunction read, WriteFunction write);

// True when the first bytes of a file are the signature magic[0, n).
bool HeadStartsWith(const uint8_t* head, size_t size, const void* magic, size_t n);

class CCodecRegistry {
public:
    // A codec with the name of one already held replaces it in its place.
    void Add(TCodec codec);
    // The first codec, in the order added, whose signature the bytes carry; null for none.
    const TCodec* Sniff(const uint8_t* head, size_t size) const;
    // Case-insensitive; null for none.
    const TCodec* ByName(const std::string& name) const;
    const TCodec* BySuffix(const std::string& suffix) const;
    const std::vector<TCodec>& Codecs() const { return m_codecs; }

    // How many leading bytes Sniff needs at most.
    static constexpr size_t kSniffBytes = 64;

private:
    std::vector<TCodec> m_codecs;
};

// The bound every reader keeps to before it allocates: a deflate stream inflates to at most 1032
// times its size, so a picture whose stored samples (width x height x bitsPerPixel / 8 bytes)
// would need more than 1032 x the bytes present cannot be genuine. Also false for sizes of 0 or
// below and for sides past 2^20.
bool PictureFitsBytes(int64_t width, int64_t height, int bitsPerPixel, size_t bytesPresent);

}  // namespace neet
