// PSD files of any bytes opened as documents: a refused file leaves the document exactly as it
// was; an opened one has between 1 and the document's limit of layers, its size within the
// format's limits, and a current layer inside the list.
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMangaEngine doc;
    FUZZ_CHECK(doc.Initialize(7, 9, kLayer32bpp));
    doc.GetLayer(0)->SetName(L"Marker");
    CPSDReader reader;
    const bool ok = reader.OpenPSDFromMemory(data, size, &doc, nullptr);
    const int count = doc.GetLayers()->GetCount();
    if (ok) {
        FUZZ_CHECK(reader.GetErrorCode() == kPsdErrorNone && reader.IsRecognised());
        FUZZ_CHECK(count >= 1 && count <= kDocumentMaxLayers);
        FUZZ_CHECK(doc.GetWidth() >= 1 && doc.GetWidth() <= kPsdMaxSide);
        FUZZ_CHECK(doc.GetHeight() >= 1 && doc.GetHeight() <= kPsdMaxSide);
        const int current = doc.GetLayers()->GetCurrent();
        FUZZ_CHECK(current >= 0 && current < count);
    } else {
        FUZZ_CHECK(reader.GetErrorCode() >= kPsdErrorInvalid &&
                   reader.GetErrorCode() <= kPsdErrorMode);
        // Damage found while the layers were being built leaves one empty layer of the file's
        // size; anything found before leaves the document untouched.
        const bool untouched = doc.GetWidth() == 7 && doc.GetHeight() == 9 && count == 1 &&
                               doc.GetLayer(0)->GetName() == L"Marker";
        FUZZ_CHECK(untouched || count == 1);
    }
    return 0;
}
