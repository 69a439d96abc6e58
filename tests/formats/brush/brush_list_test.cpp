// Brush list files and their storage: groups, the active entry, versions, refused and damaged
// files, the list replaced in one step through its temporary (injected failures and a killed
// writer leave the previous list byte for byte), the temporary as the fallback of a missing
// list, and the older INI lists and group files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/io/atomic_file.h"
#include "formats/brush/brush_list_file.h"
#include "formats/brush/brush_list_store.h"

namespace brush_list_test {

using neet::CBrushInfo;
using neet::TBrushGroup;
using Brushes = std::vector<CBrushInfo>;
using Groups = std::vector<TBrushGroup>;

// GoogleTest builds a new fixture for every test, so each one works in its own temporary directory
// and can reuse names such as BrushNew.xml. QTemporaryDir deletes the directory with the fixture.
class BrushListTest : public ::testing::Test {
protected:
    std::wstring Path(const QString& name) const { return dir.filePath(name).toStdWString(); }
    // WriteOnly truncates, so a loop can write the same name again without leftovers of the
    // previous case. The file closes at the end of the helper, which flushes it before a reader
    // opens it. A failed ASSERT here leaves only this helper, not the calling test.
    void Put(const QString& name, const QByteArray& bytes) const {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A missing file and an empty one both give an empty array. Where that difference matters, a
    // test has to check Exists or test the bytes for emptiness first.
    QByteArray Get(const QString& name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const QString& name) const { return QFile::exists(dir.filePath(name)); }

    QTemporaryDir dir;
};

// The first brush points at group 0, which OneGroup supplies, so the index is in range when both
// are saved together. The second sets no group and is expected back as -1.
Brushes TwoBrushes() {
    Brushes list(2);
    list[0].name = L"Pen A";
    list[0].SetSize(3, true);
    list[0].group = 0;
    list[1].SetType(neet::kBrushWc);
    list[1].name = L"Wässer";
    list[1].SetSize(40, true);
    return list;
}

Groups OneGroup() {
    TBrushGroup g;
    g.name = L"Inks";
    g.expanded = false;
    return {g};
}

// A list text with the given inner elements of "Root".
QByteArray ListText(const std::string& inner) {
    return QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Root>" + inner +
                                     "</Root>");
}

// Writes a list and reads it back, comparing the fields that a list file must carry, with one
// non-ASCII name among them.
TEST_F(BrushListTest, RoundTripKeepsBrushesGroupsAndIndices) {
    const Brushes list = TwoBrushes();
    ASSERT_TRUE(neet::WriteBrushListXml(Path("BrushNew.xml"), list, OneGroup(), 1, 12));
    Brushes back;
    Groups groups;
    // -5 is neither of the written values 1 and 12, so an index or scroll position that the reader
    // failed to set would show.
    int index = -5, scroll = -5;
    ASSERT_TRUE(neet::ReadBrushListXml(Path("BrushNew.xml"), back, groups, index, scroll));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, L"Pen A");
    EXPECT_EQ(back[0].group, 0);
    EXPECT_DOUBLE_EQ(back[0].R, 3);
    EXPECT_EQ(back[1].name, L"Wässer");
    EXPECT_EQ(back[1].kind, neet::kBrushWc);
    EXPECT_EQ(back[1].group, -1);
    // The serial belongs to the brush object in memory: a brush that is read gets another one
    // instead of the serial of the brush that was written.
    EXPECT_NE(back[0].serial, list[0].serial);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, L"Inks");
    EXPECT_FALSE(groups[0].expanded);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(scroll, 12);
}

TEST_F(BrushListTest, WrittenListIsWellFormedForXmllint) {
    Brushes list = TwoBrushes();
    // The name holds the five characters that XML has to escape and one outside ASCII, so a
    // mistake in escaping or encoding makes the file malformed.
    list[0].name = L"<&\"'> \x00e9";
    CBrushInfo unified;
    unified.SetType(neet::kBrushUnified);
    // A parameter set that is not enabled is left out by the writer. Enabling one makes the file
    // contain the nested stroke elements, so xmllint sees those as well.
    unified.property.params[0].uEnabled = 1;
    list.push_back(unified);
    // The save is checked before xmllint is looked up, so a failing writer is reported even on a
    // machine where the rest is skipped.
    ASSERT_TRUE(neet::saveBrushXml(Path("BrushNew.xml"), list, OneGroup(), 0));
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    QProcess p;
    p.start(xmllint, {"--noout", dir.filePath("BrushNew.xml")});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Runs small list texts through the reader and compares the result with everything the caller
// passed in, because a false result does not mean that nothing was changed.
TEST_F(BrushListTest, GroupsVersionsAndActiveTable) {
    struct Case {
        const char* inner;
        bool result;
        size_t brushes;     // the caller's vector holds 7 before
        size_t groups;      // the caller's vector holds 4 before
        int index, scroll;  // scroll is 99 before
        // -2 can serve as the marker because the reader turns group values below -1 into -1, so no
        // brush that was read can hold it.
        int secondGroup;    // group of brush 1, or -2 when there is none
    };
    // The Active rows show the order of reading: with index='x' the index is 0 and the scroll
    // position keeps 99, although scrollPos='12' is fine, while with index='4' scrollPos='y' the 4
    // stays and only the scroll position keeps 99. Empty texts read as 0. The index is not checked
    // against the number of brushes: 3 is accepted with a single brush.
    const Case cases[] = {
        // A stray group index becomes -1; so does one below -1.
        {"<Brushes><Brush group='0'/><Brush group='5'/></Brushes>"
         "<Groups><Group name='a'/><Group/><Group/></Groups>",
         true, 2, 3, 0, 99, -1},
        {"<Brushes><Brush/><Brush group='-3'/></Brushes><Groups><Group/></Groups>", true, 2, 1, 0,
         99, -1},
        {"<Brushes><Brush/><Brush group='2'/></Brushes><Groups><Group/><Group/><Group/></Groups>",
         true, 2, 3, 0, 99, 2},
        // No "Brushes": the caller's brushes stay and the result is false; groups still read.
        {"<Groups><Group name='x' expand='true'/></Groups>", false, 7, 1, 0, 99, -2},
        {"<Brushes/>", false, 0, 4, 0, 99, -2},
        {"<Brushes><Brush R='x'/><Brush R='y'/></Brushes>", false, 2, 4, 0, 99, -1},
        {"<Brushes><Brush/></Brushes><Active index='3' scrollPos='12'/>", true, 1, 4, 3, 12, -2},
        {"<Brushes><Brush/></Brushes><Active index='' scrollPos=''/>", true, 1, 4, 0, 0, -2},
        {"<Brushes><Brush/></Brushes><Active index='x' scrollPos='12'/>", true, 1, 4, 0, 99, -2},
        {"<Brushes><Brush/></Brushes><Active index='4' scrollPos='y'/>", true, 1, 4, 4, 99, -2},
    };
    for (const Case& c : cases) {
        // Every case starts from 7 brushes and 4 groups, counts that no case's text contains, so a
        // vector left alone can be told from one that was replaced.
        Brushes brushes(7);
        Groups groups(4);
        int index = -1, scroll = 99;
        Put("list.xml", ListText(c.inner));
        EXPECT_EQ(neet::ReadBrushListXml(Path("list.xml"), brushes, groups, index, scroll),
                  c.result)
            << c.inner;
        EXPECT_EQ(brushes.size(), c.brushes) << c.inner;
        EXPECT_EQ(groups.size(), c.groups) << c.inner;
        EXPECT_EQ(index, c.index) << c.inner;
        EXPECT_EQ(scroll, c.scroll) << c.inner;
        // The size is asserted before the access, since a reader that returned fewer brushes would
        // otherwise send the check past the end of the vector.
        if (c.secondGroup != -2) {
            ASSERT_GE(brushes.size(), 2u);
            EXPECT_EQ(brushes[1].group, c.secondGroup) << c.inner;
        }
    }
}

// Only the text "true" expands a group: a missing key and 'yes' both read as collapsed. A missing
// name becomes an empty one, and the group still keeps its place, which matters because brushes
// refer to groups by position.
TEST_F(BrushListTest, GroupsWithoutKeys) {
    Put("list.xml", ListText("<Brushes><Brush/></Brushes><Groups><Group/><Group name='Ö' "
                             "expand='true'/><Group expand='yes'/></Groups>"));
    Brushes brushes;
    Groups groups;
    int index = 0, scroll = 0;
    ASSERT_TRUE(neet::ReadBrushListXml(Path("list.xml"), brushes, groups, index, scroll));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_FALSE(groups[0].expanded);
    EXPECT_EQ(groups[0].name, L"");
    EXPECT_TRUE(groups[1].expanded);
    EXPECT_EQ(groups[1].name, L"Ö");
    EXPECT_FALSE(groups[2].expanded);
}

// A version that is missing, unreadable or 0 is treated alike: the bitmap brush gets the upgrade
// and its option2 of 3 comes out as 50. With version 1 the 3 stays.
TEST_F(BrushListTest, VersionSelectsTheOptionUpgrade) {
    const std::string brush = "<Brushes><Brush type='bitmap' option2='3' option3='40'/></Brushes>";
    const std::pair<std::string, int> cases[] = {
        {"", 50},
        {"<Version ver='x'/>", 50},
        {"<Version/>", 50},
        {"<Version ver='0'/>", 50},
        {"<Version ver='1'/>", 3},
    };
    for (const auto& c : cases) {
        // The Version element comes after Brushes here and still decides how the brushes are read.
        // A reader that took the elements strictly in document order would apply the wrong version
        // to the last case.
        Put("list.xml", ListText(brush + c.first));
        Brushes brushes;
        Groups groups;
        int index = 0, scroll = 0;
        ASSERT_TRUE(neet::ReadBrushListXml(Path("list.xml"), brushes, groups, index, scroll));
        EXPECT_EQ(brushes[0].options.values[2], c.second) << c.first;
    }
}

// The two formats treat the limit differently. An XML list with exactly the maximum is accepted
// and one more entry refuses the whole file, while an INI list that is too long is cut to the
// maximum.
TEST_F(BrushListTest, EntryLimitIsExact) {
    std::string at = "<Brushes>";
    for (int i = 0; i < neet::kMaxBrushListEntries; ++i) at += "<Brush/>";
    at += "</Brushes>";
    Put("list.xml", ListText(at));
    Brushes brushes;
    Groups groups;
    int index = 0, scroll = 0;
    EXPECT_TRUE(neet::ReadBrushListXml(Path("list.xml"), brushes, groups, index, scroll));
    EXPECT_EQ(brushes.size(), size_t(neet::kMaxBrushListEntries));

    QByteArray ini;
    // The loop includes the limit itself, so the text has one section too many, and the expected
    // count shows that the last one was dropped.
    for (int i = 0; i <= neet::kMaxBrushListEntries; ++i)
        ini += QByteArray("[") + QByteArray::number(i) + "]\nname=b\n";
    Put("Brush.ini", ini);
    Brushes legacy;
    EXPECT_EQ(neet::loadLegacyBrushIni(Path("Brush.ini"), legacy, index),
              neet::kMaxBrushListEntries);
}

// A text that is refused as a whole must not touch the caller's brushes, groups or scroll
// position. Only the active index changes.
TEST_F(BrushListTest, RefusedFilesLeaveEverything) {
    std::string many = "<Brushes>";
    // One entry more than the limit. The list must be refused as a whole, not shortened, or saving
    // it again would lose brushes.
    for (int i = 0; i <= neet::kMaxBrushListEntries; ++i) many += "<Brush/>";
    many += "</Brushes>";
    // The third text is well-formed but has another root element, the fourth closes its elements
    // in the wrong order, and the last is a long run of opening brackets.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not xml"),
        QByteArray("<?xml version=\"1.0\"?><Other><Brushes><Brush/></Brushes></Other>"),
        QByteArray("<Root><Brushes><Brush></Root>"),
        ListText(many),
        QByteArray(5000, '<'),
    };
    for (const QByteArray& bytes : cases) {
        Put("list.xml", bytes);
        Brushes brushes(3);
        Groups groups(2);
        int index = 5, scroll = 7;
        EXPECT_FALSE(neet::ReadBrushListXml(Path("list.xml"), brushes, groups, index, scroll))
            << bytes.left(60).toStdString();
        EXPECT_EQ(brushes.size(), 3u);
        EXPECT_EQ(groups.size(), 2u);
        // The index is reset to 0 even when the file is refused, whereas LoadBrushListFile leaves
        // the caller's index alone. Code that calls the reader directly has to allow for this.
        EXPECT_EQ(index, 0);
        EXPECT_EQ(scroll, 7);
    }
    Brushes brushes(1);
    Groups groups;
    int index = 0, scroll = 0;
    EXPECT_FALSE(neet::ReadBrushListXml(Path("missing.xml"), brushes, groups, index, scroll));
    EXPECT_EQ(brushes.size(), 1u);
}

// Damages a good list in thousands of ways and decodes it from memory. The return value is ignored
// on purpose, because some damaged texts are still valid lists; what counts is that the brushes
// that do come out keep their invariants.
TEST_F(BrushListTest, EveryTruncationAndBitFlipReadsWithoutHarm) {
    ASSERT_TRUE(neet::saveBrushXml(Path("good.xml"), TwoBrushes(), OneGroup(), 1));
    const QByteArray good = Get("good.xml");
    ASSERT_FALSE(good.isEmpty());
    auto check = [&](const QByteArray& bytes) {
        Brushes brushes;
        Groups groups;
        int index = 0, scroll = 0;
        neet::DecodeBrushList(bytes.constData(), size_t(bytes.size()), brushes, groups, index,
                              scroll);
        // Drawing code can rely on these two rules whatever the file held: sizes and factors are
        // finite, and the group is -1 or the index of an existing group. An ASSERT inside the
        // lambda leaves only the lambda, so the remaining damaged texts are still tried.
        for (const CBrushInfo& b : brushes) {
            ASSERT_TRUE(std::isfinite(b.R) && std::isfinite(b.curR) && std::isfinite(b.alpha) &&
                        std::isfinite(b.minR) && std::isfinite(b.control));
            ASSERT_TRUE(b.group >= -1 && b.group < int(groups.size()));
        }
    };
    // The range includes the full length, so the undamaged text passes through the same checks as
    // its truncations.
    for (int n = 0; n <= good.size(); ++n) check(good.left(n));
    // Flips bits 0, 3 and 6 of each byte, which keeps the run short but still turns markup into
    // other characters: '<' (0x3C) becomes '=' (0x3D), '4' (0x34) and '|' (0x7C).
    for (int i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; bit += 3) {
            QByteArray flipped = good;
            flipped[i] = char(flipped[i] ^ (1 << bit));
            check(flipped);
        }
}

// ---- Safe saving ----

TEST_F(BrushListTest, SaveGoesThroughTheTemporary) {
    // The normal save has two steps: the whole list goes to the temporary, then the temporary
    // takes the list's name. Afterwards no temporary may remain, since a later start could take it
    // for a fallback.
    ASSERT_TRUE(neet::saveBrushXml(Path("BrushNewTmp.xml"), TwoBrushes(), OneGroup(), 1));
    ASSERT_TRUE(neet::ReplaceBrushListFile(Path("BrushNewTmp.xml"), Path("BrushNew.xml")));
    EXPECT_FALSE(Exists("BrushNewTmp.xml"));
    Brushes brushes;
    Groups groups;
    int index = 0;
    ASSERT_TRUE(neet::loadBrushXml(Path("BrushNew.xml"), brushes, groups, index));
    EXPECT_EQ(brushes.size(), 2u);
    EXPECT_EQ(index, 1);
}

// Fails the two steps of a save one after the other. Both must leave the list as it was, but they
// differ in what happens to the temporary.
TEST_F(BrushListTest, InjectedWriteOrRenameFailureKeepsTheOldListByteForByte) {
    ASSERT_TRUE(neet::saveBrushXml(Path("BrushNew.xml"), TwoBrushes(), OneGroup(), 0));
    const QByteArray old = Get("BrushNew.xml");
    Brushes changed = TwoBrushes();
    // The new list has to differ from the old one, otherwise the comparison of bytes would pass
    // even if the file had been replaced.
    changed.resize(1);

    // The result is stored and the switch turned off before anything is checked, because an armed
    // failure would also hit the saves that follow.
    neet::ArmAtomicWriteFailure(true);
    const bool written = neet::saveBrushXml(Path("BrushNewTmp.xml"), changed, {}, 0);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_FALSE(written);
    // A failed write leaves no partial temporary behind.
    EXPECT_FALSE(Exists("BrushNewTmp.xml"));
    EXPECT_EQ(Get("BrushNew.xml"), old);

    ASSERT_TRUE(neet::saveBrushXml(Path("BrushNewTmp.xml"), changed, {}, 0));
    neet::ArmBrushListReplaceFailure(true);
    const bool replaced = neet::ReplaceBrushListFile(Path("BrushNewTmp.xml"), Path("BrushNew.xml"));
    neet::ArmBrushListReplaceFailure(false);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Get("BrushNew.xml"), old);
    // A failed replacement, in contrast, leaves the finished temporary on disk, so the new list is
    // not lost.
    EXPECT_TRUE(Exists("BrushNewTmp.xml"));
}

// Has the plain signature that the write hook takes. SIGKILL cannot be caught, so the process ends
// without destructors, flushing or clean-up, much as in a crash or power cut of the program.
void KillSelf() {
    raise(SIGKILL);
}

// A child process does the saving and is killed at one of two moments, then the parent checks the
// files that both share. The loop keeps the directory, so the second round starts with whatever
// the first one left there.
TEST_F(BrushListTest, AKilledWriterKeepsTheOldListByteForByte) {
    ASSERT_TRUE(neet::saveBrushXml(Path("BrushNew.xml"), TwoBrushes(), OneGroup(), 0));
    const QByteArray old = Get("BrushNew.xml");
    Brushes changed(3);
    // 0: killed with the temporary's bytes written but not in place; 1: killed once the
    // temporary is whole, before it replaces the list.
    for (int moment = 0; moment < 2; ++moment) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The hook is set after the fork, so it exists only in the child and the parent's own
            // writes are not affected.
            if (moment == 0) neet::SetAtomicWriteHook(&KillSelf);
            neet::saveBrushXml(Path("BrushNewTmp.xml"), changed, {}, 2);
            if (moment == 1) raise(SIGKILL);
            neet::ReplaceBrushListFile(Path("BrushNewTmp.xml"), Path("BrushNew.xml"));
            // Reached only if the kill did not happen, which the parent then reports because the
            // child was not ended by a signal. Leaving with _exit skips the copied fixture's
            // destructor, which would delete the directory the parent is still using.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << moment;
        EXPECT_EQ(Get("BrushNew.xml"), old) << moment;
        Brushes brushes;
        Groups groups;
        int index = -1;
        const neet::TBrushListLoad load = neet::LoadBrushListFile(
            Path("BrushNew.xml"), Path("BrushNewTmp.xml"), brushes, groups, index);
        EXPECT_TRUE(load.loaded);
        // After the second moment a complete temporary with three brushes lies beside the list.
        // The list still wins, because the temporary counts only when the list is missing; hence
        // two brushes.
        EXPECT_FALSE(load.fromTemporary);
        EXPECT_EQ(brushes.size(), 2u) << moment;
    }
}

// Brushes and erasers are saved as a pair: both temporaries are written first, and only when both
// are complete are the lists replaced. A failure while writing therefore cannot leave a new brush
// list next to an old eraser list.
TEST_F(BrushListTest, BothListsAreWrittenBeforeEitherIsReplaced) {
    const Brushes brushes = TwoBrushes(), erasers(1);
    const Groups groups = OneGroup(), none;
    const neet::TBrushListFile brushFile{Path("BrushNew.xml"), Path("BrushNewTmp.xml"), brushes,
                                         groups, 1};
    const neet::TBrushListFile eraserFile{Path("EraserNew.xml"), Path("EraserNewTmp.xml"), erasers,
                                          none, 0};
    neet::TBrushListSave saved = neet::SaveBrushListPair(brushFile, eraserFile);
    EXPECT_TRUE(saved.written && saved.brushReplaced && saved.eraserReplaced);
    EXPECT_FALSE(Exists("BrushNewTmp.xml") || Exists("EraserNewTmp.xml"));
    const QByteArray oldBrushes = Get("BrushNew.xml"), oldErasers = Get("EraserNew.xml");

    const Brushes changed(4);
    const neet::TBrushListFile changedFile{Path("BrushNew.xml"), Path("BrushNewTmp.xml"), changed,
                                           none, 3};
    // With the write failing, nothing is replaced, and both lists must match the bytes saved by
    // the first call.
    neet::ArmAtomicWriteFailure(true);
    saved = neet::SaveBrushListPair(changedFile, eraserFile);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_FALSE(saved.written || saved.brushReplaced || saved.eraserReplaced);
    EXPECT_EQ(Get("BrushNew.xml"), oldBrushes);
    EXPECT_EQ(Get("EraserNew.xml"), oldErasers);

    // Here both temporaries are written and the replacement fails, so written is true while both
    // replaced flags are false, and the two temporaries stay.
    neet::ArmBrushListReplaceFailure(true);
    saved = neet::SaveBrushListPair(changedFile, eraserFile);
    neet::ArmBrushListReplaceFailure(false);
    EXPECT_TRUE(saved.written);
    EXPECT_FALSE(saved.brushReplaced || saved.eraserReplaced);
    EXPECT_EQ(Get("BrushNew.xml"), oldBrushes);
    EXPECT_TRUE(Exists("BrushNewTmp.xml") && Exists("EraserNewTmp.xml"));
}

// Covers a save that was interrupted after the old list had gone: the temporary is loaded and also
// takes over the list's name, so the next start finds a normal list.
TEST_F(BrushListTest, ACompleteTemporaryIsUsedWhenTheListIsMissing) {
    ASSERT_TRUE(neet::saveBrushXml(Path("BrushNewTmp.xml"), TwoBrushes(), OneGroup(), 1));
    Brushes brushes(5);
    Groups groups;
    int index = 0;
    const neet::TBrushListLoad load = neet::LoadBrushListFile(
        Path("BrushNew.xml"), Path("BrushNewTmp.xml"), brushes, groups, index);
    EXPECT_TRUE(load.loaded);
    EXPECT_TRUE(load.fromTemporary);
    EXPECT_TRUE(load.keptAside.empty());
    EXPECT_EQ(brushes.size(), 2u);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(Exists("BrushNew.xml"));
    EXPECT_FALSE(Exists("BrushNewTmp.xml"));

    // A cut temporary is not used.
    QByteArray cut = Get("BrushNew.xml");
    // Forty bytes are more than the closing tag of the root needs, so the text ends inside an open
    // element and is no longer well-formed.
    cut.chop(40);
    // The first half of the test left a good list under this name. It has to go, or it would be
    // loaded and the cut temporary would not be looked at.
    QFile::remove(dir.filePath("BrushNew.xml"));
    Put("BrushNewTmp.xml", cut);
    Brushes kept(5);
    const neet::TBrushListLoad none =
        neet::LoadBrushListFile(Path("BrushNew.xml"), Path("BrushNewTmp.xml"), kept, groups, index);
    EXPECT_FALSE(none.loaded);
    EXPECT_EQ(kept.size(), 5u);
}

// A damaged list is moved to another name instead of being overwritten by the next save, and its
// new path is returned so that the user can be told. The caller's brushes, groups and index stay
// as they were.
TEST_F(BrushListTest, AnUnreadableListIsKeptAsideAndReportedOnce) {
    const QByteArray damaged("<Root><Brushes><Brush R='1'");
    Put("BrushNew.xml", damaged);
    Brushes brushes(4);
    Groups groups(1);
    int index = 3;
    const neet::TBrushListLoad first = neet::LoadBrushListFile(
        Path("BrushNew.xml"), Path("BrushNewTmp.xml"), brushes, groups, index);
    EXPECT_FALSE(first.loaded);
    ASSERT_FALSE(first.keptAside.empty());
    EXPECT_EQ(brushes.size(), 4u);
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(Exists("BrushNew.xml"));
    QFile aside(QString::fromStdWString(first.keptAside));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The bytes must be unchanged, since the file is kept so that something may still be recovered
    // from it.
    EXPECT_EQ(aside.readAll(), damaged);
    // The next start finds no list and reports nothing again.
    const neet::TBrushListLoad second = neet::LoadBrushListFile(
        Path("BrushNew.xml"), Path("BrushNewTmp.xml"), brushes, groups, index);
    EXPECT_FALSE(second.loaded);
    EXPECT_TRUE(second.keptAside.empty());
}

// ---- Older INI lists ----

TEST_F(BrushListTest, LegacyIniKeysTable) {
    // One section for each group of keys. Values outside the limits are included on purpose:
    // pGamma 0.1 and 9 should become 0.2 and 4, while 0.2 and 4 themselves should pass unchanged.
    Put("Brush.ini",
        "version=1\nactiveIndex=2\n"
        "[0]\nname=Gamma low\npGamma=0.1\nwidth=12\nopacity=0.5\npSize=true\npAlpha=false\n"
        "[1]\nname=Gamma high\npGamma=9\nwidth=nan\nstabilizer=-9\naa=7\n"
        "[2]\nname=Water\ntype=water\n"
        "[3]\nname=Eraser\ntype=eraser\n"
        "[4]\nname=PP off\npp=false\nppStylus=3\n"
        "[5]\nname=IriNuki\niriNuki=true\n"
        "[6]\nname=PP on\npp=true\nppStylus=3\nppFadeCurve=linear\nppPoolCurve=drop\n"
        "[7]\nname=Script\ntype=program\noption=1\noption2=2\noption3=3\noption4=4\n"
        "script=../../evil.bs\n"
        "[8]\nname=Bitmap\ntype=bitmapWc\nbitmapFile=/abs/tip.png\ntextureFile=paper.png\n"
        "textureOp=2\ntextureEffect=0.25\nblend=mul\ngroup=3\nmin=2\n"
        "[9]\nname=Gamma edge\npGamma=0.2\n"
        "[10]\nname=Gamma top\npGamma=4\nwidth=1e999\nopacity=inf\n");
    // The vector starts with one brush because this loader appends: 11 entries are returned and
    // the vector then holds 12. The checks below start at the second element.
    Brushes brushes(1);
    int index = -1;
    ASSERT_EQ(neet::loadLegacyBrushIni(Path("Brush.ini"), brushes, index), 11);
    ASSERT_EQ(brushes.size(), 12u);
    // The active index is the file's own number and is not shifted by the brush that was in the
    // vector before.
    EXPECT_EQ(index, 2);
    const CBrushInfo* b = brushes.data() + 1;
    EXPECT_EQ(b[0].name, L"Gamma low");
    EXPECT_DOUBLE_EQ(b[0].control, 0.2);
    EXPECT_DOUBLE_EQ(b[0].R, 12);
    EXPECT_DOUBLE_EQ(b[0].curR, 12);
    EXPECT_DOUBLE_EQ(b[0].alpha, 0.5);
    EXPECT_EQ(b[0].GetParam(0).uSizeControl.inputs[0], 1);
    EXPECT_EQ(b[0].GetParam(0).uOpacityControl.inputs[0], 0);
    EXPECT_DOUBLE_EQ(b[1].control, 4.0);
    EXPECT_DOUBLE_EQ(b[1].R, 10.0);  // "nan" is refused
    // A stabilizer below -1 is raised to -1, while an aa value outside its range falls back to 0
    // instead of to the nearest limit.
    EXPECT_EQ(b[1].correction, -1);
    EXPECT_EQ(b[1].GetParam(0).uAA, 0);
    EXPECT_EQ(b[2].kind, neet::kBrushWc);
    // The water type switches the soft edge on by itself. The eraser in the next entry keeps the
    // value of a new brush.
    EXPECT_EQ(b[2].GetParam(0).tips[0].uSoftEdge, 1);
    EXPECT_EQ(b[3].kind, neet::kBrushErase);
    EXPECT_EQ(b[3].GetParam(0).tips[0].uSoftEdge, CBrushInfo().GetParam(0).tips[0].uSoftEdge);
    EXPECT_EQ(b[4].pp.enabled, 0);
    // With pp=false the other pp keys are not applied, so the multiplier stays 1 although the file
    // says 3.
    EXPECT_DOUBLE_EQ(b[4].pp.ppStylusMul, 1.0);
    // In an INI list iriNuki alone switches the post-processing on, unlike in the XML brush
    // element, where it leaves the switch off.
    EXPECT_EQ(b[5].pp.enabled, 1);
    EXPECT_EQ(b[5].pp.ppFadeFunc, 1);
    EXPECT_EQ(b[5].pp.ppInkFunc, 1);
    EXPECT_EQ(b[6].pp.enabled, 1);
    EXPECT_DOUBLE_EQ(b[6].pp.ppStylusMul, 3.0);
    EXPECT_EQ(b[6].pp.ppFadeFunc, 0);
    EXPECT_EQ(b[6].pp.ppInkFunc, 1);
    EXPECT_EQ(b[7].kind, neet::kBrushScript);
    EXPECT_EQ(b[7].options.count, 4);
    EXPECT_EQ(b[7].options.values[3], 4);
    // Only the last part of the path is kept. The absolute bitmap path of entry 8 is shortened in
    // the same way.
    EXPECT_EQ(b[7].options.scriptFile, L"evil.bs");
    EXPECT_EQ(b[8].kind, neet::kBrushBitmapWc);
    EXPECT_EQ(b[8].GetParam(0).tips[0].uFile, L"tip.png");
    EXPECT_EQ(b[8].GetParam(0).textureFile, L"paper.png");
    EXPECT_EQ(b[8].GetParam(0).uOp, 2);
    EXPECT_DOUBLE_EQ(b[8].GetParam(0).uEffect, 0.25);
    EXPECT_EQ(b[8].blend, 2);  // "mul"
    // The loader is given no groups, so it cannot judge the index and keeps it. FixBrushGroups
    // does that once the groups are known.
    EXPECT_EQ(b[8].group, 3);
    EXPECT_DOUBLE_EQ(b[8].minR, 1.0);
    EXPECT_DOUBLE_EQ(b[9].control, 0.2);
    EXPECT_DOUBLE_EQ(b[10].control, 4.0);
    // 1e999 overflows a double and inf is not finite, so both are refused and the size and opacity
    // of a new brush remain.
    EXPECT_DOUBLE_EQ(b[10].R, 10.0);
    EXPECT_DOUBLE_EQ(b[10].alpha, 1.0);
}

TEST_F(BrushListTest, LegacyIniGapVersionAndOptionKeys) {
    // Entry 1 has no name: the list ends after entry 0. No "activeIndex": index 0.
    Put("gap.ini", "[0]\nname=A\n[2]\nname=C\n");
    Brushes brushes;
    // Starts at 9 so that the check for 0 proves that the loader resets the index when the file
    // names none.
    int index = 9;
    EXPECT_EQ(neet::loadLegacyBrushIni(Path("gap.ini"), brushes, index), 1);
    EXPECT_EQ(index, 0);

    // Version 0 (also when missing) upgrades a bitmap's options, any other version does not.
    for (const auto& c :
         {std::pair<const char*, int>{"", 50}, {"version=0\n", 50}, {"version=2\n", 3}}) {
        Put("v.ini", QByteArray(c.first) + "[0]\nname=B\ntype=bitmap\noption3=3\n");
        Brushes list;
        ASSERT_EQ(neet::loadLegacyBrushIni(Path("v.ini"), list, index), 1);
        EXPECT_EQ(list[0].options.values[2], c.second) << c.first;
    }

    // "option" and "option3" fill values 0 and 2; no key name ends in 1.
    Put("o.ini", "version=1\n[0]\nname=E\ntype=bitmap\noption=60\noption1=7\noption3=5\n");
    Brushes bitmap;
    ASSERT_EQ(neet::loadLegacyBrushIni(Path("o.ini"), bitmap, index), 1);
    // The expected values come from a new bitmap brush that goes through the same clamping, so the
    // test does not repeat that kind's ranges and defaults.
    CBrushInfo fresh;
    fresh.SetType(neet::kBrushBitmap);
    fresh.options.values[2] = 5;
    fresh.options.ClampValues();
    EXPECT_EQ(bitmap[0].options.values[0], 60);
    EXPECT_EQ(bitmap[0].options.values[1], fresh.options.values[1]);
    EXPECT_EQ(bitmap[0].options.values[2], fresh.options.values[2]);
    // Makes sure that 7 is not simply the default, in which case the comparison with the new brush
    // would prove nothing about option1 being ignored.
    EXPECT_NE(bitmap[0].options.values[1], 7);

    Brushes none;
    EXPECT_EQ(neet::loadLegacyBrushIni(Path("missing.ini"), none, index), 0);
    Put("garbage.ini", QByteArray("\x01\x02[[[\n=\n\xff\xfe", 10));
    EXPECT_EQ(neet::loadLegacyBrushIni(Path("garbage.ini"), none, index), 0);
    EXPECT_TRUE(none.empty());
}

// The five groups the caller had are replaced by two: section 2 is missing, so reading ends there
// and section 3 is dropped. Without an expand key a group is expanded, the opposite of the XML
// list.
TEST_F(BrushListTest, GroupIniAndStrayGroups) {
    Put("BrushGroup.ini", "[0]\nname=Inks\nexpand=false\n[1]\nname=Pencils\n[3]\nname=Lost\n");
    Groups groups(5);
    neet::readBrushGroupIni(Path("BrushGroup.ini"), groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, L"Inks");
    EXPECT_FALSE(groups[0].expanded);
    EXPECT_EQ(groups[1].name, L"Pencils");
    EXPECT_TRUE(groups[1].expanded);

    // With two groups, -1, 0 and 1 are valid. The 2, one past the end, and the -2 are both turned
    // into -1, meaning no group.
    Brushes brushes(4);
    brushes[0].group = -1;
    brushes[1].group = 1;
    brushes[2].group = 2;
    brushes[3].group = -2;
    neet::FixBrushGroups(brushes, groups);
    EXPECT_EQ(brushes[0].group, -1);
    EXPECT_EQ(brushes[1].group, 1);
    EXPECT_EQ(brushes[2].group, -1);
    EXPECT_EQ(brushes[3].group, -1);
}

}  // namespace brush_list_test
