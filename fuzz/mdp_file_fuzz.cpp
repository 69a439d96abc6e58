// A whole MDP file of the input's bytes: the header checks, the verification that follows every
// save, and opening it as a document. A file that opens has a size the format allows, and one
// that passes the verification is a valid file.
#include <string>

#include "engine/document/document.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_xml.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring path = fuzz_files::Path("file.mdp");
    if (!fuzz_files::Write(path, data, size)) return 0;

    TMDPHeader header;
    const bool headed = ReadMDPHeader(path, header);
    const bool valid = IsValidMDP(path);
    FUZZ_CHECK(!valid || headed);
    FUZZ_CHECK(!valid || uint64_t(kMDPHeaderSize) + header.xmlSize + header.binarySize == size);
    const bool verified = VerifyMDP(path);
    FUZZ_CHECK(!verified || valid);

    CMangaEngine document;
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    if (LoadMDP(document, path, options, nullptr)) {
        FUZZ_CHECK(headed);
        FUZZ_CHECK(document.GetWidth() >= kMdpMinSide && document.GetWidth() <= kMdpMaxSide);
        FUZZ_CHECK(document.GetHeight() >= kMdpMinSide && document.GetHeight() <= kMdpMaxSide);
    }
    return 0;
}
