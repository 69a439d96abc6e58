// Opening files by what their bytes are, on the real window: pictures under other formats' names,
// MDP under a picture's name, garbage refused, a dropped file, animated pictures as one layer per
// frame (in folders on Yes), the resolution and colour profile a file carries, and documents too
// large to be had. Nothing opened records a history step.
#include <QBuffer>
#include <QColorSpace>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "base/system/alloc_fault.h"
#include "canvas/input/canvas.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "formats/registry/builtin_codecs.h"
#include "image/plain/image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/formats/registry/picture_maker.h"
#include "ui/central/widget_central.h"
#include "ui/dialogs/dialog_open_apng.h"

namespace documents_test {
namespace open_pictures_test {

// A made-up animated format standing in for an animated PNG: "FAKEANIM", then little-endian
// 32-bit frame count, width, height and dpi, then one byte: animated. Frame k's pixel (x, y) is
// FrameColour(k, x, y).
const char kFakeMagic[8] = {'F', 'A', 'K', 'E', 'A', 'N', 'I', 'M'};

// The alpha byte is full and the low byte comes from the position, while the frame number is added
// from bit 8 up, so equal positions in different frames differ. FrameColour(2, 3, 1) is
// 0xFF000218, as 3 * 7 + 1 * 3 = 24 = 0x18. A frame above 255 runs on into the red byte: frame
// 1023 at (0, 0) gives 0xFF03FF00.
uint32_t FrameColour(int frame, int x, int y) {
    return 0xFF000000u | (uint32_t(frame) << 8) | uint32_t((x * 7 + y * 3) & 0xFF);
}

// Reads four bytes without a size check, so the caller must know they are there; ReadFake checks
// for the full 25-byte header first.
uint32_t ReadWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The size is tested before the compare, so a head shorter than the eight magic bytes is not read
// past its end.
bool SniffFake(const uint8_t* head, size_t size) {
    return size >= 8 && std::memcmp(head, kFakeMagic, 8) == 0;
}

// The file holds no pixels: the frames are generated from the header, so a 25-byte file can stand
// for a picture of any size or frame count. The result is built in a local picture and moved to
// out at the end, so a failed read leaves out as it was.
neet::ECodecStatus ReadFake(const uint8_t* data, size_t size, neet::TDecodedPicture* out) {
    // 25 is 8 magic bytes, four 4-byte words and the flag byte. A file of the magic alone passes
    // SniffFake and is turned away here as corrupt, which the "short.fake" case relies on.
    if (size < 25) return neet::ECodecStatus::kCorrupt;
    const int count = int(ReadWord(data + 8));
    const int w = int(ReadWord(data + 12));
    const int h = int(ReadWord(data + 16));
    neet::TDecodedPicture picture;
    // Going through int brings back a negative resolution: -72 is written as the word 0xFFFFFFB8
    // and comes out as -72 again.
    picture.dpi = int(ReadWord(data + 20));
    picture.animated = data[24] != 0;
    for (int k = 0; k < count; ++k) {
        neet::TDecodedFrame frame;
        frame.image = std::make_unique<neet::CImage32>();
        // A size that cannot be allocated is reported as out of memory and not as damage, before a
        // pixel is written.
        if (!frame.image->Resize(w, h)) return neet::ECodecStatus::kOutOfMemory;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *frame.image->PixelPtr(x, y) = FrameColour(k, x, y);
        picture.frames.push_back(std::move(frame));
    }
    *out = std::move(picture);
    return neet::ECodecStatus::kOk;
}

// The inverse of ReadWord, lowest byte first: 0x01020304 is appended as 04 03 02 01.
void PutWord(QByteArray& bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.append(char((v >> (8 * i)) & 0xFF));
}

class OpenPictures : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The registry is copied, so adding the made-up format leaves the program's shared one
        // unchanged. The window is handed a pointer to this member, so a test that swaps in
        // another registry has to keep that one alive while the window uses it.
        codecs = neet::BuiltinCodecs();
        neet::TCodec fake;
        fake.name = "FAKEANIM";
        fake.suffixes = {"fake"};
        fake.sniff = SniffFake;
        fake.read = ReadFake;
        codecs.Add(fake);
        window->setPictureCodecs(&codecs);
    }

    // The QFile closes as it goes out of scope, so the bytes are on disk by the time the caller
    // has the path.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = TempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The field order and sizes must match what ReadFake expects. The file is 25 bytes long
    // whatever count, w and h say, which lets tests ask for huge pictures or a thousand frames
    // cheaply.
    QString WriteFake(const QString& name, int count, int w, int h, int dpi, bool animated) {
        QByteArray bytes(kFakeMagic, 8);
        PutWord(bytes, uint32_t(count));
        PutWord(bytes, uint32_t(w));
        PutWord(bytes, uint32_t(h));
        PutWord(bytes, uint32_t(dpi));
        bytes.append(char(animated ? 1 : 0));
        return Write(name, bytes);
    }

    // The picture encoded by Qt in the format, as bytes.
    static QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // A quality of -1 leaves the choice to Qt's own default for the format.
        writer.setQuality(quality);
        EXPECT_TRUE(writer.write(image)) << format;
        return bytes;
    }

    // Opaque pixels that vary along both axes, so swapped, shifted or flipped rows show up. Pixel
    // (2, 1) is red 80, green 60, blue 182. qRgba keeps the low eight bits of each channel, so in
    // a 9 x 9 pattern the red at x = 8 is 320 - 256 = 64.
    static QImage Pattern(int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgba(x * 40, y * 60, 200 - x * 9, 255));
        return image;
    }

    // Answers the loading choice: its state is checked, then "Load as Canvas" with OK, or Cancel.
    // An animated PNG is offered its conversions, MP4 first; other animations loading alone.
    void AnswerLoadChoice(bool load, bool apng = false) {
        // The handler runs when the dialog comes up, so it must be queued before the open that
        // leads to it, and before the answers to later questions. An ASSERT inside it leaves only
        // the handler, not the test.
        script->push([this, load, apng](QWidget* modal) {
            auto* dialog = qobject_cast<DialogOpenApng*>(modal);
            ASSERT_NE(dialog, nullptr) << "the loading choice was expected";
            // Counted after the cast has succeeded, so a different modal window does not add to
            // the number that tests compare at their end.
            ++loadChoicesSeen;
            EXPECT_EQ(dialog->windowTitle(), "Loading APNG Files");
            EXPECT_EQ(dialog->canvasChoice()->isChecked(), !apng);
            EXPECT_EQ(dialog->mp4Choice()->isChecked(), apng);
            EXPECT_EQ(dialog->mp4Choice()->isEnabled(), apng);
            EXPECT_EQ(dialog->gifChoice()->isEnabled(), apng);
            // Set explicitly because for an animated PNG the MP4 choice is the one checked on
            // arrival, and accepting that would ask for a conversion and not a canvas.
            dialog->canvasChoice()->setChecked(true);
            if (load) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
    }

    // The open on the real window with its checks: the canvas, no history step, its title.
    WidgetCanvas* Open(const QString& path) {
        // Returns null when the file was refused or the choice was cancelled, and then the checks
        // below are skipped; a test that expects a document must check the pointer itself.
        WidgetCanvas* canvas = window->openFileInNewCanvas(path, true, false);
        Settle();
        if (canvas) {
            // Both directions are checked: opening must leave nothing to undo and nothing to redo.
            EXPECT_TRUE(HistorySteps(canvas).empty());
            EXPECT_FALSE(canvas->canvas()->GetUndo()->CanRedo());
            EXPECT_EQ(canvas->windowTitle(), QFileInfo(path).fileName());
        }
        return canvas;
    }

    neet::CCodecRegistry codecs;
    int loadChoicesSeen = 0;
};

// The suffix contradicts the content or is missing in each case, so a reader picked by name would
// fail here.
TEST_F(OpenPictures, PicturesOpenByTheirBytesWhateverTheirName) {
    const QImage image = Pattern(6, 4);
    const struct {
        const char* name;
        const char* format;
        bool exact;  // lossless: the pixels come back as they were
    } cases[] = {
        {"png-named.jpg", "PNG", true},   {"bmp-named.png", "BMP", true},
        {"jpeg-named.png", "JPG", false}, {"png-without-suffix", "PNG", true},
        {"bmp-named.jpg", "BMP", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.name, Encode(image, c.format));
        WidgetCanvas* canvas = Open(path);
        ASSERT_NE(canvas, nullptr);
        const TDocumentCopy copy = CopyDocument(canvas);
        // JPEG does not give back exact pixels, so for that case the size and the single layer are
        // the whole check.
        EXPECT_EQ(copy.width, 6);
        EXPECT_EQ(copy.height, 4);
        ASSERT_EQ(copy.pixels.size(), 1u);
        if (c.exact) {
            // Layer pixels are stored row by row, six to a row: index 13 is x = 1, y = 2.
            for (int i = 0; i < 24; ++i)
                EXPECT_EQ(copy.pixels[0][size_t(i)], image.pixel(i % 6, i / 6)) << i;
        }
        // The newest entry stands first in the recent list. value(0) gives an empty string on an
        // empty list, so a missing entry fails the compare and does not crash the test.
        EXPECT_EQ(AppState::instance()->recentFiles().value(0), path);
        Trigger(window->form()->action_FileClose);
    }
    // No message box text was recorded in the whole loop, so the mismatched names raised no
    // warning.
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
}

TEST_F(OpenPictures, AnMdpFileOpensAsItsDocumentUnderAnyName) {
    WidgetCanvas* made = NewDocument(40, 30, 144);
    ASSERT_NE(made, nullptr);
    Stroke(made, QPointF(4, 4), QPointF(36, 26), 10);
    const QString saved = TempPath("drawing.mdp");
    ASSERT_TRUE(made->saveToFile(saved, true, false));
    // The copy is taken before CloseAll, since the document it describes is gone afterwards.
    const TDocumentCopy original = CopyDocument(made);
    CloseAll();
    // The saved bytes go unchanged under a picture's suffix; the resolution, layer names and
    // pixels must then match the document that was saved.
    const QString path = Write("drawing.png", QByteArray::fromStdString(ReadBytes(saved)));

    WidgetCanvas* canvas = Open(path);
    ASSERT_NE(canvas, nullptr);
    const TDocumentCopy copy = CopyDocument(canvas);
    EXPECT_EQ(copy.dpi, 144);
    EXPECT_EQ(copy.names, original.names);
    EXPECT_EQ(copy.pixels, original.pixels);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();

    // Bytes no codec claims under the MDP name get the MDP reader's own report.
    const QString damaged = Write("damaged.mdp", QByteArray("rezorid but nothing after it"));
    // The answer is queued before the open because the message box is modal and holds up the call
    // until it is closed.
    script->button(QMessageBox::Ok);
    EXPECT_EQ(Open(damaged), nullptr);
    EXPECT_EQ(script->texts, QStringList{"Invalid MDP file\n" + damaged +
                                         " could not be opened because it isn\u2019t a valid MDP "
                                         "file."})
        << script->texts.join("|").toStdString();
    // The one document left is the one opened from drawing.png: the failed open neither added a
    // canvas nor closed the existing one.
    EXPECT_EQ(window->canvasList().size(), 1u);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(OpenPictures, BytesNoCodecReadsAreRefusedWithFailedToOpen) {
    const QByteArray png = Encode(Pattern(9, 9), "PNG");
    const QByteArray jpeg = Encode(Pattern(9, 9), "JPG");
    // The header claims 100000 x 100000 pixels, its checksum made good; the rest is 9 x 9.
    QByteArray huge = png;
    // In a PNG the width is at byte 16 and the height at byte 20, both high byte first. The bytes
    // 00 01 86 A0 are 65536 + 34464 = 100000.
    for (int at : {16, 20}) {
        huge[at] = 0;
        huge[at + 1] = char(0x01);
        huge[at + 2] = char(0x86);
        huge[at + 3] = char(0xA0);
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
    // stored right after them at byte 29, high byte first. With the old checksum the file would be
    // refused for that and its size would go untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    // Each says why in words.
    const QString unknown = "The file is not a kind of picture or document this program reads.";
    // Used where a codec recognises the bytes but cannot read them, as opposed to the text above,
    // where no codec claims them. Eight bytes of PNG signature are enough to fall under this one.
    const QString damaged = "The file is damaged or cut short: its data does not read.";
    const QString empty = "The file is empty.";
    const struct {
        const char* name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"garbage.png", QByteArray("this is no picture at all"), unknown},
        {"garbage.jpg", QByteArray(300, '\x5A'), unknown},
        {"empty.png", QByteArray(), empty},
        {"cut.png", png.left(png.size() / 2), damaged},
        {"signature-only.png", png.left(8), damaged},
        {"cut.jpg", jpeg.left(20), damaged},
        {"huge.png", huge, damaged},
        {"short.fake", QByteArray(kFakeMagic, 8), damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.name, c.bytes);
        // Cleared for each file, so the compare below sees this file's message alone.
        script->texts.clear();
        script->button(QMessageBox::Ok);
        EXPECT_EQ(Open(path), nullptr);
        EXPECT_EQ(script->texts, QStringList{"Failed to open\n\n" + path + "\n\n" + c.why})
            << script->texts.join("|").toStdString();
        EXPECT_TRUE(window->canvasList().empty());
        // A refused file must still hold exactly the bytes that were written to it.
        EXPECT_EQ(QByteArray::fromStdString(ReadBytes(path)), c.bytes);
        // The recent list is filled by successful opens; a refused path must not enter it.
        EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
    }
    EXPECT_EQ(script->unanswered, 0);
}

// A bitmap stored top row first opens with its rows in order; bitmaps whose pixels lie outside
// the file and GIFs whose first frame is damaged are refused with "Failed to open", the file
// left as it was.
TEST_F(OpenPictures, TopDownBitmapsOpenAndDamagedBitmapsAndGifsAreRefused) {
    // Two rows of three, written as 0xRRGGBB without alpha; the opened layer is opaque, so the
    // compare adds 0xFF000000. All six differ, so rows read in the wrong order would show.
    const std::vector<uint32_t> pixels = {0x102030, 0x405060, 0x708090,
                                          0xA0B0C0, 0xD0E0F0, 0x0F1F2F};
    const picture_maker::TBytes topDown = picture_maker::Bmp24(3, 2, pixels, true);
    WidgetCanvas* canvas =
        Open(Write("top-down.bmp",
                   QByteArray(reinterpret_cast<const char*>(topDown.data()), int(topDown.size()))));
    ASSERT_NE(canvas, nullptr);
    const TDocumentCopy copy = CopyDocument(canvas);
    EXPECT_EQ(copy.width, 3);
    EXPECT_EQ(copy.height, 2);
    ASSERT_EQ(copy.pixels.size(), 1u);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(copy.pixels[0][i], pixels[i] | 0xFF000000u) << i;
    Trigger(window->form()->action_FileClose);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();

    // The same picture stored bottom row first, sound until the next line spoils its header.
    picture_maker::TBytes farPixels = picture_maker::Bmp24(3, 2, pixels, false);
    // Byte 10 of a bitmap file holds the offset where its pixels begin. 4000 is far beyond the end
    // of a file whose pixels take two rows of 12 bytes.
    picture_maker::Set32(farPixels, 10, 4000);
    picture_maker::TGifFrame cut;
    cut.codedPixels = 3;
    picture_maker::TGifFrame wide;
    // GIF codes are at most 12 bits wide, so a starting size of 13 cannot belong to a valid frame.
    wide.minimumCodeBits = 13;
    const struct {
        const char* name;
        picture_maker::TBytes bytes;
    } cases[] = {
        {"pixels-past-the-end.bmp", farPixels},
        {"frame-cut-short.gif", picture_maker::Gif({cut})},
        {"code-size-13.gif", picture_maker::Gif({wide})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes(reinterpret_cast<const char*>(c.bytes.data()), int(c.bytes.size()));
        const QString path = Write(c.name, bytes);
        script->texts.clear();
        script->button(QMessageBox::Ok);
        EXPECT_EQ(Open(path), nullptr);
        EXPECT_EQ(script->texts,
                  QStringList{"Failed to open\n\n" + path +
                              "\n\nThe file is damaged or cut short: its data does not read."})
            << script->texts.join("|").toStdString();
        EXPECT_TRUE(window->canvasList().empty());
        EXPECT_EQ(QByteArray::fromStdString(ReadBytes(path)), bytes);
    }
    EXPECT_EQ(script->unanswered, 0);
}

// The file that opens is a PNG named as a GIF, and the one that is refused is text named as a PNG,
// so going by suffix would give the wrong result for both.
TEST_F(OpenPictures, ADroppedFileOpensByItsBytes) {
    const QImage image = Pattern(5, 3);
    const QString picture = Write("dropped.gif", Encode(image, "PNG"));
    const QString garbage = Write("dropped.png", QByteArray("nothing"));
    // The drop event keeps a pointer to this object, so it has to live until dropEvent has
    // returned.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(garbage)});
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // One answer for the one box expected, the refusal of the second file. It is queued first
    // because the drop is handled inside the direct call below.
    script->button(QMessageBox::Ok);
    window->central()->dropEvent(&drop);
    Settle();
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* canvas = window->canvasList().front();
    EXPECT_EQ(canvas->windowTitle(), "dropped.gif");
    EXPECT_TRUE(HistorySteps(canvas).empty());
    const TDocumentCopy copy = CopyDocument(canvas);
    ASSERT_EQ(copy.pixels.size(), 1u);
    // With rows of five, index 7 is x = 2, y = 1.
    EXPECT_EQ(copy.pixels[0][7], image.pixel(2, 1));
    EXPECT_EQ(script->texts,
              QStringList{"Failed to open\n\n" + garbage +
                          "\n\nThe file is not a kind of picture or document this program reads."});
    // Of the two dropped files, only the one that opened is remembered.
    EXPECT_EQ(AppState::instance()->recentFiles(), QStringList{picture});
}

TEST_F(OpenPictures, AnAnimationOpensAsOneLayerPerFrameInFoldersOnYes) {
    for (const bool folders : {false, true}) {
        SCOPED_TRACE(folders ? "folders" : "plain layers");
        // An animation under a still format's name is still found by its bytes.
        const QString path = WriteFake(folders ? "frames.gif" : "frames.png", 3, 4, 2, 0, true);
        script->texts.clear();
        // The order matters: the loading choice comes up first and the folder question second, and
        // the answers are queued in the same order.
        AnswerLoadChoice(true);
        script->button(folders ? QMessageBox::Yes : QMessageBox::No);
        WidgetCanvas* canvas = Open(path);
        ASSERT_NE(canvas, nullptr);
        // The folder question is the only recorded text; an accepted loading choice adds none.
        EXPECT_EQ(script->texts, QStringList{"Create a folder?"});
        const neet::CMangaEngine* e = canvas->engine();
        EXPECT_EQ(e->GetWidth(), 4);
        EXPECT_EQ(e->GetHeight(), 2);
        // The first frame is the bottom layer; each in a folder of its own, directly below it.
        std::vector<int> frameOfLayer;
        // Three frames give three plain layers, or six when each is paired with a folder.
        ASSERT_EQ(e->GetLayers()->GetCount(), folders ? 6 : 3);
        for (int i = 0; i < e->GetLayers()->GetCount(); ++i) {
            const neet::CMangaLayer* layer = e->GetLayer(i);
            // In folder mode odd indexes are folders and the even index just below each is its
            // frame: layer 3 is the folder of layer 2, which holds frame 1. The folders themselves
            // have parent -1, so they are not nested in one another.
            if (folders && i % 2 == 1) {
                EXPECT_TRUE(layer->IsFolder()) << i;
                EXPECT_EQ(layer->GetParentId(), -1) << i;
                EXPECT_EQ(e->GetLayer(i - 1)->GetParentId(), layer->GetId()) << i;
                continue;
            }
            ASSERT_TRUE(layer->Is32bpp()) << i;
            const int frame = folders ? i / 2 : i;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(layer->GetImage32().GetPixel(x, y), FrameColour(frame, x, y))
                        << i << " " << x << "," << y;
        }
        // The file states a resolution of 0, which counts as not stated, so the document takes the
        // default.
        EXPECT_EQ(e->GetDpi(), neet::kDocumentDefaultDpi);
        CloseAll();
    }
    // One loading choice for each of the two passes.
    EXPECT_EQ(loadChoicesSeen, 2);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(OpenPictures, ARealAnimatedPngNamedGifOpensItsFramesThroughTheProgramsCodecs) {
    // Replaces the registry from SetUp, so this file goes through the codecs the program ships
    // with and the made-up format plays no part.
    window->setPictureCodecs(&neet::BuiltinCodecs());
    std::vector<uint8_t> bytes;
    {
        // The inner block ends the writer's life before the bytes are used; Finish has to succeed
        // first, or the file would be incomplete.
        neet::CAPNGWriter writer;
        ASSERT_TRUE(writer.OpenMemory(&bytes, 10, 0));
        // One image serves for all frames: every pixel is written afresh before each WriteImage.
        neet::CImage32 frame(5, 3);
        for (int k = 0; k < 3; ++k) {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) *frame.PixelPtr(x, y) = FrameColour(k, x, y);
            ASSERT_TRUE(writer.WriteImage(frame, 1));
        }
        ASSERT_TRUE(writer.Finish());
    }
    const QString path =
        Write("animation.gif",
              QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    // The second argument makes the handler expect the dialog as an animated PNG gets it, with
    // both conversions enabled and MP4 checked.
    AnswerLoadChoice(true, true);
    script->button(QMessageBox::No);
    WidgetCanvas* canvas = Open(path);
    ASSERT_NE(canvas, nullptr);
    const neet::CMangaEngine* e = canvas->engine();
    ASSERT_EQ(e->GetLayers()->GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(e->GetLayer(i)->GetImage32().GetPixel(x, y), FrameColour(i, x, y))
                    << i << " " << x << "," << y;
    EXPECT_EQ(loadChoicesSeen, 1);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(OpenPictures, CancellingTheLoadingChoiceOpensNothingQuietly) {
    const QString path = WriteFake("cancelled.png", 2, 3, 3, 0, true);
    // No other answer is queued, because after a cancel neither the folder question nor an error
    // box may follow.
    AnswerLoadChoice(false);
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(loadChoicesSeen, 1);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
}

// An animation needs both the flag and more than one frame. Each case lacks one of the two, so it
// opens as a single layer without a question.
TEST_F(OpenPictures, OneFrameOrNoAnimationFlagOpensAsAStillPicture) {
    const struct {
        const char* name;
        int frames;
        bool animated;
    } cases[] = {
        {"one-frame.png", 1, true},
        {"flagged-still.png", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetCanvas* canvas = Open(WriteFake(c.name, c.frames, 2, 2, 0, c.animated));
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 1);
        // Three unflagged frames still give one layer, and it is the first frame: FrameColour(0,
        // 1, 1) is 0xFF00000A.
        EXPECT_EQ(canvas->engine()->GetLayer(0)->GetImage32().GetPixel(1, 1), FrameColour(0, 1, 1));
        CloseAll();
    }
    EXPECT_EQ(loadChoicesSeen, 0);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
}

// Every still PNG the program writes carries one animation frame. Opened from the File menu it
// comes back as a picture without the animation question, whose default would convert it to
// MP4; a file of two frames still asks.
TEST_F(OpenPictures, ThePngsTheProgramWritesOpenFromTheMenuWithoutTheAnimationQuestion) {
    window->setPictureCodecs(&neet::BuiltinCodecs());
    QueuedOpenChooser chooser;
    // The chooser is set globally, while this one lives on the stack. The guard below is declared
    // after it and so is destroyed first, which takes the pointer out before the object dies, also
    // when an ASSERT ends the test early. Its deleter frees nothing.
    DialogFileChooser::set(&chooser);
    // Put back however the test ends.
    const std::unique_ptr<QueuedOpenChooser, void (*)(QueuedOpenChooser*)> installed(
        &chooser, [](QueuedOpenChooser*) { DialogFileChooser::set(nullptr); });
    MainWindowForm& form = *window->form();

    neet::CImage32 still(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) *still.PixelPtr(x, y) = FrameColour(0, x, y);
    const QString saved = TempPath("saved.png");
    const neet::TCodec* png = neet::BuiltinCodecs().ByName("PNG");
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(neet::WritePictureFile(saved.toStdWString(), *png, still, neet::TEncodeOptions()),
              neet::ECodecStatus::kOk);
    // Makes sure the saved still really is marked as animated; otherwise opening it without a
    // question would prove nothing.
    ASSERT_TRUE(neet::IsAPNG(saved.toStdWString()));
    // The menu action takes its path from the queued chooser, so the answer must be there before
    // the click.
    chooser.answers << saved;
    ASSERT_TRUE(ClickMenuEntry(form.menu_File, form.action_FileOpen));
    WidgetCanvas* canvas = window->currentCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(loadChoicesSeen, 0);
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 1);
    // The last pixel of the 5 x 3 picture: 4 * 7 + 2 * 3 = 34, so 0xFF000022.
    EXPECT_EQ(canvas->engine()->GetLayer(0)->GetImage32().GetPixel(4, 2), FrameColour(0, 4, 2));
    CloseAll();

    std::vector<uint8_t> bytes;
    {
        neet::CAPNGWriter writer;
        ASSERT_TRUE(writer.OpenMemory(&bytes, 10, 0));
        neet::CImage32 frame(5, 3);
        // Two frames are the fewest that count as an animation, the nearest case to the still
        // picture above.
        for (int k = 0; k < 2; ++k) {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) *frame.PixelPtr(x, y) = FrameColour(k, x, y);
            ASSERT_TRUE(writer.WriteImage(frame, 1));
        }
        ASSERT_TRUE(writer.Finish());
    }
    const QString two = Write(
        "two.png", QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    AnswerLoadChoice(true, true);
    script->button(QMessageBox::No);
    chooser.answers << two;
    ASSERT_TRUE(ClickMenuEntry(form.menu_File, form.action_FileOpen));
    EXPECT_EQ(loadChoicesSeen, 1);
    // Fetched again because the pointer from the first open belongs to a document that CloseAll
    // has closed.
    canvas = window->currentCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 2);
    EXPECT_EQ(script->unanswered, 0);
}

// Each limit is tested at the last count that fits and one beyond it. 1025 plain frames lose one;
// 513 frames in folders would need 1026 layers, so the last pair is dropped whole and 1024 remain.
TEST_F(OpenPictures, FramesPastWhatADocumentHoldsAreLeftOut) {
    // Plain layers: 1024 frames; in folders each frame takes two layers, so 512.
    const struct {
        int frames;
        bool folders;
        int layers;
    } cases[] = {
        {1024, false, 1024},
        {1025, false, 1024},
        {512, true, 1024},
        {513, true, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + (c.folders ? " in folders" : ""));
        const QString path = WriteFake("many.png", c.frames, 1, 1, 0, true);
        AnswerLoadChoice(true);
        script->button(c.folders ? QMessageBox::Yes : QMessageBox::No);
        WidgetCanvas* canvas = Open(path);
        ASSERT_NE(canvas, nullptr);
        const neet::CMangaEngine* e = canvas->engine();
        ASSERT_EQ(e->GetLayers()->GetCount(), c.layers);
        // The frames kept are the first ones, in order.
        const int top = c.folders ? c.layers - 2 : c.layers - 1;
        // With folders the topmost layer, 1023, is a folder, so the last frame is at 1022, which
        // is frame 1022 / 2 = 511. Plain layers end at 1023 with frame 1023. Dropping frames from
        // the start would show a higher number here.
        EXPECT_EQ(e->GetLayer(top)->GetImage32().GetPixel(0, 0),
                  FrameColour(c.folders ? 511 : 1023, 0, 0));
        CloseAll();
    }
}

TEST_F(OpenPictures, TheResolutionAFileGivesReachesTheDocument) {
    QImage image = Pattern(4, 4);
    // 11811 dots per metre times 0.0254 is 299.9994 dots per inch, so the expected 300 depends on
    // rounding; cutting off the fraction would give 299.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    const struct {
        QString path;
        int dpi;
    } cases[] = {
        {Write("dense.png", Encode(image, "JPG")), 300},  // a JPEG of 299.99 dpi
        {WriteFake("stated.fake", 1, 2, 2, 350, false), 350},
        {WriteFake("unstated.fake", 1, 2, 2, 0, false), neet::kDocumentDefaultDpi},
        {WriteFake("negative.fake", 1, 2, 2, -72, false), neet::kDocumentDefaultDpi},
        {WriteFake("one.fake", 1, 2, 2, 1, false), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        WidgetCanvas* canvas = Open(c.path);
        ASSERT_NE(canvas, nullptr);
        // A resolution of zero or below gives way to the default, while 1, the smallest positive
        // value, is taken as stated.
        EXPECT_EQ(canvas->engine()->GetDpi(), c.dpi);
        CloseAll();
    }
}

TEST_F(OpenPictures, AnEmbeddedColourProfileBecomesTheDocumentsRgbProfile) {
    QImage tagged = Pattern(8, 8).convertToFormat(QImage::Format_RGB32);
    tagged.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // The profile as Qt serialises it is the reference: after opening, the document's data must
    // equal it byte for byte.
    const QByteArray profile = tagged.colorSpace().iccProfile();
    // An empty profile would leave nothing to embed, and the tagged cases would then test nothing.
    ASSERT_FALSE(profile.isEmpty());
    const QImage plain = Pattern(8, 8);
    const struct {
        QString path;
        bool tagged;
    } cases[] = {
        {Write("p3.jpg", Encode(tagged, "JPG")), true},
        {Write("p3-jpeg-named.png", Encode(tagged, "JPG")), true},
        {Write("p3.png", Encode(tagged, "PNG")), true},
        {Write("untagged.jpg", Encode(plain, "JPG")), false},
        {Write("untagged.png", Encode(plain, "PNG")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        WidgetCanvas* canvas = Open(c.path);
        ASSERT_NE(canvas, nullptr);
        const neet::CMangaICCProfiles* icc = canvas->engine()->GetICCProfiles();
        ASSERT_NE(icc, nullptr);
        // For an untagged file there must be no profile and the use of profiles must be off, so no
        // default is slipped in.
        EXPECT_EQ(icc->HasRgbProfile(), c.tagged);
        EXPECT_EQ(icc->GetEnabled(), c.tagged);
        if (c.tagged) {
            const std::vector<uint8_t>& data = icc->GetRgbData();
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size())),
                      profile);
        }
        EXPECT_TRUE(HistorySteps(canvas).empty());
        CloseAll();
    }
}

// The other side is one pixel, so the pictures themselves take little memory and ReadFake
// succeeds; what refuses them is the limit on a side. The first case is exactly at the limit and
// must open.
TEST_F(OpenPictures, ADocumentTooLargeForTheCanvasIsRefusedBeforeItIsMade) {
    const QString memory =
        "Memory Error (lack of memory).\nThere is a possibility the image is "
        "too large.";
    const struct {
        int w, h;
        bool opens;
    } cases[] = {
        {neet::kDocumentMaxSide, 1, true},
        {neet::kDocumentMaxSide + 1, 1, false},
        {1, neet::kDocumentMaxSide + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const QString path = WriteFake("wide.fake", 1, c.w, c.h, 0, false);
        script->texts.clear();
        // An answer is queued only when a box is expected, so none is left over for the next case.
        if (!c.opens) script->button(QMessageBox::Ok);
        WidgetCanvas* canvas = Open(path);
        EXPECT_EQ(canvas != nullptr, c.opens);
        EXPECT_EQ(window->canvasList().size(), c.opens ? 1u : 0u);
        if (!c.opens)
            EXPECT_EQ(script->texts, QStringList{"Failed to open\n\n" + path + "\n\n" + memory});
        CloseAll();
    }
}

TEST_F(OpenPictures, MemoryThatCannotBeHadRefusesTheDocumentBeforeItIsMade) {
    // Four flagged frames, so that an open that gets past the memory check arrives at the loading
    // choice, which tells the two outcomes apart.
    const QString path = WriteFake("frames.fake", 4, 300, 200, 0, true);
    // The allocation points the read itself passes; the one after them is the memory check.
    // Another thread still busy from earlier work only adds to the count, so the least of a few
    // reads is the read's own.
    int64_t readPoints = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 3; ++i) {
        neet::TDecodedPicture read;
        // A countdown of 2 to the 60th is not reached in practice, so nothing fails and arming it
        // merely counts the allocation points that the read passes.
        neet::ArmAllocationFailure(int64_t(1) << 60);
        ASSERT_EQ(neet::ReadPictureFile(codecs, path.toStdWString(), &read, nullptr),
                  neet::ECodecStatus::kOk);
        // The count is taken before disarming, while the measurement is still in force.
        readPoints = std::min(readPoints, neet::AllocationPointsPassed());
        neet::DisarmAllocationFailure();
    }

    // The countdown is process-wide, so on a busy machine another thread's allocation can take
    // the armed one before the open reaches its check. Such a run goes on to the loading choice,
    // which is cancelled, and the open is tried again, at most five times.
    bool refused = false;
    for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
        bool offered = false;
        script->texts.clear();
        // One handler covers both outcomes: the loading choice, when the armed failure was spent
        // elsewhere, and the error box, when it hit the check. Which of them came up is known only
        // once the open is running.
        script->push([&offered](QWidget* modal) {
            if (auto* choice = qobject_cast<DialogOpenApng*>(modal)) {
                offered = true;
                choice->reject();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << modal->metaObject()->className();
            box->button(QMessageBox::Ok)->click();
        });
        // If the read passes 9 points, the 10th is made to fail: the read finishes and the check
        // right after it is refused.
        neet::ArmAllocationFailure(readPoints + 1);
        WidgetCanvas* canvas = Open(path);
        const bool fired = neet::AllocationFailureFired();
        neet::DisarmAllocationFailure();
        // Holds for either outcome, since the failure was used up by the check or by another
        // thread. The canvas is null both ways too, refused or cancelled.
        EXPECT_TRUE(fired);
        EXPECT_EQ(canvas, nullptr);
        EXPECT_TRUE(window->canvasList().empty());
        EXPECT_EQ(script->unanswered, 0);
        // A run that reached the choice says nothing about the refusal, so its texts are not
        // compared and the next attempt starts.
        if (offered) continue;
        refused = true;
        EXPECT_EQ(script->texts, QStringList{"Failed to open\n\n" + path +
                                             "\n\nMemory Error (lack of memory).\nThere is a "
                                             "possibility the image is too large."});
    }
    // Refused before the loading choice is offered.
    EXPECT_TRUE(refused);
    EXPECT_EQ(loadChoicesSeen, 0);
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
}

// The program's PNG reader, counting its calls.
neet::ReadFunction gPngRead = nullptr;
// The reader and its count are globals because a codec's read function is given only the data, the
// size and the output, with no room for state of its own. The test sets both before opening.
int gPngReads = 0;
neet::ECodecStatus CountedPngRead(const uint8_t* data, size_t size, neet::TDecodedPicture* out) {
    ++gPngReads;
    return gPngRead(data, size, out);
}

// A recording loaded as a canvas is decoded whole before its document is made: when memory for
// the frames and the layers cannot be had, the header alone refuses it and no frame is read.
// A header past every size is refused the same way.
TEST_F(OpenPictures, ARecordingTooLargeForMemoryIsRefusedBeforeAFrameIsRead) {
    neet::CCodecRegistry counted = neet::BuiltinCodecs();
    neet::TCodec png = *counted.ByName("PNG");
    // The real reader must be saved before the next line replaces it, or CountedPngRead would end
    // up calling itself without end.
    gPngRead = png.read;
    png.read = CountedPngRead;
    // Added under a name the registry already has; the count of 1 in the successful open below
    // shows that the counting entry is the one used.
    counted.Add(png);
    window->setPictureCodecs(&counted);
    gPngReads = 0;
    std::vector<uint8_t> bytes;
    {
        neet::CAPNGWriter writer;
        ASSERT_TRUE(writer.OpenMemory(&bytes, 10, 0));
        neet::CImage32 frame(64, 48);
        for (int k = 0; k < 3; ++k) {
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) *frame.PixelPtr(x, y) = FrameColour(k, x, y);
            ASSERT_TRUE(writer.WriteImage(frame, 1));
        }
        ASSERT_TRUE(writer.Finish());
    }
    const QString path =
        Write("recording.png",
              QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    const QString memory =
        "Memory Error (lack of memory).\nThere is a possibility the image is too large.";

    // The first allocation point after the choice is the check, and it fails.
    AnswerLoadChoice(true, true);
    script->button(QMessageBox::Ok);
    // A countdown of 1 fails the very next allocation point, so the check must be the first one
    // reached in the open.
    neet::ArmAllocationFailure(1);
    WidgetCanvas* canvas = Open(path);
    const bool fired = neet::AllocationFailureFired();
    const int64_t points = neet::AllocationPointsPassed();
    neet::DisarmAllocationFailure();
    EXPECT_TRUE(fired);
    // Exactly one point was passed: after the refused check the open went on to no other.
    EXPECT_EQ(points, 1);
    EXPECT_EQ(canvas, nullptr);
    // The size and frame count came from the header alone; the decoder was not called.
    EXPECT_EQ(gPngReads, 0);
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(script->texts, QStringList{"Failed to open\n\n" + path + "\n\n" + memory});

    // With memory to spare the same file opens, one layer a frame.
    script->texts.clear();
    AnswerLoadChoice(true, true);
    script->button(QMessageBox::No);
    canvas = Open(path);
    ASSERT_NE(canvas, nullptr);
    // One call decodes the whole recording, not one call per frame.
    EXPECT_EQ(gPngReads, 1);
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 3);
    CloseAll();

    // 32000 x 32000 pixels in 1024 frames: terabytes, refused with no frame read.
    std::vector<uint8_t> huge(bytes.begin(), bytes.begin() + 8);
    // Appends one PNG chunk: the body's length, the type, the body and the checksum, with numbers
    // high byte first. The checksum covers type and body but not the length, which is why those
    // two are joined before it is taken.
    const auto chunk = [&huge](const char* type, std::vector<uint8_t> body) {
        const uint32_t n = uint32_t(body.size());
        for (int s = 24; s >= 0; s -= 8) huge.push_back(uint8_t(n >> s));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        huge.insert(huge.end(), typed.begin(), typed.end());
        const uLong crc = crc32(0, typed.data(), uInt(typed.size()));
        for (int s = 24; s >= 0; s -= 8) huge.push_back(uint8_t(crc >> s));
    };
    // 0x7D00 is 32000 for both sides, with 8 bits a channel and colour type 6, which is RGBA. One
    // frame therefore takes 32000 * 32000 * 4 bytes, about 4.1 GB.
    chunk("IHDR", {0, 0, 0x7D, 0, 0, 0, 0x7D, 0, 8, 6, 0, 0, 0});
    // The frame count 00 00 04 00 is 1024, which brings the total to about 4.2 TB. The zero after
    // it is the number of plays, meaning without end.
    chunk("acTL", {0, 0, 4, 0, 0, 0, 0, 0});
    // A valid but empty compressed stream, so the file has no pixels to decode and the refusal has
    // to come from the sizes in its header.
    chunk("IDAT", {0x78, 0x9C, 0x03, 0, 0, 0, 0, 1});
    chunk("IEND", {});
    const QString hugePath =
        Write("huge.png", QByteArray(reinterpret_cast<const char*>(huge.data()), int(huge.size())));
    script->texts.clear();
    AnswerLoadChoice(true, true);
    script->button(QMessageBox::Ok);
    // The successful open above left the count at 1, so it is cleared to show that this file
    // causes no read.
    gPngReads = 0;
    EXPECT_EQ(Open(hugePath), nullptr);
    EXPECT_EQ(gPngReads, 0);
    EXPECT_EQ(script->texts, QStringList{"Failed to open\n\n" + hugePath + "\n\n" + memory});
    EXPECT_EQ(script->unanswered, 0);
    // The window holds a pointer to counted, which ends with this function, so it is set back to
    // the fixture's registry first.
    window->setPictureCodecs(&codecs);
}

}  // namespace open_pictures_test
}  // namespace documents_test
