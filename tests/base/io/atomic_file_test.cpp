/*
 * Checks that a file write either replaces the whole file or leaves the old one alone. Each test
 * works in its own temporary folder and reads the outcome back through Qt, and a switch in the
 * writer forces a failure on demand. Besides the content, the folder listing is compared, so a
 * stray temporary file fails the test.
 */
#include "base/io/atomic_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace atomic_file_test {

// A file that cannot be opened also reads as empty, so a check for emptiness needs a separate one
// for existence.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AtomicFileTest : public ::testing::Test {
protected:
    // Disarms the failure even when an ASSERT ends a test early; otherwise it could reach the next
    // test.
    void TearDown() override { neet::ArmAtomicWriteFailure(false); }
    std::wstring Path(const char* name) const { return (m_dir.path() + "/" + name).toStdWString(); }
    // Hidden files are listed too, so a leftover with a dot name cannot go unnoticed.
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, WritesAndReplaces) {
    ASSERT_TRUE(m_dir.isValid());
    const std::wstring path = Path("out.bin");
    ASSERT_TRUE(neet::WriteFileAtomically(path, "first version", 13));
    // Shorter than the first text, so an overwrite in place would leave a visible tail.
    ASSERT_TRUE(neet::WriteFileAtomically(path, "second", 6));
    EXPECT_EQ(ReadBytes(QString::fromStdWString(path)), QByteArray("second"));
    // An empty write leaves an empty file, not the old one.
    ASSERT_TRUE(neet::WriteFileAtomically(path, nullptr, 0));
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(path)));
    EXPECT_TRUE(ReadBytes(QString::fromStdWString(path)).isEmpty());
    EXPECT_EQ(Entries(), QStringList{"out.bin"});
}

TEST_F(AtomicFileTest, FailureKeepsThePreviousFileAndLeavesNoTemporary) {
    ASSERT_TRUE(m_dir.isValid());
    const std::wstring path = Path("out.bin");
    ASSERT_TRUE(neet::WriteFileAtomically(path, "previous", 8));
    neet::ArmAtomicWriteFailure(true);
    EXPECT_FALSE(neet::WriteFileAtomically(path, "replacement that fails", 22));
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(ReadBytes(QString::fromStdWString(path)), QByteArray("previous"));
    EXPECT_EQ(Entries(), QStringList{"out.bin"});
}

TEST_F(AtomicFileTest, MissingFolderAndEmptyPathFail) {
    ASSERT_TRUE(m_dir.isValid());
    EXPECT_FALSE(neet::WriteFileAtomically(Path("no/such/folder.bin"), "x", 1));
    EXPECT_FALSE(neet::WriteFileAtomically(L"", "x", 1));
    EXPECT_TRUE(Entries().isEmpty());
}

}  // namespace atomic_file_test
