// The program's own table of codecs, and reading and writing whole picture files through it.
#pragma once

#include <string>

#include "formats/registry/codec_registry.h"

namespace neet {

// Every built-in codec, made on first use (thread-safe).
const CCodecRegistry& BuiltinCodecs();

// Files larger than this are refused before they are read (no picture of ours is bigger).
constexpr int64_t kMaxPictureFileBytes = int64_t(2) << 30;

// Reads the whole file and hands it to the codec its first bytes name. kUnsupported for bytes no
// codec claims and for formats that open as documents (MDP, PSD: *codec is still set);
// kCorrupt for a missing, empty or unreadable file; kTooLarge past kMaxPictureFileBytes. codec
// may be null.
ECodecStatus ReadPictureFile(const std::wstring& path, TDecodedPicture* out, const TCodec** codec);
// The same through another table of codecs.
ECodecStatus ReadPictureFile(const CCodecRegistry& codecs, const std::wstring& path,
                             TDecodedPicture* out, const TCodec** codec);

// Encodes the image with the codec, then replaces path in one step (temporary beside it, synced,
// renamed): any failure leaves the previous file byte for byte.
ECodecStatus WritePictureFile(const std::wstring& path, const TCodec& codec, const CImage32& image,
                              const TEncodeOptions& options);

}  // namespace neet
