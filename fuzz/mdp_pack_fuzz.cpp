// The chunk container read from a file of the input's bytes: the walk over the headers, reading
// and finding chunks by name and copying one into a new container. A chunk read whole holds
// exactly its raw size, a found chunk lies inside the data, and a copy reads back the same.
#include <string>
#include <vector>

#include "formats/mdp/mdp_pack.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    // The first byte places the chunk sequence (as the XML part before it would).
    const int start = in.Range(0, 3) * 4;
    const size_t skipped = size - in.Remaining();
    const std::wstring path = fuzz_files::Path("pack.bin");
    if (!fuzz_files::Write(path, data + skipped, size - skipped)) return 0;

    CPackReader reader;
    if (!reader.Open(path)) return 0;
    FUZZ_CHECK(reader.GetFileSize() == int64_t(size - skipped));
    reader.SetDataStart(start);

    std::vector<std::string> names;
    const bool whole = reader.WalkChunks([&](const TPackHeader& header, int64_t offset) {
        FUZZ_CHECK(offset >= start);
        FUZZ_CHECK(offset + kPackHeaderSize + int64_t(header.storedSize) <= reader.GetFileSize());
        names.push_back(PackHeaderName(header));
        return names.size() < 16;
    });
    (void)whole;
    names.push_back("missing");

    for (const std::string& name : names) {
        FUZZ_CHECK(name.size() <= size_t(kPackNameSize));
        TPackHeader header;
        CPackBody body;
        if (reader.ReadChunk(name, header, body)) {
            FUZZ_CHECK(PackHeaderName(header) == name);
            FUZZ_CHECK(body.size == header.rawSize);
            FUZZ_CHECK((body.data != nullptr) == (header.rawSize != 0));
        }
        TPackHeader found;
        if (reader.FindChunk(name, found)) {
            FUZZ_CHECK(PackHeaderName(found) == name);
            FUZZ_CHECK(reader.GetFile().GetPosition() + int64_t(found.storedSize) <=
                       reader.GetFileSize());
        }
    }

    // The first chunk copied under a new name reads back as it was.
    const std::wstring copyPath = fuzz_files::Path("copy.bin");
    CPackWriter writer;
    if (!writer.Open(copyPath)) return 0;
    const bool copied = reader.CopyChunkTo(names.front(), "copied", writer);
    FUZZ_CHECK(writer.Close() || !copied);
    if (!copied) return 0;
    TPackHeader original, again;
    CPackBody originalBody, copyBody;
    const bool readOriginal = reader.ReadChunk(names.front(), original, originalBody);
    CPackReader copy;
    FUZZ_CHECK(copy.Open(copyPath));
    const bool readCopy = copy.ReadChunk("copied", again, copyBody);
    FUZZ_CHECK(readOriginal == readCopy);
    if (readCopy) {
        FUZZ_CHECK(originalBody.size == copyBody.size);
        FUZZ_CHECK(originalBody.size == 0 ||
                   std::memcmp(originalBody.data, copyBody.data, originalBody.size) == 0);
    }
    return 0;
}
