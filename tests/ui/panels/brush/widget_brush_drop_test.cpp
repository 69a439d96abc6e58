// Files dropped on the brush panel: pictures become bitmap brushes of copies in the tip folder,
// brush files are imported, other files are left alone; a file that does not import inserts
// nothing, and two different pictures of one name stay two tip files.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "base/system/resource_folders.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

// Hands file paths to WidgetBrush::dropFiles() and checks its count of added brushes, the list and
// the tip folder. The list starts with one current brush, "a", so new entries are expected from
// index 1 on. Source files are written to a temporary folder of the test, apart from the tip
// folder the copies go to. Messages are collected through the sink, where a test can compare them.
class WidgetBrushDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here ends SetUp() and keeps the test body from running without a folder.
        ASSERT_TRUE(dir.isValid());
        neet::CBrushInfo a;
        a.SetDefault();
        a.name = L"a";
        panel.list()->brushes(WidgetBrushList::kModeBrush) = {a};
        panel.list()->setListMode(WidgetBrushList::kModeBrush);
        panel.list()->setCurrentIndex(0);
        panel.list()->setMessageSink([this](const QString& text) { messages << text; });
    }
    QString Picture(const QString& sub, QColor colour) {
        QDir().mkpath(dir.path() + "/" + sub);
        // The file name is the same for any sub folder, so two calls give pictures that differ in
        // folder and colour but share a name.
        const QString path = dir.path() + "/" + sub + "/leaf.png";
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString Text(const QString& name, const QByteArray& bytes) {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The file closes on return, so the bytes are written before the drop.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Refers to the list's own vector, so a reference to an element has to be taken after the
    // drop: an insertion can move the entries.
    std::vector<neet::CBrushInfo>& Brushes() {
        return panel.list()->brushes(WidgetBrushList::kModeBrush);
    }

    QTemporaryDir dir;
    WidgetBrush panel;
    QStringList messages;
};

}  // namespace

TEST_F(WidgetBrushDropTest, PicturesBecomeBitmapBrushesAndOtherFilesAreLeftAlone) {
    const QString png = Picture("one", Qt::red);
    const QString txt = Text("notes.txt", "hello");
    EXPECT_EQ(panel.dropFiles({png, txt}), 1);
    ASSERT_EQ(Brushes().size(), 2u);
    const neet::CBrushInfo& b = Brushes()[1];
    EXPECT_EQ(b.kind, neet::kBrushBitmap);
    EXPECT_EQ(b.name, L"leaf");
    EXPECT_EQ(b.curR, 70);
    EXPECT_EQ(b.minR, 0.8);
    // at() throws if the brush has no tip, instead of reading past the end. uFile is a bare name
    // that is joined directly to the folder, which therefore has to end in a separator.
    const std::wstring tip = b.GetParam(0).tips.at(0).uFile;
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(neet::GetBrushImageFolder() + tip)));
}

TEST_F(WidgetBrushDropTest, SameNamedPicturesStayDistinct) {
    const QString first = Picture("one", Qt::red);
    const QString second = Picture("two", Qt::blue);
    EXPECT_EQ(panel.dropFiles({first, second}), 2);
    ASSERT_EQ(Brushes().size(), 3u);
    const std::wstring tipA = Brushes()[1].GetParam(0).tips.at(0).uFile;
    const std::wstring tipB = Brushes()[2].GetParam(0).tips.at(0).uFile;
    EXPECT_NE(tipA, tipB);
    const QString folder = QString::fromStdWString(neet::GetBrushImageFolder());
    // Different names would not prove that both pictures were kept, so the contents are compared
    // too. If neither file loaded, two null images would be equal and the check would fail.
    EXPECT_NE(QImage(folder + QString::fromStdWString(tipA)),
              QImage(folder + QString::fromStdWString(tipB)));
}

TEST_F(WidgetBrushDropTest, BrushFilesThatDoNotImportInsertNothing) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"empty.mdb", QByteArray()},
                 {"garbage.mdb", QByteArray(4096, '\x5a')},
                 {"truncated.mdb", QByteArray("mdipack\0\0", 9)}};
    for (const auto& c : cases) {
        // Cleared for each file, so the comparison below also proves that exactly one message came
        // for it.
        messages.clear();
        EXPECT_EQ(panel.dropFiles({Text(c.name, c.bytes)}), 0) << c.name;
        EXPECT_EQ(Brushes().size(), 1u) << c.name;
        EXPECT_EQ(messages, QStringList({"These files could not be added as brushes:\n\n" +
                                         QString(c.name)}));
    }
    // A picture path with no file behind it adds nothing either; its message is not checked.
    EXPECT_EQ(panel.dropFiles({dir.path() + "/missing.png"}), 0);
    EXPECT_EQ(Brushes().size(), 1u);
}
