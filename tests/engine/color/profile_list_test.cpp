// The profile list of the colour choosers: RGB and CMYK profiles sorted apart by name, grey,
// damaged and truncated profiles left out, and files that are no regular profile-sized files
// (a FIFO, an oversized file) skipped without being waited on or read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"

namespace {

const QString kIccDir = QString::fromUtf8(BRELVANE_TESTDATA_DIR) + QStringLiteral("/icc/");

std::vector<uint8_t> Bytes(const QString& relative) {
    QFile file(kIccDir + relative);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = file.readAll();
    return std::vector<uint8_t>(all.begin(), all.end());
}

void CopyInto(const QString& folder, const QString& relative, const QString& as) {
    ASSERT_TRUE(QFile::copy(kIccDir + relative, folder + QLatin1Char('/') + as))
        << as.toStdString();
}

QStringList FileNames(const std::vector<std::wstring>& paths) {
    QStringList names;
    for (const std::wstring& p : paths) names << QFileInfo(QString::fromStdWString(p)).fileName();
    return names;
}

TEST(ColorProfileListTest, ProbeTellsRgbCmykAndEverythingElse) {
    struct Case {
        const char* file;
        int expected;
    } const cases[] = {
        {"compact-icc-profiles/sRGB-v4.icc", neet::kIccProbeRgb},
        {"debian-icc-profiles-free/compatibleWithAdobeRGB1998.icc", neet::kIccProbeRgb},
        {"lcms2-testbed/test1.icc", neet::kIccProbeCmyk},
        {"compact-icc-profiles/CGATS001Compat-v2-micro.icc", neet::kIccProbeCmyk},
        {"compact-icc-profiles/sGrey-v4.icc", neet::kIccProbeNone},
        {"debian-icc-profiles-free/Gray.icc", neet::kIccProbeNone},
        {"lcms2-testbed/bad.icc", neet::kIccProbeNone},
        {"lcms2-testbed/toosmall.icc", neet::kIccProbeNone},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(QString::fromLatin1(c.file));
        ASSERT_FALSE(bytes.empty()) << c.file;
        std::wstring name;
        EXPECT_EQ(neet::ProbeIccProfile(bytes.data(), int64_t(bytes.size()), &name), c.expected)
            << c.file;
        if (c.expected != neet::kIccProbeNone) EXPECT_FALSE(name.empty()) << c.file;
    }
    EXPECT_EQ(neet::ProbeIccProfile(nullptr, 10, nullptr), neet::kIccProbeNone);
    const std::vector<uint8_t> srgb = Bytes(QStringLiteral("compact-icc-profiles/sRGB-v4.icc"));
    EXPECT_EQ(neet::ProbeIccProfile(srgb.data(), 0, nullptr), neet::kIccProbeNone);
    EXPECT_EQ(neet::ProbeIccProfile(srgb.data(), -1, nullptr), neet::kIccProbeNone);
    EXPECT_EQ(neet::ProbeIccProfile(srgb.data(), neet::kIccMaxProfileBytes + 1, nullptr),
              neet::kIccProbeNone);
}

TEST(ColorProfileListTest, FolderSortsIntoRgbAndCmykByNameAndSkipsTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString f = dir.path();
    CopyInto(f, QStringLiteral("compact-icc-profiles/sRGB-v4.icc"), QStringLiteral("b.icc"));
    CopyInto(f, QStringLiteral("compact-icc-profiles/AdobeCompat-v2.icc"), QStringLiteral("A.ICM"));
    CopyInto(f, QStringLiteral("lcms2-testbed/test1.icc"), QStringLiteral("d.icc"));
    CopyInto(f, QStringLiteral("compact-icc-profiles/CGATS001Compat-v2-micro.icc"),
             QStringLiteral("C.icc"));
    CopyInto(f, QStringLiteral("compact-icc-profiles/sGrey-v4.icc"), QStringLiteral("grey.icc"));
    CopyInto(f, QStringLiteral("lcms2-testbed/bad.icc"), QStringLiteral("bad.icc"));
    CopyInto(f, QStringLiteral("lcms2-testbed/toosmall.icc"), QStringLiteral("toosmall.icc"));
    // Not a profile name.
    CopyInto(f, QStringLiteral("compact-icc-profiles/sRGB-v4.icc"), QStringLiteral("e.txt"));
    // A FIFO without a writer: opening it blocking would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(f + QStringLiteral("/x.icc")).constData(), 0600), 0);
    // One byte over the limit, starting with a real profile.
    {
        QFile big(f + QStringLiteral("/big.icc"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const std::vector<uint8_t> srgb = Bytes(QStringLiteral("compact-icc-profiles/sRGB-v4.icc"));
        big.write(reinterpret_cast<const char*>(srgb.data()), qint64(srgb.size()));
        ASSERT_TRUE(big.resize(neet::kIccMaxProfileBytes + 1));
    }
    // A folder named like a profile.
    ASSERT_TRUE(QDir(f).mkdir(QStringLiteral("folder.icc")));

    neet::CColorProfileList list;
    list.Build({L"/no/such/folder", f.toStdWString()});
    EXPECT_EQ(FileNames(list.rgbPaths), QStringList({"A.ICM", "b.icc"}));
    EXPECT_EQ(FileNames(list.cmykPaths), QStringList({"C.icc", "d.icc"}));
    ASSERT_EQ(list.rgbNames.size(), list.rgbPaths.size());
    ASSERT_EQ(list.cmykNames.size(), list.cmykPaths.size());
    for (const std::wstring& n : list.rgbNames) EXPECT_FALSE(n.empty());
    for (const std::wstring& n : list.cmykNames) EXPECT_FALSE(n.empty());

    std::vector<uint8_t> bytes;
    EXPECT_FALSE(neet::ReadIccProfileFile((f + QStringLiteral("/x.icc")).toStdWString(), bytes));
    EXPECT_FALSE(neet::ReadIccProfileFile((f + QStringLiteral("/big.icc")).toStdWString(), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(neet::ReadIccProfileFile((f + QStringLiteral("/b.icc")).toStdWString(), bytes));

    // Exactly at the limit the file is read (and then judged by its bytes).
    QFile edge(f + QStringLiteral("/edge.icc"));
    ASSERT_TRUE(edge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(edge.resize(neet::kIccMaxProfileBytes));
    edge.close();
    EXPECT_TRUE(neet::ReadIccProfileFile(edge.fileName().toStdWString(), bytes));
    EXPECT_EQ(int64_t(bytes.size()), neet::kIccMaxProfileBytes);

    // A second build starts over.
    list.Build({});
    EXPECT_TRUE(list.rgbPaths.empty());
    EXPECT_TRUE(list.cmykNames.empty());
}

TEST(ColorProfileListTest, FoldersFollowTheXdgVariablesThenTheOwnFolder) {
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_DIRS", "/a:/b/");
    qputenv("XDG_DATA_HOME", "/h");
    const std::vector<std::wstring> folders = neet::IccProfileFolders(L"/own/icc_profile");
    ASSERT_GE(folders.size(), 5u);
    EXPECT_EQ(folders[0], L"/a/color/icc");
    EXPECT_EQ(folders[1], L"/b/color/icc");
    EXPECT_EQ(folders[2], L"/h/icc");
    EXPECT_EQ(folders.back(), L"/own/icc_profile");
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_DATA_HOME");
    const std::vector<std::wstring> defaults = neet::IccProfileFolders(std::wstring());
    ASSERT_GE(defaults.size(), 2u);
    EXPECT_EQ(defaults[0], L"/usr/local/share/color/icc");
    EXPECT_EQ(defaults[1], L"/usr/share/color/icc");
    qputenv("XDG_DATA_DIRS", dirs);
    qputenv("XDG_DATA_HOME", home);
    if (dirs.isEmpty()) qunsetenv("XDG_DATA_DIRS");
    if (home.isEmpty()) qunsetenv("XDG_DATA_HOME");
}

}  // namespace
