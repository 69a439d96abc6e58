// Random small documents through the PSD writer: up to eight layers of every pixel kind, folders
// nested by the bytes, masks, offsets off the canvas, modes, flags and names. The file must walk
// cleanly to its last byte: section lengths add up, every record's channels decode to exactly
// its rectangle, and the merged picture has every row of every channel.
#include <QCoreApplication>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/io/byte_buffer.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_writer.h"
#include "fuzz/fuzz_input.h"
#include "image/tiles/tile_image.h"

namespace psd_write_fuzz {

using neet::CMangaEngine;
using neet::CMangaLayer;
using neet::CPsdCursor;

// Sets up to six pixels through the image that matches the layer's kind. Coordinates are drawn
// from the layer's own size, not the canvas.
void PaintLayer(TFuzzInput& in, CMangaLayer& layer) {
    const int dots = in.Range(0, 6);
    for (int i = 0; i < dots; ++i) {
        const int x = in.Range(0, layer.GetLayerWidth() - 1);
        const int y = in.Range(0, layer.GetLayerHeight() - 1);
        switch (layer.GetKind()) {
            case neet::kLayer1bpp:
                layer.GetImage1().SetPixel(x, y, 1);
                break;
            case neet::kLayer8bpp:
                layer.GetImage8().SetPixel(x, y, in.Byte());
                break;
            case neet::kLayer64bpp:
                layer.GetImage64().SetPixel(x, y, in.U64());
                break;
            case neet::kLayer32bpp:
                layer.GetImage32().SetPixel(x, y, in.U32());
                break;
            // Other kinds are not painted here, though their coordinates have been read from the
            // input by then.
            default:
                break;
        }
    }
}

// The rows of one channel: its code, the row table and rows that decode to width bytes each.
void WalkChannel(CPsdCursor& in, int64_t width, int64_t height, uint32_t length) {
    // Taken before the compression code, because the length in the layer record counts the code
    // and the row table as well as the rows.
    const size_t start = in.Position();
    FUZZ_CHECK(in.U16() == neet::kPsdPackBits);
    std::vector<uint16_t> sizes(static_cast<size_t>(height));
    for (uint16_t& s : sizes) s = in.U16();
    // The extra byte keeps the buffer non-empty for a channel of zero width.
    std::vector<uint8_t> row(static_cast<size_t>(width) + 1);
    for (uint16_t s : sizes) {
        const uint8_t* packed = in.Take(s);
        FUZZ_CHECK(packed != nullptr);
        FUZZ_CHECK(neet::DecodePackBitsRow(packed, s, row.data(), size_t(width)));
    }
    // Two rows packed into 3 and 5 bytes need a length of 2 + 4 + 8 = 14.
    FUZZ_CHECK(in.Position() - start == length);
}

// Reads the file front to back with one cursor. Each stored length is turned into an end position,
// and the cursor must arrive exactly there. records is the number of layers expected, 0 for a file
// that should have no layer section.
void WalkFile(const uint8_t* data, size_t size, int records) {
    neet::TPsdHeader header;
    FUZZ_CHECK(neet::ParsePsdHeader(data, size, &header));
    CPsdCursor in(data, size);
    in.Skip(neet::kPsdHeaderSize);
    // The colour mode data is empty; the image resources after it are passed over by their own
    // length.
    FUZZ_CHECK(in.U32() == 0);
    in.Skip(in.U32());
    const uint32_t sectionLength = in.U32();
    const size_t sectionEnd = in.Position() + sectionLength;
    FUZZ_CHECK((sectionLength != 0) == (records > 0));
    if (sectionLength) {
        const uint32_t infoLength = in.U32();
        const size_t infoEnd = in.Position() + infoLength;
        const int count = in.I16();
        // The count may be larger than the number of layers, since in a PSD a folder also takes a
        // record that marks its other end. A negative count fails here.
        FUZZ_CHECK(count >= records);
        // What must be remembered from a record until its pixels come up: the channel data follows
        // only after all records, in the same order.
        struct TChannels {
            int64_t w, h, maskW, maskH;
            std::vector<std::pair<int, uint32_t>> list;
        };
        std::vector<TChannels> all;
        for (int r = 0; r < count; ++r) {
            TChannels c{};
            const int32_t top = in.I32(), left = in.I32(), bottom = in.I32(), right = in.I32();
            // An empty rectangle is allowed, for instance for a layer with nothing to store.
            FUZZ_CHECK(bottom >= top && right >= left);
            // Widened before subtracting, so far apart edges cannot overflow 32 bits.
            c.w = int64_t(right) - left;
            c.h = int64_t(bottom) - top;
            const int n = in.U16();
            // Four channels are the colours and transparency; the fifth is the layer mask.
            FUZZ_CHECK(n == 4 || n == 5);
            for (int i = 0; i < n; ++i) {
                const int id = in.I16();
                c.list.emplace_back(id, in.U32());
            }
            FUZZ_CHECK(in.PeekIs("8BIM"));
            // Signature, blend mode key, then opacity, clipping, flags and a filler byte: 4 + 4 +
            // 4. PeekIs has not moved the cursor.
            in.Skip(12);
            const uint32_t extra = in.U32();
            const size_t extraEnd = in.Position() + extra;
            const uint32_t mask = in.U32();
            FUZZ_CHECK(mask == 0 || mask == 20);
            // Mask data and a mask channel must come together, or maskW and maskH would be missing
            // for the channel walk.
            FUZZ_CHECK((mask == 20) == (n == 5));
            if (mask == 20) {
                const int32_t mt = in.I32(), ml = in.I32(), mb = in.I32(), mr = in.I32();
                FUZZ_CHECK(mb >= mt && mr >= ml);
                c.maskW = int64_t(mr) - ml;
                c.maskH = int64_t(mb) - mt;
                // The rectangle took 16 of the 20 bytes; the default colour, flags and padding are
                // the rest.
                in.Skip(4);
            }
            FUZZ_CHECK(in.U32() == 0);
            const size_t nameLength = in.U8();
            in.Skip(nameLength + neet::PsdNamePadding(nameLength));
            // Tagged blocks fill the remainder of the record. The test for a failed cursor ends
            // the loop when a read has run past the data.
            while (in.Position() < extraEnd && !in.Failed()) {
                FUZZ_CHECK(in.PeekIs("8BIM"));
                in.Skip(8);
                in.Skip(in.U32());
            }
            FUZZ_CHECK(in.Position() == extraEnd);
            all.push_back(c);
        }
        if ((in.Position() - (infoEnd - infoLength)) % 2) in.Skip(1);
        // Channel -2 is the mask and has its own rectangle; the others share that of the layer.
        for (const TChannels& c : all)
            for (const auto& channel : c.list)
                WalkChannel(in, channel.first == -2 ? c.maskW : c.w,
                            channel.first == -2 ? c.maskH : c.h, channel.second);
        FUZZ_CHECK(in.Position() == infoEnd);
        FUZZ_CHECK(in.U32() == 0);
        FUZZ_CHECK(in.Position() == sectionEnd);
    }
    FUZZ_CHECK(in.U16() == neet::kPsdPackBits);
    // One bit per pixel packs eight to a byte, rounded up: 10 columns take 2 bytes.
    const int64_t rowBytes = header.depth == 1 ? (int64_t(header.columns) + 7) / 8 : header.columns;
    // One table holds the row sizes of all channels before any row data: 3 channels of 40 rows
    // make 120 entries.
    const int64_t rows = int64_t(header.channels) * header.rows;
    std::vector<uint16_t> sizes(static_cast<size_t>(rows));
    for (uint16_t& s : sizes) s = in.U16();
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes) + 1);
    for (uint16_t s : sizes) {
        const uint8_t* packed = in.Take(s);
        FUZZ_CHECK(packed != nullptr);
        FUZZ_CHECK(neet::DecodePackBitsRow(packed, s, row.data(), size_t(rowBytes)));
    }
    // Nothing may follow the merged picture.
    FUZZ_CHECK(!in.Failed() && in.Remaining() == 0);
}

}  // namespace psd_write_fuzz

// Builds a document from the input, encodes it to memory and walks the result. Encoding has to
// succeed for every document that can be built here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace psd_write_fuzz;
    TFuzzInput in(data, size);
    // The order matters: the first four are the kinds a new document may start with, while added
    // layers draw from all eight.
    static const int32_t kKinds[] = {neet::kLayer1bpp,  neet::kLayer8bpp,   neet::kLayer32bpp,
                                     neet::kLayer64bpp, neet::kLayerFolder, neet::kLayerText,
                                     neet::kLayerPen,   neet::kLayer16bpp};
    auto doc = std::make_unique<CMangaEngine>();
    if (!doc->Initialize(in.Range(1, 40), in.Range(1, 40), kKinds[in.Range(0, 3)])) return 0;
    doc->checkerBG = in.Bool();
    doc->bgColor = in.U32();
    PaintLayer(in, *doc->GetLayer(0));
    const int extra = in.Range(0, 7);
    for (int i = 0; i < extra; ++i) {
        // Stays -1 unless the call that adds the layer sets it, and then the active layer is not
        // changed below.
        int index = -1;
        const bool relative = in.Bool();
        CMangaLayer* layer = nullptr;
        switch (kKinds[in.Range(0, 7)]) {
            case neet::kLayer1bpp:
                layer = doc->Add1bppLayer(&index, relative, false);
                break;
            case neet::kLayer8bpp:
                layer = doc->Add8bppLayer(0, &index, relative, false);
                break;
            case neet::kLayer64bpp:
                layer = doc->Add64bppLayer(&index, relative, false);
                break;
            case neet::kLayerFolder:
                layer = doc->AddFolder(&index, relative, false);
                break;
            case neet::kLayerText:
                layer = doc->AddTextLayer(&index, relative, false);
                break;
            case neet::kLayerPen:
                layer = doc->AddPenLayer(&index, relative, false);
                break;
            case neet::kLayer16bpp:
                layer = doc->Add16bppLayer(0, &index, relative, false);
                break;
            default:
                layer = doc->AddLayer(&index, relative, false);
                break;
        }
        // An add may give no layer; the remaining ones are still tried.
        if (!layer) continue;
        if (index >= 0 && in.Bool()) doc->SetActiveLayer(index);
        PaintLayer(in, *layer);
        layer->SetBlendMode(in.Range(0, 24));
        layer->SetAlpha(in.Byte());
        layer->SetVisible(in.Bool());
        layer->SetClipping(in.Bool());
        // Up to 300 characters, more than the one-byte name length in a record can express, so
        // long names get exercised.
        layer->SetName(std::wstring(size_t(in.Range(0, 300)), wchar_t(in.Range(32, 0x30FF))));
        // The canvas is at most 40 on a side, so an offset of 60 can move a layer wholly outside
        // it.
        if (in.Bool()) layer->SetOffset(in.Range(-60, 60), in.Range(-60, 60));
        if (in.Bool()) {
            if (neet::CMangaLayerMask* mask = layer->AddMask()) {
                mask->image.SetPixel(in.Range(0, mask->GetWidth() - 1),
                                     in.Range(0, mask->GetHeight() - 1), in.U16());
                mask->SetEnabled(in.Bool());
                layer->SetMaskLink(in.Bool());
            }
        }
    }
    neet::CPSDWriter writer;
    writer.omitAlpha = in.Bool();
    neet::CByteBuffer file;
    FUZZ_CHECK(writer.EncodePSD(*doc, nullptr, nullptr, nullptr, file) ==
               neet::EPsdWriteResult::kOk);
    // A document that needs no layers in the file is walked with 0 records, so its layer section
    // must be empty.
    WalkFile(file.GetData(), size_t(file.GetSize()),
             neet::NeedsLayeredPSD(*doc) ? doc->GetLayers()->GetCount() : 0);
    return 0;
}
