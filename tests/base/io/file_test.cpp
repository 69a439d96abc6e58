/*
 * Exercises the binary file object, the load-whole-file buffer and the free path and file
 * functions against real files on disk. The fixture supplies a temporary folder and two helpers
 * built on QFile, so expected bytes are made and read back without the code under test. Tests then
 * open, move, write or close a file and compare return values, failure flags, the position counter
 * and the bytes on disk. Flags and position are separate state: a flag outlives a close and drops
 * with a successful open, while closing returns the position to zero. A derived fixture also
 * changes the process's current folder, for relative names that begin with a colon.
 */
#include "base/io/file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QResource>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace file_test {

using Bytes = std::vector<uint8_t>;

// gtest builds a new fixture object for each test, so each one starts with its own empty folder,
// and that folder is deleted together with the fixture.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::wstring Path(const std::wstring& name) const {
        return m_dir.path().toStdWString() + L"/" + name;
    }

    // Uses QFile instead of the class under test, so an error there cannot cancel itself out. The
    // return type must be void because ASSERT macros leave with a plain return; that return ends
    // this helper and not the calling test.
    static void WriteFile(const std::wstring& path, const Bytes& bytes) {
        QFile f(QString::fromStdWString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
                  qint64(bytes.size()));
    }

    static Bytes ReadFile(const std::wstring& path) {
        QFile f(QString::fromStdWString(path));
        // ASSERT macros cannot be used in a function that returns a value, so a file that does not
        // open yields two marker bytes that match no content expected in these tests. Returning
        // nothing would look the same as an existing empty file.
        if (!f.open(QIODevice::ReadOnly)) return Bytes{0xDE, 0xAD};
        const QByteArray all = f.readAll();
        return Bytes(all.begin(), all.end());
    }

    QTemporaryDir m_dir;
};

TEST_F(FileTest, NewObjectReportsBothFailures) {
    neet::CBinaryFile f;
    // Both flags start raised, so code that tests just the flag cannot take an object that was
    // never opened for a working one.
    EXPECT_TRUE(f.ReadFailed());
    EXPECT_TRUE(f.WriteFailed());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetPosition(), 0);
}

TEST_F(FileTest, WriteThenReadBack) {
    const std::wstring p = Path(L"a.bin");
    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenWrite(p));
    EXPECT_FALSE(f.WriteFailed());
    // Integers go out lowest byte first whatever their width: 0x11223344 becomes 44 33 22 11, and
    // 0xABCDEF in three bytes becomes EF CD AB.
    EXPECT_TRUE(f.WriteInt32(0x11223344));
    EXPECT_TRUE(f.WriteIntN(0x1234, 2));
    EXPECT_TRUE(f.WriteIntN(0xABCDEF, 3));
    EXPECT_TRUE(f.WriteIntN(0x99, 1));
    // Widths of 5 and 0 are refused without writing, counting or raising the flag. The position
    // below shows it: 4 + 2 + 3 + 1 + 2 = 12, with nothing for these two calls.
    EXPECT_FALSE(f.WriteIntN(0x55, 5));
    EXPECT_FALSE(f.WriteIntN(0x55, 0));
    EXPECT_TRUE(f.WriteBytes("xy", 2));
    EXPECT_EQ(f.GetPosition(), 12);
    EXPECT_TRUE(f.Close());
    // Closing resets the position but keeps the write flag, so the outcome of the finished file
    // can still be asked for afterwards.
    EXPECT_EQ(f.GetPosition(), 0);
    EXPECT_FALSE(f.WriteFailed());
    EXPECT_EQ(ReadFile(p),
              (Bytes{0x44, 0x33, 0x22, 0x11, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x99, 'x', 'y'}));
}

TEST_F(FileTest, ReadPastEndIsStickyAndStillCounts) {
    const std::wstring p = Path(L"five.bin");
    WriteFile(p, Bytes{1, 2, 3, 4, 5});
    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenRead(p));
    EXPECT_FALSE(f.ReadFailed());
    uint8_t buf[16];
    ASSERT_TRUE(f.Read(buf, 5));
    // Five bytes are in the file and all are used up, so this request for ten fails and raises the
    // read flag.
    EXPECT_FALSE(f.Read(buf, 10));
    EXPECT_TRUE(f.ReadFailed());
    // The counter advances by the bytes requested and not by those received: 5 + 10 = 15, although
    // the file has just 5. After a failed read it therefore no longer tells the real place in the
    // file.
    EXPECT_EQ(f.GetPosition(), 15);
    // Later successful reads do not clear the flag; only a new open does.
    ASSERT_TRUE(f.Rewind());
    EXPECT_EQ(f.GetPosition(), 0);
    EXPECT_TRUE(f.Read(buf, 2));
    EXPECT_TRUE(f.ReadFailed());
    f.Close();
    // Closing does not lower the flag either; the reopening below does.
    EXPECT_TRUE(f.ReadFailed());
    ASSERT_TRUE(f.OpenRead(p));
    EXPECT_FALSE(f.ReadFailed());
}

TEST_F(FileTest, SkipBackRereads) {
    const std::wstring p = Path(L"ten.bin");
    WriteFile(p, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenRead(p));
    uint8_t buf[8];
    ASSERT_TRUE(f.Read(buf, 8));
    // Moves are relative to the current position, so -4 from 8 gives 4, and the next read returns
    // bytes 4 to 7 a second time.
    ASSERT_TRUE(f.Skip(-4));
    EXPECT_EQ(f.GetPosition(), 4);
    ASSERT_TRUE(f.Read(buf, 4));
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{4, 5, 6, 7}));
    EXPECT_EQ(f.GetPosition(), 8);
    f.AlignTo(3);  // 8 -> 9
    EXPECT_EQ(f.GetPosition(), 9);
    // The byte read here is 9, which shows that aligning moved the real file place and not just
    // the counter.
    ASSERT_TRUE(f.Read(buf, 1));
    EXPECT_EQ(buf[0], 9);
    f.AlignTo(0);  // no division by zero, nothing moves
    EXPECT_EQ(f.GetPosition(), 10);
    EXPECT_FALSE(f.ReadFailed());
    // The target would be 10 - 1000 = -990. It comes last because a refused move still changes the
    // counter, which would spoil any position check after it.
    EXPECT_FALSE(f.Skip(-1000));  // before the start of the file
}

TEST_F(FileTest, AbsurdMovesSaturateThePosition) {
    // The position follows every move, even refused ones; at the ends of its range it stays
    // put instead of overflowing.
    const std::wstring p = Path(L"ten.bin");
    // Parentheses matter here: this is ten bytes of value 1, while braces would make the two bytes
    // 10 and 1.
    WriteFile(p, Bytes(10, 1));
    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenRead(p));
    // The return value is left unchecked on purpose: whether a file can be positioned far past its
    // end is not the subject, just where the counter ends up.
    f.Skip(INT64_MAX);
    EXPECT_EQ(f.GetPosition(), INT64_MAX);
    f.Skip(1);
    EXPECT_EQ(f.GetPosition(), INT64_MAX);
    // The next multiple of 5 would lie 3 further on, beyond the range of int64_t, so the counter
    // has to stay where it is.
    f.AlignTo(5);  // INT64_MAX is 2 past a multiple of 5
    EXPECT_EQ(f.GetPosition(), INT64_MAX);
    uint8_t buf[16];
    // A read also adds to the counter, so it has to saturate in the same way as a move.
    f.Read(buf, 1);
    EXPECT_EQ(f.GetPosition(), INT64_MAX);

    ASSERT_TRUE(f.Rewind());
    EXPECT_FALSE(f.Skip(-20));
    // The refused move from 0 still counts, leaving the counter negative. That gives the next step
    // a start of -20, from which adding INT64_MIN would overflow downwards.
    EXPECT_EQ(f.GetPosition(), -20);
    EXPECT_FALSE(f.Skip(INT64_MIN));
    EXPECT_EQ(f.GetPosition(), INT64_MIN);
    // In C++ a negative number leaves a negative remainder: INT64_MIN % 3 is -2, so the nearest
    // multiple above lies 2 further on. The check asks just for a multiple of 3, not for that
    // particular one.
    f.AlignTo(3);  // moves forward: no overflow on the way
    EXPECT_EQ(f.GetPosition() % 3, 0);
    // From just above the lower limit this sum again falls below the range, so the counter is held
    // at INT64_MIN once more.
    EXPECT_FALSE(f.Skip(INT64_MIN));
    EXPECT_EQ(f.GetPosition(), INT64_MIN);
}

TEST_F(FileTest, PadTo4WritesOnlyWhatIsMissing) {
    const std::wstring p = Path(L"pad.bin");
    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenWrite(p));
    ASSERT_TRUE(f.WriteBytes("abcdef", 6));
    // Six bytes need two more to reach 8. The false argument pads with 0x00, and the true one
    // further down pads with 0xFF.
    EXPECT_TRUE(f.PadTo4(false));
    EXPECT_EQ(f.GetPosition(), 8);
    // At a multiple of four nothing is written, yet the call reports success, so callers can pad
    // without checking the position first.
    EXPECT_TRUE(f.PadTo4(false));
    EXPECT_EQ(f.GetPosition(), 8);
    ASSERT_TRUE(f.WriteBytes("g", 1));
    // The position is 9 after the single letter, so three filler bytes bring the file to 12.
    EXPECT_TRUE(f.PadTo4(true));
    f.Close();
    EXPECT_EQ(ReadFile(p), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 'g', 0xFF, 0xFF, 0xFF}));
}

TEST_F(FileTest, ClosedObjectRefusesEverythingAndKeepsState) {
    neet::CBinaryFile f;
    uint8_t buf[4] = {0, 0, 0, 0};
    EXPECT_FALSE(f.Read(buf, 4));
    EXPECT_FALSE(f.Write(buf, 4));
    // Without an open file a refused move does not count: the position stays 0 here, unlike a
    // refused move on an open file.
    EXPECT_FALSE(f.Skip(4));
    EXPECT_FALSE(f.Rewind());
    f.AlignTo(4);
    EXPECT_EQ(f.GetPosition(), 0);

    const std::wstring p = Path(L"x.bin");
    ASSERT_TRUE(f.OpenWrite(p));
    ASSERT_TRUE(f.Write(buf, 4));
    // A zero or negative count returns false but is not treated as a write error. The position
    // stays at 4, and the flag is still down after the close.
    EXPECT_FALSE(f.Write(buf, 0));
    EXPECT_FALSE(f.Write(buf, -1));
    EXPECT_EQ(f.GetPosition(), 4);
    f.Close();
    // A write on the closed object is refused without raising the flag, so the flag keeps
    // describing the last file that was open.
    EXPECT_FALSE(f.Write(buf, 4));
    EXPECT_FALSE(f.WriteFailed());
    EXPECT_EQ(f.GetPosition(), 0);
}

TEST_F(FileTest, OpeningUnwritablePathsFails) {
    // Tests run as root, so permissions prove nothing: use paths no one can write.
    const std::wstring paths[] = {Path(L"missing-folder/out.bin"), m_dir.path().toStdWString(),
                                  L""};
    for (const std::wstring& p : paths) {
        // A new object in each pass starts with its flag raised, so this loop shows that a failed
        // open does not lower it. Raising a lowered flag is checked in the next test.
        neet::CBinaryFile f;
        EXPECT_FALSE(f.OpenWrite(p));
        EXPECT_TRUE(f.WriteFailed());
        EXPECT_FALSE(f.WriteInt32(1));
        EXPECT_TRUE(f.WriteFailed());
    }
    // Opening for writing must not create missing parent folders as a side effect.
    EXPECT_FALSE(QDir(m_dir.path() + "/missing-folder").exists());
}

TEST_F(FileTest, FailedOpenAfterCleanRunRaisesTheFlag) {
    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenWrite(Path(L"ok.bin")));
    ASSERT_TRUE(f.WriteInt32(7));
    EXPECT_FALSE(f.WriteFailed());
    // The object still has ok.bin open at this point. The failed open leaves it closed, as IsOpen
    // shows below, so later writes cannot land in the earlier file.
    EXPECT_FALSE(f.OpenWrite(Path(L"missing-folder/out.bin")));
    EXPECT_TRUE(f.WriteFailed());  // a writer testing only the flag must see the failure
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.OpenRead(Path(L"no-such-file")));
    EXPECT_TRUE(f.ReadFailed());
}

TEST_F(FileTest, FolderDoesNotOpenForReading) {
    neet::CBinaryFile f;
    // On Linux a plain fopen in read mode accepts a folder and just the reads fail afterwards, so
    // the refusal has to be made when opening.
    EXPECT_FALSE(f.OpenRead(m_dir.path().toStdWString()));
    EXPECT_TRUE(f.ReadFailed());
    neet::CFileBuffer buffer;
    EXPECT_FALSE(buffer.Load(m_dir.path().toStdWString()));
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST_F(FileTest, FullDeviceSetsWriteFailed) {
    // On Linux this device accepts an open but answers each write with "no space left", which
    // gives a disk-full error without filling a disk. Systems without it skip the test.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    {
        // A small write is buffered; the failure shows when the buffer is flushed on close.
        neet::CBinaryFile f;
        ASSERT_TRUE(f.OpenWrite(L"/dev/full"));
        EXPECT_TRUE(f.WriteInt32(1));
        // The four bytes reach the device just now, so the result of closing is the first sign of
        // the loss. A caller that checks the writes alone would miss it.
        EXPECT_FALSE(f.Close());
        EXPECT_TRUE(f.WriteFailed());
    }
    {
        neet::CBinaryFile f;
        ASSERT_TRUE(f.OpenWrite(L"/dev/full"));
        // One mebibyte is more than the write buffer holds, so this time the error appears in the
        // write call itself and not at closing.
        const Bytes big(1 << 20, 0x5A);
        EXPECT_FALSE(f.Write(big.data(), int64_t(big.size())));
        EXPECT_TRUE(f.WriteFailed());
        // A failed write counts in full, as a failed read does, so the position is no proof of
        // what reached the file.
        EXPECT_EQ(f.GetPosition(), int64_t(big.size()));
        f.Close();
        EXPECT_TRUE(f.WriteFailed());
    }
}

TEST_F(FileTest, AppendExtendsOrCreates) {
    const std::wstring p = Path(L"log.bin");
    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenAppend(p));  // missing: created
    ASSERT_TRUE(f.WriteBytes("ab", 2));
    f.Close();
    ASSERT_TRUE(f.OpenAppend(p));
    // Positions in append mode count from the point of opening and not from the start of the file:
    // two bytes exist already, yet the counter reads 0, and 3 after three more bytes.
    EXPECT_EQ(f.GetPosition(), 0);
    ASSERT_TRUE(f.WriteBytes("cde", 3));
    EXPECT_EQ(f.GetPosition(), 3);
    f.Close();
    EXPECT_EQ(ReadFile(p), (Bytes{'a', 'b', 'c', 'd', 'e'}));
}

TEST_F(FileTest, CopyFromCopiesInChunks) {
    Bytes data(10000);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats. The chunk
    // length of 333 is no multiple of 256, so a chunk that was repeated or left out would change
    // the result.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    const std::wstring src = Path(L"src.bin");
    const std::wstring dst = Path(L"dst.bin");
    WriteFile(src, data);
    neet::CBinaryFile in;
    neet::CBinaryFile out;
    ASSERT_TRUE(in.OpenRead(src));
    ASSERT_TRUE(out.OpenWrite(dst));
    // Starting at 100 shows that copying goes on from the source's current position and does not
    // rewind it.
    ASSERT_TRUE(in.Skip(100));
    uint8_t scratch[333];
    // 5000 bytes through a buffer of 333 take 15 full chunks, which is 4995 bytes, and a last one
    // of 5. That last chunk must be cut to the remainder, or too much would be read and written.
    out.CopyFrom(in, scratch, sizeof(scratch), 5000);
    // A count of zero changes neither object: the positions below are still 100 + 5000 and 5000,
    // and both flags are down.
    out.CopyFrom(in, scratch, sizeof(scratch), 0);
    EXPECT_EQ(in.GetPosition(), 5100);
    EXPECT_EQ(out.GetPosition(), 5000);
    EXPECT_FALSE(in.ReadFailed());
    EXPECT_FALSE(out.WriteFailed());
    out.Close();
    EXPECT_EQ(ReadFile(dst), Bytes(data.begin() + 100, data.begin() + 5100));
}

TEST_F(FileTest, CopyFromShortSourceWritesNoStaleBytes) {
    const std::wstring src = Path(L"short.bin");
    const std::wstring dst = Path(L"dst.bin");
    WriteFile(src, Bytes(50, 0x11));
    neet::CBinaryFile in;
    neet::CBinaryFile out;
    ASSERT_TRUE(in.OpenRead(src));
    ASSERT_TRUE(out.OpenWrite(dst));
    uint8_t scratch[32];
    // A filler that differs from the source's 0x11 makes buffer bytes that were never read
    // recognisable if they reach the target.
    std::fill(scratch, scratch + 32, 0xEE);
    // Of the 50 source bytes the first chunk takes 32. The second asks for 32 again but finds 18,
    // so that read fails and none of the chunk is written.
    out.CopyFrom(in, scratch, sizeof(scratch), 100);
    EXPECT_TRUE(in.ReadFailed());
    // The target's flag is raised too although no write to the device failed, so a caller that
    // watches just the output still learns that the copy is incomplete.
    EXPECT_TRUE(out.WriteFailed());
    out.Close();
    const Bytes written = ReadFile(dst);
    EXPECT_EQ(written, Bytes(32, 0x11));  // the whole first chunk only
}

TEST_F(FileTest, NonAsciiNamesWork) {
    // The names cover Japanese, accented Latin, Cyrillic and an emoji outside the 16-bit range,
    // which takes two units in a QString but one wchar_t on Linux.
    const std::wstring names[] = {L"\u65e5\u672c\u8a9e.mdp", L"caf\u00e9 \u00c5ngstr\u00f6m.png",
                                  L"\U0001F3A8 brush.bs",
                                  L"\u0440\u0438\u0441\u0443\u043d\u043e\u043a"};
    for (const std::wstring& name : names) {
        const std::wstring p = Path(name);
        neet::CBinaryFile f;
        ASSERT_TRUE(f.OpenWrite(p));
        ASSERT_TRUE(f.WriteBytes("data", 4));
        ASSERT_TRUE(f.Close());
        // The name on disk is exactly the one asked for.
        EXPECT_TRUE(
            QDir(m_dir.path()).entryList(QDir::Files).contains(QString::fromStdWString(name)));
        EXPECT_TRUE(neet::FileExists(p));
        EXPECT_EQ(neet::GetFileSize(p), 4);
        EXPECT_EQ(neet::GetFileName(p), name);
        neet::CFileBuffer buffer;
        ASSERT_TRUE(buffer.Load(p));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), 4), "data");
        // The caller owns the returned C stream and has to close it with fclose.
        FILE* raw = neet::OpenFileW(p, L"rb");
        ASSERT_NE(raw, nullptr);
        fclose(raw);
        // The file exists by now, so the answer must be another, still unused name in the same
        // script. Copying to it also tests that name on disk.
        const std::wstring copy = neet::MakeUniquePath(p);
        EXPECT_NE(copy, p);
        ASSERT_TRUE(neet::CopyFile(p, copy));
        EXPECT_TRUE(neet::FilesEqual(p, copy));
        ASSERT_TRUE(f.OpenAppend(p));
        ASSERT_TRUE(f.WriteBytes("!", 1));
        f.Close();
        // Four bytes from the first writing and one appended make 5. Had appending opened some
        // other spelling of the name, the size would still be 4.
        EXPECT_EQ(neet::GetFileSize(p), 5);
    }
    const std::wstring folder = Path(L"\u30d5\u30a9\u30eb\u30c0/\u5b50");
    neet::MakePath(folder);
    EXPECT_TRUE(neet::DirExists(folder));
    // Just the innermost folder is named here, and it has to be empty to be removed.
    neet::RemoveDir(folder);
    EXPECT_FALSE(neet::DirExists(folder));
}

TEST_F(FileTest, FileBufferLoadKeepsPreviousContentOnFailure) {
    const std::wstring full = Path(L"full.bin");
    const std::wstring empty = Path(L"empty.bin");
    WriteFile(full, Bytes{1, 2, 3});
    WriteFile(empty, Bytes{});
    neet::CFileBuffer buffer;
    // A failed load into a fresh buffer leaves the data pointer null.
    EXPECT_FALSE(buffer.Load(Path(L"missing.bin")));
    EXPECT_EQ(buffer.GetData(), nullptr);
    ASSERT_TRUE(buffer.Load(full));
    EXPECT_EQ(buffer.GetSize(), 3);
    // An empty file counts as a failed load, so a successful one guarantees at least one byte.
    // Like the missing file after it, it leaves the three bytes loaded before in place.
    EXPECT_FALSE(buffer.Load(empty));
    EXPECT_FALSE(buffer.Load(Path(L"missing.bin")));
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 3);
    EXPECT_EQ(Bytes(buffer.GetData(), buffer.GetData() + 3), (Bytes{1, 2, 3}));
    buffer.Free();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0);
}

TEST_F(FileTest, FilesEqualComparesEveryBlock) {
    Bytes data(9000, 0x42);
    // Files a and b match. File c differs from them in its very last byte, and "short" has the
    // same bytes but one fewer, so a comparison has to look at both the length and the last,
    // partly filled block.
    WriteFile(Path(L"a"), data);
    WriteFile(Path(L"b"), data);
    data[8999] ^= 1;  // in the third 4096-byte block
    WriteFile(Path(L"c"), data);
    WriteFile(Path(L"short"), Bytes(8999, 0x42));
    WriteFile(Path(L"e1"), Bytes{});
    WriteFile(Path(L"e2"), Bytes{});
    EXPECT_TRUE(neet::FilesEqual(Path(L"a"), Path(L"b")));
    EXPECT_FALSE(neet::FilesEqual(Path(L"a"), Path(L"c")));
    EXPECT_FALSE(neet::FilesEqual(Path(L"a"), Path(L"short")));
    EXPECT_TRUE(neet::FilesEqual(Path(L"e1"), Path(L"e2")));
    EXPECT_FALSE(neet::FilesEqual(Path(L"m1"), Path(L"m2")));  // missing files are not equal
    EXPECT_FALSE(neet::FilesEqual(Path(L"e1"), Path(L"m1")));
}

TEST_F(FileTest, CopyFileReplacesTarget) {
    WriteFile(Path(L"src"), Bytes{1, 2, 3});
    // The old target is longer than the source, so overwriting without cutting the file would
    // leave two 9s at the end.
    WriteFile(Path(L"dst"), Bytes{9, 9, 9, 9, 9});
    EXPECT_TRUE(neet::CopyFile(Path(L"src"), Path(L"dst")));
    EXPECT_EQ(ReadFile(Path(L"dst")), (Bytes{1, 2, 3}));
    // A failed copy must not leave an empty target behind, as one that opened its output first
    // would.
    EXPECT_FALSE(neet::CopyFile(Path(L"missing"), Path(L"dst2")));
    EXPECT_FALSE(neet::FileExists(Path(L"dst2")));
}

TEST_F(FileTest, CopyFileOntoUnremovableTargetFails) {
    // A non-empty folder cannot be removed as a file, even by root.
    WriteFile(Path(L"src"), Bytes{1, 2, 3});
    const std::wstring target = Path(L"target");
    neet::MakePath(target);
    WriteFile(target + L"/inside", Bytes{7});
    EXPECT_FALSE(neet::CopyFile(Path(L"src"), target));
    // After a refused copy both the source and the content of the target folder have to be as they
    // were.
    EXPECT_EQ(ReadFile(Path(L"src")), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFile(target + L"/inside"), (Bytes{7}));
}

TEST_F(FileTest, CopyFileOntoItselfKeepsTheFile) {
    WriteFile(Path(L"self"), Bytes{4, 5, 6});
    EXPECT_FALSE(neet::CopyFile(Path(L"self"), Path(L"self")));
    // The same file is spelled differently here, so comparing path strings would not recognise it.
    // A copy that clears its target before reading would then destroy the sole copy of the data.
    EXPECT_FALSE(neet::CopyFile(Path(L"self"), m_dir.path().toStdWString() + L"/./self"));
    EXPECT_EQ(ReadFile(Path(L"self")), (Bytes{4, 5, 6}));
}

TEST_F(FileTest, RemoveAndFolders) {
    WriteFile(Path(L"gone"), Bytes{1});
    neet::RemoveFile(Path(L"gone"));
    EXPECT_FALSE(neet::FileExists(Path(L"gone")));
    // A missing file has size 0, the same as an empty one, so the size alone cannot tell whether a
    // file exists.
    EXPECT_EQ(neet::GetFileSize(Path(L"gone")), 0);
    neet::MakePath(Path(L"d1/d2/d3"));
    EXPECT_TRUE(neet::DirExists(Path(L"d1/d2/d3")));
    neet::RemoveDir(Path(L"d1/d2"));  // not empty: stays
    EXPECT_TRUE(neet::DirExists(Path(L"d1/d2")));
    EXPECT_FALSE(neet::DirExists(Path(L"nope")));
}

// Names beginning with ':' are Qt's resource paths; here they are plain files in the current
// folder, so the test works in a temporary folder made current.
class ColonPathTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // The old folder has to be remembered before the switch. The current folder belongs to the
        // whole process, and the tests that follow depend on it.
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    // gtest calls this before it destroys the fixture, so the temporary folder is no longer the
    // current one when it is deleted.
    void TearDown() override { QDir::setCurrent(m_previous); }

    QString m_previous;
};

TEST_F(ColonPathTest, EveryFunctionSeesThePlainFile) {
    // The helper gets an absolute path. QFile looks for resources just when a colon comes first,
    // so this form creates an ordinary file.
    WriteFile(Path(L":a.png"), Bytes{1, 2, 3});
    const std::wstring a = L":a.png";
    EXPECT_TRUE(neet::FileExists(a));
    EXPECT_FALSE(neet::DirExists(a));
    EXPECT_EQ(neet::GetFileSize(a), 3);
    EXPECT_EQ(neet::GetFileName(a), a);
    EXPECT_EQ(neet::GetExtension(a), L".png");
    // Taken from the current folder and not from the fixture, since a temporary path that contains
    // a link may read differently once it is current.
    const std::wstring here = QDir::currentPath().toStdWString() + L"/";
    EXPECT_EQ(neet::GetDirectory(a), here);

    // A save must never pick the existing file.
    EXPECT_EQ(neet::MakeUniquePath(a), here + L":a_2.png");

    neet::CFileBuffer buffer;
    ASSERT_TRUE(buffer.Load(a));
    EXPECT_EQ(Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize()), (Bytes{1, 2, 3}));

    neet::CBinaryFile f;
    ASSERT_TRUE(f.OpenRead(a));
    f.Close();
    // Appending keeps what is there.
    ASSERT_TRUE(f.OpenAppend(a));
    ASSERT_TRUE(f.WriteBytes("\x04", 1));
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(ReadFile(Path(L":a.png")), (Bytes{1, 2, 3, 4}));

    const std::wstring b = L":b.png";
    WriteFile(Path(b), Bytes{9});
    ASSERT_TRUE(neet::CopyFile(a, b));  // replaces the existing target
    EXPECT_EQ(ReadFile(Path(b)), (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(neet::FilesEqual(a, b));
    EXPECT_FALSE(neet::CopyFile(a, a));
    EXPECT_EQ(ReadFile(Path(a)), (Bytes{1, 2, 3, 4}));
    neet::RemoveFile(b);
    // Asked of Qt with an absolute path, so the answer does not depend on the colon handling under
    // test.
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/:b.png"));
    EXPECT_FALSE(neet::FileExists(b));

    neet::MakePath(L":dir/:inner");
    // Both levels carry a colon, and the absolute path confirms that the folders really were made
    // on disk under those names.
    EXPECT_TRUE(QDir(m_dir.path() + "/:dir/:inner").exists());
    EXPECT_TRUE(neet::DirExists(L":dir/:inner"));
    neet::RemoveDir(L":dir/:inner");
    EXPECT_FALSE(QDir(m_dir.path() + "/:dir/:inner").exists());
    EXPECT_FALSE(neet::DirExists(L":dir/:inner"));
}

// A one-file resource tree in Qt's binary resource format (version 1), so that a resource
// exists whatever the Qt build holds.
QByteArray OneFileResource(const QString& name, const QByteArray& content) {
    QByteArray blob;
    // Numbers in this format are big-endian, so the highest byte is appended first whatever the
    // byte order of the machine.
    auto put32 = [&blob](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) blob.append(char(v >> shift));
    };
    auto put16 = [&blob](uint32_t v) {
        blob.append(char(v >> 8));
        blob.append(char(v));
    };
    // The header takes 20 bytes: four letters, the version and three offsets of four bytes each.
    // Two tree nodes of 14 bytes put the names at 48. With the nine-letter "probe.txt" the name
    // entry takes 6 + 18 bytes, so the payload begins at 72. These offsets must match the bytes
    // appended below.
    const uint32_t tree = 20;
    const uint32_t names = tree + 2 * 14;
    const uint32_t payload = names + 6 + 2 * uint32_t(name.size());
    blob.append("qres");
    put32(1);
    put32(tree);
    // The header gives the payload offset before that of the names, although the names come first
    // in the data.
    put32(payload);
    put32(names);
    // Root folder: its one child is node 1.
    put32(0);
    // 0x02 is the folder flag. Nodes with it go on with a child count and the index of the first
    // child, while file nodes hold country, language and payload offset in the same space.
    put16(0x02);
    put32(1);
    put32(1);
    // The file: name at 0, no flags, any country, the C locale, payload at 0.
    put32(0);
    put16(0);
    put16(0);
    put16(1);
    put32(0);
    uint32_t hash = 0;  // Qt's string hash, which the tree's lookup compares first
    for (const QChar c : name) {
        // Each character shifts the hash by four bits: 'p' (0x70) followed by 'r' (0x72) gives
        // 0x772. Once the top four bits fill up they are folded into bits 5 to 8 and cleared,
        // which keeps the value within 28 bits.
        hash = (hash << 4) + c.unicode();
        hash ^= (hash & 0xF0000000u) >> 23;
        hash &= 0x0FFFFFFFu;
    }
    // The length counts 16-bit units, the same units the loop below writes with two bytes each.
    put16(uint32_t(name.size()));
    put32(hash);
    for (const QChar c : name) put16(c.unicode());
    put32(uint32_t(content.size()));
    blob.append(content);
    return blob;
}

TEST_F(ColonPathTest, ResourcesAreNotFiles) {
    const QByteArray blob = OneFileResource(QStringLiteral("probe.txt"), "resource");
    // Qt keeps the pointer and does not copy the data, so the blob has to outlive the
    // registration. Unregistering at the end needs the same pointer.
    ASSERT_TRUE(QResource::registerResource(reinterpret_cast<const uchar*>(blob.constData())));
    // Qt itself sees the resource...
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/probe.txt")));
    const std::wstring path = L":/probe.txt";
    // ...but to these functions it is the missing file "probe.txt" in the folder ":".
    EXPECT_FALSE(neet::FileExists(path));
    EXPECT_EQ(neet::GetFileSize(path), 0);
    neet::CFileBuffer buffer;
    EXPECT_FALSE(buffer.Load(path));
    neet::CBinaryFile f;
    EXPECT_FALSE(f.OpenRead(path));
    // A free name comes back exactly as it was given, still relative. In the test above, a taken
    // one came back as an absolute path.
    EXPECT_EQ(neet::MakeUniquePath(path), path);
    EXPECT_FALSE(neet::CopyFile(path, L"copy.txt"));
    EXPECT_FALSE(neet::FileExists(L"copy.txt"));

    // Once that file exists, it is what every function reads.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral(":")));
    // From here on the plain file and the resource answer to the same text but hold different
    // content, "file" and "resource", so a read shows which one was used.
    WriteFile(Path(L":/probe.txt"), Bytes{'f', 'i', 'l', 'e'});
    EXPECT_TRUE(neet::FileExists(path));
    EXPECT_EQ(neet::GetFileSize(path), 4);
    ASSERT_TRUE(buffer.Load(path));
    EXPECT_EQ(Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize()),
              (Bytes{'f', 'i', 'l', 'e'}));
    ASSERT_TRUE(neet::CopyFile(path, L"copy.txt"));
    EXPECT_EQ(ReadFile(Path(L"copy.txt")), (Bytes{'f', 'i', 'l', 'e'}));
    EXPECT_NE(neet::MakeUniquePath(path), path);
    neet::RemoveFile(path);
    // The plain file is gone while Qt still finds the resource, so the removal acted on the disk.
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/:/probe.txt"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/probe.txt")));

    EXPECT_TRUE(QResource::unregisterResource(reinterpret_cast<const uchar*>(blob.constData())));
}

TEST(PathHelpers, ExtensionsAndNames) {
    struct Case {
        std::wstring path, name, ext, extLower;
    };
    // The extension starts at the last dot of the file name, so the dot in "a.b" is ignored and
    // "archive.tar.GZ" gives ".GZ". A name such as ".hidden" counts as extension as a whole.
    // Lowering touches just the ASCII letters: the accented capital stays as it is.
    const Case cases[] = {
        {L"/work/pic.PNG", L"pic.PNG", L".PNG", L".png"},
        {L"/a.b/readme", L"readme", L"", L""},
        {L"/a/archive.tar.GZ", L"archive.tar.GZ", L".GZ", L".gz"},
        {L"/a/.hidden", L".hidden", L".hidden", L".hidden"},
        {L"/a/folder/", L"", L"", L""},
        {L"Photo.\u00c9PNG", L"Photo.\u00c9PNG", L".\u00c9PNG", L".\u00c9png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neet::GetFileName(c.path), c.name);
        EXPECT_EQ(neet::GetExtension(c.path), c.ext);
        EXPECT_EQ(neet::GetExtensionLower(c.path), c.extLower);
    }
}

TEST(PathHelpers, ReplaceExtensionLooksOnlyAtTheFileName) {
    struct Case {
        std::wstring path, ext, expected;
    };
    // An extension is replaced but never added: "readme" stays "readme" even when ".txt" is asked
    // for. With several dots just the last part changes, so "a.tar.gz" becomes "a.tar.zip".
    const Case cases[] = {
        {L"/work/pic.png", L".mdp", L"/work/pic.mdp"},
        {L"/work/pic.png", L"", L"/work/pic"},
        {L"/work/a.tar.gz", L".zip", L"/work/a.tar.zip"},
        {L"/work/readme", L".txt", L"/work/readme"},
        // A dot in a folder name is not the file's extension.
        {L"/a.b/readme", L".txt", L"/a.b/readme"},
        {L"/work/folder/", L".txt", L"/work/folder/"},
        {L"name.png", L".jpg", L"name.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neet::ReplaceExtension(c.path, c.ext), c.expected);
    }
}

TEST_F(FileTest, DirectoryIsAbsoluteWithSlash) {
    const std::wstring dir = neet::GetDirectory(Path(L"x.png"));
    EXPECT_EQ(dir, m_dir.path().toStdWString() + L"/");
    // A bare name is resolved against the current folder, so the result is absolute here as well.
    const std::wstring rel = neet::GetDirectory(L"x.png");
    EXPECT_EQ(rel, QDir::currentPath().toStdWString() + L"/");
}

TEST_F(FileTest, MakeUniquePathCountsUp) {
    EXPECT_EQ(neet::MakeUniquePath(Path(L"pic.png")), Path(L"pic.png"));
    WriteFile(Path(L"pic.png"), Bytes{1});
    // Counting starts at 2, and the number goes before the extension. With "pic.png" and
    // "pic_2.png" both present the next answer is "pic_3.png"; a name without extension gets the
    // number at its end.
    EXPECT_EQ(neet::MakeUniquePath(Path(L"pic.png")), Path(L"pic_2.png"));
    WriteFile(Path(L"pic_2.png"), Bytes{1});
    EXPECT_EQ(neet::MakeUniquePath(Path(L"pic.png")), Path(L"pic_3.png"));
    WriteFile(Path(L"data"), Bytes{1});
    EXPECT_EQ(neet::MakeUniquePath(Path(L"data")), Path(L"data_2"));
}

TEST(PathHelpers, TempFolderAndSharedPath) {
    const std::wstring temp = neet::GetTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'/');
    EXPECT_TRUE(neet::DirExists(temp));
    // The shared path is state of the whole process, so this check needs to run before anything
    // sets it. The value set below also stays for later tests in the same process.
    EXPECT_TRUE(neet::GetSharedPath().empty());
    neet::SetSharedPath(L"/usr/share/color/icc/\u30c7\u30a3\u30b9\u30d7\u30ec\u30a4.icc");
    EXPECT_EQ(neet::GetSharedPath(),
              L"/usr/share/color/icc/\u30c7\u30a3\u30b9\u30d7\u30ec\u30a4.icc");
}

}  // namespace file_test
