// Every PSD file of the test data through the reader: each opens into a document of its header's
// size with at least one layer, or is refused with its error code and the document untouched.
// The refusals are listed here, so a file that stops opening (or starts) is noticed.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <map>
#include <string>

#include "engine/document/document.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"
#include "tests/formats/psd/psd_test_util.h"

namespace psd_sweep_test {

using psd_test_util::TBytes;

// The PSD files under the test data.
constexpr int kFiles = 116;

TEST(PsdEveryFile, OpensOrIsRefusedWithItsCode) {
    // Relative path under the PSD test data, and the error code it is refused with.
    // 1 damaged, 2 colour depth (only 8-bit files and 16-bit RGB are read), 3 colour mode.
    const std::map<std::string, int> refused = {
        {"ag-psd/read/32bits/src.psd", 2},
        {"pillow/combined_larger_than_size.psd", 1},
        {"pillow/psd-oob-write-overflow.psd", 1},
        {"pillow/psd-oob-write-x.psd", 1},
        {"pillow/psd-oob-write-y.psd", 1},
        {"pillow/timeout-1ee28a249896e05b83840ae8140622de8e648ba9.psd", 1},
        {"psd-tools/32bit5x5.psd", 2},
        {"psd-tools/colormodes/4x4_16bit_grayscale.psd", 2},
        {"psd-tools/colormodes/4x4_16bit_lab.psd", 3},
        {"psd-tools/colormodes/4x4_16bit_multichannel.psd", 3},
        {"psd-tools/colormodes/4x4_32bit_grayscale.psd", 2},
        {"psd-tools/colormodes/4x4_32bit_rgb.psd", 2},
        {"psd-tools/colormodes/4x4_8bit_duotone.psd", 3},
        {"psd-tools/colormodes/4x4_8bit_lab.psd", 3},
    };
    const QString root = QString::fromStdString(psd_test_util::TestDataPath("psd"));
    // AllDirs: folders are walked whatever their names.
    QDirIterator it(root, {"*.psd"}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    std::map<std::string, int> seenRefused;
    int opened = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isFile()) continue;
        const std::string name = path.mid(root.size() + 1).toStdString();
        SCOPED_TRACE(name);
        const TBytes bytes = psd_test_util::LoadFile(path.toStdString());
        neet::TPsdHeader header;
        const bool hasHeader = neet::ParsePsdHeader(bytes.data(), bytes.size(), &header);
        neet::CMangaEngine doc;
        ASSERT_TRUE(doc.Initialize(3, 2, neet::kLayer32bpp));
        neet::CPSDReader reader;
        if (reader.OpenPSD(path.toStdWString(), &doc, nullptr)) {
            ++opened;
            EXPECT_EQ(reader.GetErrorCode(), 0);
            ASSERT_TRUE(hasHeader);
            EXPECT_EQ(uint32_t(doc.GetWidth()), header.columns);
            EXPECT_EQ(uint32_t(doc.GetHeight()), header.rows);
            EXPECT_GE(doc.GetLayers()->GetCount(), 1);
        } else {
            seenRefused[name] = reader.GetErrorCode();
            EXPECT_NE(reader.GetErrorCode(), 0);
            EXPECT_EQ(doc.GetWidth(), 3);
            EXPECT_EQ(doc.GetHeight(), 2);
            EXPECT_EQ(doc.GetLayers()->GetCount(), 1);
        }
    }
    EXPECT_EQ(seenRefused, refused);
    EXPECT_EQ(opened + int(seenRefused.size()), kFiles);
}

}  // namespace psd_sweep_test
