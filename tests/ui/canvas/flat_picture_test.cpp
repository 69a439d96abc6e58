// What the picture saves read off the document before they ask: whether a 32- or 64-bit layer
// has any pixel below full alpha (tile fills, written tiles, and the edge tiles' pixels past the
// image, which do not count); and the messages of the picture writers' failures.
#include <gtest/gtest.h>

#include "image/plain/image.h"
#include "image/tiles/tile_alpha.h"
#include "image/tiles/tile_image.h"
#include "text/messages/save_text.h"
#include "ui/canvas/widget_canvas_internal.h"

namespace canvas_widget_test {
namespace flat_picture_test {

using Tiled32 = neet::CImageTile<neet::CImage32, 128>;
using Tiled64 = neet::CImageTile<neet::CImage64, 128>;

constexpr uint64_t kOpaque64 = uint64_t(0xFFFF) << 48;

TEST(FlatPicture, TransparencyOf32BitImages) {
    struct TCase {
        const char* name;
        uint32_t fill;
        int x, y;  // a pixel written in the last tile, relative to that tile; -1: none
        uint32_t value;
        bool transparent;
    };
    // 130 x 10: two columns of tiles, the second holding two image columns.
    const TCase cases[] = {
        {"opaque fill", 0xFF102030u, -1, -1, 0, false},
        {"clear fill", 0x00000000u, -1, -1, 0, true},
        {"fill at 254", 0xFEFFFFFFu, -1, -1, 0, true},
        {"opaque pixel", 0xFF102030u, 1, 9, 0xFFFFFFFFu, false},
        {"alpha 254 in the image", 0xFF102030u, 1, 9, 0xFEFFFFFFu, true},
        {"clear past the width", 0xFF102030u, 2, 0, 0x00000000u, false},
        {"clear past the height", 0xFF102030u, 0, 10, 0x00000000u, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tiled32 image(130, 10);
        image.Clear(c.fill);
        if (c.x >= 0) {
            neet::CImage32* tile = image.GetTile(1, 0);
            ASSERT_NE(tile, nullptr);
            tile->RowPtr(c.y)[c.x] = c.value;
        }
        EXPECT_EQ(neet::HasTransparency(image), c.transparent);
    }
}

TEST(FlatPicture, TransparencyOf64BitImagesReadsTheTopSixteenBits) {
    const struct {
        uint64_t pixel;
        bool transparent;
    } cases[] = {
        {kOpaque64, false},
        {kOpaque64 | 0x0000FFFFFFFFFFFFull, false},
        {uint64_t(0xFFFE) << 48, true},
        {0x00FF'FFFF'FFFF'FFFFull, true},
    };
    for (const auto& c : cases) {
        Tiled64 image(20, 20);
        image.Clear(kOpaque64);
        image.SetPixel(19, 19, c.pixel);
        EXPECT_EQ(neet::HasTransparency(image), c.transparent) << std::hex << c.pixel;
    }
}

TEST(FlatPicture, WriterFailuresInWords) {
    EXPECT_TRUE(WidgetCanvasCodecReason(neet::ECodecStatus::kOk).isEmpty());
    for (neet::ECodecStatus status :
         {neet::ECodecStatus::kOutOfMemory, neet::ECodecStatus::kTooLarge})
        EXPECT_EQ(WidgetCanvasCodecReason(status), uiTextSave(kSaveTextNoMemory));
    for (neet::ECodecStatus status :
         {neet::ECodecStatus::kWriteFailed, neet::ECodecStatus::kUnsupported,
          neet::ECodecStatus::kCorrupt})
        EXPECT_EQ(WidgetCanvasCodecReason(status), uiTextSave(kSaveTextWriteFailed));
}

}  // namespace flat_picture_test
}  // namespace canvas_widget_test
