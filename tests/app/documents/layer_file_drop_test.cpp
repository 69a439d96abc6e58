// Files turned into layers of an open document in the real window: dropped pictures become one
// named layer each, in order, whatever the case of their suffix; an MDP file at top level is one
// step holding all its layers, refused with a warning inside a folder; File > Open as Layer runs
// the same import; and every bad file (truncated, empty, garbage, a huge declared size, a damaged
// MDP or one that would not fit) is reported with the document and its history untouched.
#include <zlib.h>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QStringList>

#include <cstdint>
#include <string>

#include "app/form/main_window_form.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/panels/layers/layer_file_drop.h"

namespace layer_file_drop_test {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;

// Writes the most significant byte first, as PNG requires. 40000 is 0x9C40 and goes out as 00 00
// 9C 40.
void PutBig32(QByteArray& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
}

// A PNG signature and header chunk declaring width x height, with nothing after it.
QByteArray PngHeaderOnly(uint32_t width, uint32_t height) {
    // The type name is part of this buffer because the checksum covers type and data together, but
    // not the length in front of them.
    QByteArray chunk("IHDR");
    PutBig32(chunk, width);
    PutBig32(chunk, height);
    // Eight bits per channel, colour type 6 (RGB with alpha), then the standard compression and
    // filter methods and no interlacing.
    chunk.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // The length is given explicitly so that exactly the eight signature bytes are taken, whatever
    // they contain.
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    // The length field counts the data only: 4 + 4 + 5 = 13 bytes, without the four of the type
    // name.
    PutBig32(file, 13);
    file.append(chunk);
    // The checksum is correct, so the header reads as a valid one and its declared size is what
    // the importer has to judge.
    PutBig32(file, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()),
                                  uInt(chunk.size()))));
    return file;
}

// True only if the file opened and took every byte. An empty array succeeds too, as 0 bytes
// written equals its size, and that is how the empty test files are made. The file is closed on
// return, so it can be read straight away.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The helpers make their input with the real PNG and MDP writers, so the good files are genuine
// and the bad ones can be cut or altered from them.
class LayerFileDropTest : public DocumentWindowTest {
protected:
    // A picture of one colour saved as PNG.
    QString SavePicture(const QString& name, int w, int h, QRgb colour) {
        // This format stores colour and alpha separately, so a half-transparent colour is kept as
        // given.
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = TempPath(name);
        // The format is named explicitly, so it does not depend on the suffix in the file name.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // A document of three named 32-bit layers saved as MDP.
    QString SaveThreeLayerDocument(const QString& name) {
        WidgetCanvas* source = NewDocument(40, 30, 72);
        EXPECT_NE(source, nullptr);
        // The helper returns a value, so it cannot use a fatal assertion. It returns an empty path
        // instead, which callers can test for.
        if (!source) return QString();
        neet::CMangaEngine* e = source->engine();
        // A new document already has one layer; with the two added below the file holds exactly
        // three.
        e->layers.GetCurrentItem()->SetName(L"one");
        source->controller()->Frame().AddLayer(5, false);
        e->layers.GetCurrentItem()->SetName(L"two");
        source->controller()->Frame().AddLayer(5, false);
        e->layers.GetCurrentItem()->SetName(L"three");
        // Drawn on the last layer added, so that at least one saved layer has pixels.
        Stroke(source, QPointF(5, 5), QPointF(30, 20), 8);
        const QString path = TempPath(name);
        neet::MDPSaveOptions options;
        EXPECT_TRUE(neet::SaveMDP(*e, path.toStdWString(), options));
        return path;
    }

    // Names in index order. Imported layers come after the existing ones, so the tests look for
    // them from the old layer count onwards.
    std::vector<std::wstring> Names(WidgetCanvas* canvas) {
        std::vector<std::wstring> names;
        const neet::CMangaEngine* e = canvas->engine();
        for (int i = 0; i < e->layers.GetCount(); ++i) names.push_back(e->GetLayer(i)->GetName());
        return names;
    }
};

TEST_F(LayerFileDropTest, ThreeDroppedPicturesBecomeThreeNamedLayersInOrder) {
    const QString a = SavePicture("a.png", 10, 8, qRgba(255, 0, 0, 255));
    const QString b = SavePicture("b.png", 20, 4, qRgba(0, 255, 0, 255));
    // The suffix in capitals checks that case is ignored, and the alpha of 128 that transparency
    // survives the import.
    const QString c = SavePicture("C.PNG", 6, 6, qRgba(0, 0, 255, 128));
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(CanDropLayerFiles(canvas));
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    const int count = canvas->engine()->layers.GetCount();

    // The order of this list is the order of the layers: a, b and C get the indices count, count +
    // 1 and count + 2.
    DropLayerFiles(canvas, QStringList{a, b, c}, 0, 0, window.get());
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(script->texts.size(), 0);
    const neet::CMangaEngine* e = canvas->engine();
    ASSERT_EQ(e->layers.GetCount(), count + 3);
    // Each picture is a step of its own, unlike an MDP, whose layers share one.
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 3);
    const std::vector<std::wstring> names = Names(canvas);
    EXPECT_EQ(names[size_t(count)], L"a.png");
    EXPECT_EQ(names[size_t(count + 1)], L"b.png");
    EXPECT_EQ(names[size_t(count + 2)], L"C.PNG");
    // The last picture imported ends up as the current layer.
    EXPECT_EQ(e->layers.GetCurrent(), count + 2);
    // The picture is 10 by 8, so (9, 7) is its last pixel and (10, 7) lies just outside. Together
    // they show that it was placed at the top left and not scaled.
    EXPECT_EQ(e->GetLayer(count)->GetImage32().GetPixel(9, 7), 0xFFFF0000u);
    EXPECT_EQ(e->GetLayer(count)->GetImage32().GetPixel(10, 7), 0u);
    EXPECT_EQ(e->GetLayer(count + 1)->GetImage32().GetPixel(19, 0), 0xFF00FF00u);
    // The shift leaves only the alpha byte, which must still be 128.
    EXPECT_EQ(e->GetLayer(count + 2)->GetImage32().GetPixel(0, 0) >> 24, 128u);

    // Three steps were recorded, so it takes three undos to get back to the state before the drop.
    for (int i = 0; i < 3; ++i) {
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
    }
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

TEST_F(LayerFileDropTest, AnMdpAtTopLevelIsOneStepHoldingAllItsLayers) {
    const QString path = SaveThreeLayerDocument("three.mdp");
    ASSERT_FALSE(path.isEmpty());
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    const int count = canvas->engine()->layers.GetCount();

    DropLayerFiles(canvas, QStringList{path}, 0, 0, window.get());
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(script->texts.size(), 0);
    ASSERT_EQ(canvas->engine()->layers.GetCount(), count + 3);
    // Three layers were added but only one step, so a single undo has to remove them all.
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(documents_test::NewestStepLabel(canvas), "");
    const std::vector<std::wstring> names = Names(canvas);
    EXPECT_EQ(names[size_t(count)], L"one");
    EXPECT_EQ(names[size_t(count + 2)], L"three");
    // Kept so that the redo can be compared with the full imported state and not just with the
    // number of layers.
    const neet::TDocumentDigest after = DocDigest(canvas);

    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    Trigger(window->form()->action_EditRedo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
        << neet::DescribeDigestDifference(after, DocDigest(canvas));
}

TEST_F(LayerFileDropTest, AnMdpInsideAFolderIsRefusedWithAWarning) {
    const QString path = SaveThreeLayerDocument("three.mdp");
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    canvas->controller()->Frame().AddLayer(0, false);
    const int32_t folderId = e->layers.GetCurrentItem()->GetId();
    canvas->controller()->Frame().AddLayer(5, false);
    e->layers.GetCurrentItem()->SetParentId(folderId);
    // The parent was set by id, so the indices are rebuilt before the layer is asked whether it is
    // at top level.
    e->RebuildParentIndices();
    // The refusal depends on the current layer being inside a folder, so this is made sure of
    // before the drop.
    ASSERT_FALSE(e->layers.GetCurrentItem()->IsTopLevel());
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();

    // The answer is queued before the drop, because the warning is modal and appears while the
    // drop is being handled.
    script->button(QMessageBox::Ok);
    DropLayerFiles(canvas, QStringList{path}, 0, 0, window.get());
    ASSERT_TRUE(Drain(canvas));
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], QStringLiteral("Cannot add to this layer position"));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

TEST_F(LayerFileDropTest, BadFilesAreReportedAndChangeNothing) {
    const QString mdp = SaveThreeLayerDocument("good.mdp");
    const QByteArray good = QByteArray::fromStdString(documents_test::ReadBytes(mdp));
    // The file must be long enough for the header bytes read below and for the seven bytes cut off
    // its end.
    ASSERT_GT(good.size(), 100);
    QByteArray png;
    {
        QFile file(SavePicture("whole.png", 30, 30, qRgba(1, 2, 3, 255)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        png = file.readAll();
    }
    // A whole picture one pixel wider than a layer can be, which Qt would decode.
    QByteArray wide;
    {
        // 32761 is one more than the limit of 32760, with a height of 1 to keep the file small.
        QFile file(SavePicture("wide-source.png", 32761, 1, qRgba(4, 5, 6, 255)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        wide = file.readAll();
    }
    // A damaged binary part inside a file of the right size.
    QByteArray damaged = good;
    // Bytes 12 to 15 hold the size of the XML part, lowest byte first: 10 27 00 00 would be
    // 0x2710, or 10000. Each byte is cast to unsigned first, as a char of 0x80 or more could
    // otherwise turn negative and spoil the sum.
    const int xmlSize = int(uint8_t(damaged[12])) | int(uint8_t(damaged[13])) << 8 |
                        int(uint8_t(damaged[14])) << 16 | int(uint8_t(damaged[15])) << 24;
    // The binary part follows the 20-byte header and the XML.
    const int binary = 20 + xmlSize;
    ASSERT_LT(binary + 8, damaged.size());
    // Overwritten in place, so header, XML and total size stay right and only the content of the
    // binary part is wrong.
    for (int i = binary; i < damaged.size(); ++i) damaged[i] = char(0xA5);

    struct TCase {
        const char* name;
        QByteArray bytes;
    };
    // The cases fail at different points: no data, data cut short, content that does not match the
    // suffix, a valid header declaring 40000 by 40000 pixels with nothing behind it, a complete
    // picture that is too wide, and an MDP damaged only in its binary part.
    const TCase cases[] = {
        {"empty.png", QByteArray()},
        {"truncated.png", png.left(png.size() / 2)},
        {"garbage.png", QByteArray(300, '\x5A')},
        {"garbage.jpg", QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(" not really a jpeg")},
        {"huge.png", PngHeaderOnly(40000, 40000)},
        {"wide.png", wide},
        {"empty.mdp", QByteArray()},
        {"truncated.mdp", good.left(good.size() - 7)},
        {"damaged.mdp", damaged},
        {"garbage.mdp", QByteArray(500, '\x11')},
    };
    // Created after the source document, so this is the one the files are imported into.
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TempPath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteFile(path, c.bytes));
        // The list of messages grows through the whole loop, so each file is checked for exactly
        // one more than before.
        const int shown = script->texts.size();
        script->button(QMessageBox::Ok);
        EXPECT_FALSE(ImportLayerFile(canvas, path, window.get()));
        ASSERT_TRUE(Drain(canvas));
        // Nothing left in the script means the queued Ok was used, so the message box really
        // appeared.
        EXPECT_EQ(script->remaining(), 0);
        ASSERT_EQ(script->texts.size(), shown + 1);
        EXPECT_EQ(HistorySteps(canvas).size(), steps);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
    }
    // The largest side a layer can have is still read.
    EXPECT_EQ(kLayerImportMaxSide, 32760);
    EXPECT_TRUE(ImportLayerFile(canvas, SavePicture("widest.png", 32760, 1, qRgba(4, 5, 6, 255)),
                                window.get()));
    // The width is 32760, so x = 32759 is its last pixel; reading it shows that the picture was
    // not cut off.
    EXPECT_EQ(canvas->engine()->layers.GetCurrentItem()->GetImage32().GetPixel(32759, 0),
              0xFF040506u);
    // Other suffixes are passed over without a word.
    const QString text = TempPath("notes.txt");
    ASSERT_TRUE(WriteFile(text, "hello"));
    // No answer is queued for this file, so a message box would count as unanswered in the next
    // check.
    EXPECT_FALSE(ImportLayerFile(canvas, text, window.get()));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(LayerFileDropTest, AnMdpWhoseLayersWouldNotAllFitIsRefusedWhole) {
    const QString path = SaveThreeLayerDocument("three.mdp");
    WidgetCanvas* canvas = NewDocument(16, 16, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    // Stops with room for two more layers while the file holds three. The assertion ends the test
    // if a layer cannot be added, so the loop cannot run on forever.
    while (e->layers.GetCount() < neet::kDocumentMaxLayers - 2)
        ASSERT_NE(e->AddLayer(nullptr, true, false), nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    script->button(QMessageBox::Ok);
    // Two of the three layers would have fitted, but nothing may be imported in part: the document
    // must stay exactly as it was.
    EXPECT_FALSE(ImportLayerFile(canvas, path, window.get()));
    EXPECT_EQ(script->texts.size(), 1);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    // One layer fewer and all three fit exactly.
    e->layers.RemoveAt(e->layers.GetCount() - 1);
    EXPECT_TRUE(ImportLayerFile(canvas, path, window.get()));
    // With room for exactly three, the import fills the document right up to the limit, so the
    // limit itself is allowed.
    EXPECT_EQ(e->layers.GetCount(), neet::kDocumentMaxLayers);
}

TEST_F(LayerFileDropTest, OpenAsLayerImportsTheChosenFile) {
    const QString a = SavePicture("chosen.png", 12, 12, qRgba(9, 8, 7, 255));
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    const int count = canvas->engine()->layers.GetCount();
    // The chosen file is queued before the command, since the file dialog asks for it while
    // Trigger is running.
    script->file(a);
    Trigger(window->form()->action_FileOpenAsLayer);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(canvas->engine()->layers.GetCount(), count + 1);
    EXPECT_EQ(canvas->engine()->layers.GetCurrentItem()->GetName(), L"chosen.png");
    // The window remembers the folder of the chosen file, without the file name.
    EXPECT_EQ(window->openLayerFolder(), QFileInfo(a).absolutePath());
}

}  // namespace layer_file_drop_test
