// Brush files and brush material files: chunk names, what export carries, import into the brush
// folders (equal files kept, "preset_" files kept, free names otherwise, scripts never
// replaced), the format marker and version, refused and damaged files installing nothing, names
// that point outside the brush folders, the clean-up of a removed brush's files and imports
// for the brush list.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "formats/brush/brush_file.h"
#include "formats/brush/brush_materials.h"
#include "formats/mdp/mdp_pack.h"

namespace brush_file_test {

using neet::CBrushInfo;
using neet::TBrushFolders;

// A home folder with a data folder whose three brush folders are the only places the code under
// test may touch; everything else in the home is checked byte for byte afterwards.
class BrushFileTest : public ::testing::Test {
protected:
    // Creates the import folders under data and a matching set under other, so that exports read
    // from one set and imports write to the other.
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QDir h(home.path());
        for (const char* sub :
             {"data/brush_bitmap", "data/brush_texture", "data/brush_script", "other/brush_bitmap",
              "other/brush_texture", "other/brush_script", "desktop"})
            ASSERT_TRUE(h.mkpath(sub));
        // Sentinel files outside the brush folders. Tests aim brush file names at two of them to
        // show that they are neither read, changed nor deleted.
        Put("secret.txt", "private");
        Put("data/BrushNew.xml", "<Root/>");
        Put("outside.png", "outside");
        folders = Folders("data");
        source = Folders("other");
    }

    // The initialiser order is bitmaps, textures, scripts, and the paths end in a slash so that a
    // file name can be appended directly.
    TBrushFolders Folders(const QString& root) const {
        const std::wstring base = QDir(home.path()).filePath(root).toStdWString();
        return {base + L"/brush_bitmap/", base + L"/brush_texture/", base + L"/brush_script/"};
    }
    std::wstring Path(const QString& rel) const {
        return QDir(home.path()).filePath(rel).toStdWString();
    }
    // WriteOnly truncates, so a second call for the same path replaces the content. The local
    // QFile closes on return, so the bytes are on disk for the next step.
    void Put(const QString& rel, const QByteArray& bytes) const {
        QFile f(QDir(home.path()).filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A missing file gives the text "<missing>" rather than empty bytes, so it cannot be mistaken
    // for a file that exists but is empty.
    QByteArray Get(const QString& rel) const {
        QFile f(QDir(home.path()).filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every file of the home but those of the data folder's brush folders, with its bytes.
    std::map<QString, QByteArray> Outside() const {
        std::map<QString, QByteArray> files;
        // Hidden files are included so that a stray dot file left behind by a write is noticed as
        // well.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        const QDir h(home.path());
        while (it.hasNext()) {
            const QString rel = h.relativeFilePath(it.next());
            if (rel.startsWith("data/brush_")) continue;
            QFile f(it.filePath());
            f.open(QIODevice::ReadOnly);
            files[rel] = f.readAll();
        }
        return files;
    }
    // Lists plain files in name order and leaves folders out, which makes the results comparable
    // with fixed lists.
    QStringList Listing(const QString& rel) const {
        return QDir(QDir(home.path()).filePath(rel)).entryList(QDir::Files, QDir::Name);
    }
    // Bitmaps come first, then textures, then scripts, each group sorted by itself; expected lists
    // have to follow that order.
    QStringList DataListing() const {
        return Listing("data/brush_bitmap") + Listing("data/brush_texture") +
               Listing("data/brush_script");
    }

    // The temporary folder is deleted with the fixture, and gtest builds a new fixture for each
    // test, so no files carry over.
    QTemporaryDir home;
    TBrushFolders folders;  // where imports go
    TBrushFolders source;   // where exports take their files from
};

// The brush only names its two files. Whether they exist is up to the test, which decides whether
// an export carries them.
CBrushInfo BitmapBrush() {
    CBrushInfo b;
    b.SetType(neet::kBrushBitmap);
    b.name = L"Leaf";
    b.GetParam(0).EnsureTips(0).uFile = L"leaf.png";
    b.GetParam(0).textureFile = L"paper.png";
    return b;
}

CBrushInfo ScriptBrush() {
    CBrushInfo b;
    b.SetType(neet::kBrushScript);
    b.name = L"Script";
    b.options.scriptFile = L"script.bs";
    return b;
}

// Returns the names in file order, so tests can compare the sequence. A pack that cannot be opened
// gives an empty list, and the callback returns true to go on to the next chunk.
std::vector<std::string> ChunkNames(const std::wstring& path) {
    neet::CPackReader pack;
    std::vector<std::string> names;
    if (!pack.Open(path)) return names;
    pack.WalkChunks([&](const neet::TPackHeader& h, int64_t) {
        names.push_back(neet::PackHeaderName(h));
        return true;
    });
    return names;
}

// Builds packs by hand, so tests can leave out chunks or give them wrong contents that the
// exporter would not write. Mode 0 is used for plain chunks and mode 1 for the packed chunk that
// import must refuse.
void WriteChunks(const std::wstring& path,
                 const std::vector<std::pair<std::string, QByteArray>>& chunks, int mode = 0) {
    neet::CPackWriter pack;
    ASSERT_TRUE(pack.Open(path));
    for (const auto& c : chunks)
        ASSERT_TRUE(pack.WriteChunk(c.second.constData(), c.second.size(), c.first, mode));
    ASSERT_TRUE(pack.Close());
}

// Writes the lowest byte first, so 12345 = 0x3039 becomes 39 30 00 00.
QByteArray Int4(uint32_t v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
    return b;
}

// The arguments are the parameter set and the tip. The first tip of the first set has a name
// without numbers, while others carry both indices; textures carry the set index from set 1 on.
TEST(BrushFileNames, ChunkNames) {
    EXPECT_EQ(neet::ImageChunkName(0, 0), "_ImageFile_");
    EXPECT_EQ(neet::ImageChunkName(0, 1), "_ImageFile_0_1_");
    EXPECT_EQ(neet::ImageChunkName(1, 0), "_ImageFile_1_0_");
    EXPECT_EQ(neet::ImageChunkName(2, 13), "_ImageFile_2_13_");
    EXPECT_EQ(neet::TextureChunkName(0), "_TextureFile_");
    EXPECT_EQ(neet::TextureChunkName(1), "_TextureFile_1_");
    EXPECT_EQ(neet::TextureChunkName(2), "_TextureFile_2_");
}

TEST_F(BrushFileTest, ExportCarriesTheFilesAndImportInstallsThem) {
    Put("other/brush_bitmap/leaf.png", "LEAF");
    Put("other/brush_texture/paper.png", "PAPER");
    // Export takes the tip and texture from the source folders, not from data, so the files found
    // in data later can only come from the import.
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/Leaf.mdb"), BitmapBrush(), source));
    EXPECT_EQ(ChunkNames(Path("desktop/Leaf.mdb")),
              (std::vector<std::string>{"_Version_", "_Property_", "_ImageFile_", "_TextureFile_",
                                        "_BrushFormat_"}));
    CBrushInfo b;
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/Leaf.mdb"), b, folders));
    EXPECT_EQ(b.kind, neet::kBrushBitmap);
    EXPECT_EQ(b.name, L"Leaf");
    EXPECT_EQ(b.GetParam(0).tips[0].uFile, L"leaf.png");
    EXPECT_EQ(b.GetParam(0).textureFile, L"paper.png");
    EXPECT_EQ(Get("data/brush_bitmap/leaf.png"), "LEAF");
    EXPECT_EQ(Get("data/brush_texture/paper.png"), "PAPER");

    // Again: the equal files are found and not copied, the brush keeps their names.
    CBrushInfo again;
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/Leaf.mdb"), again, folders));
    EXPECT_EQ(again.GetParam(0).tips[0].uFile, L"leaf.png");
    // Neither folder gained a second copy such as leaf_2.png, because the content was equal to the
    // installed file.
    EXPECT_EQ(DataListing(), (QStringList{"leaf.png", "paper.png"}));
}

// The source files are absent here, but other tests show that export works without them, so both
// failures come from the target path.
TEST_F(BrushFileTest, ExportThatCannotBeWrittenLeavesNothing) {
    EXPECT_FALSE(neet::ExportBrushMDB(Path("no/such/folder/x.mdb"), BitmapBrush(), source));
    Put("desktop/kept.mdb", "previous");
    // A folder where the file should go cannot be replaced by it.
    QDir(home.path()).mkpath("desktop/taken.mdb");
    EXPECT_FALSE(neet::ExportBrushMDB(Path("desktop/taken.mdb"), BitmapBrush(), source));
    // The listing skips the folder taken.mdb, so what remains is the earlier file; a leftover
    // temporary file would appear here.
    EXPECT_EQ(Listing("desktop"), QStringList{"kept.mdb"});
}

TEST_F(BrushFileTest, PropertyTextIsIndentedXml) {
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/p.mdb"), BitmapBrush(), source));
    neet::CPackReader pack;
    ASSERT_TRUE(pack.Open(Path("desktop/p.mdb")));
    neet::TPackHeader h;
    neet::CPackBody body;
    ASSERT_TRUE(pack.ReadChunk("_Property_", h, body));
    const std::string text(reinterpret_cast<const char*>(body.data), body.size);
    // rfind with position 0 can match only at the start, so this tests the prefix without
    // searching the whole text.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Brush ", 0), 0u) << text;
    EXPECT_EQ(text.find("group="), std::string::npos);
    EXPECT_NE(text.find("name=\"Leaf\""), std::string::npos);
    // The chunk size must not count a terminating zero byte, so the last byte belongs to the text
    // itself.
    EXPECT_NE(text.back(), '\0');
}

TEST_F(BrushFileTest, ScriptsAreNeverReplaced) {
    Put("other/brush_script/script.bs", "-- script");
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/s.mdb"), ScriptBrush(), source));
    // Version and property come first, so index 2 is the first embedded file.
    EXPECT_EQ(ChunkNames(Path("desktop/s.mdb"))[2], "_BrushScript_");
    CBrushInfo first, second;
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/s.mdb"), first, folders));
    // The second import brings identical bytes and still gets a new name, unlike tips and
    // textures, where an equal file is reused.
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/s.mdb"), second, folders));
    EXPECT_EQ(first.options.scriptFile, L"script.bs");
    EXPECT_EQ(second.options.scriptFile, L"script_2.bs");
    EXPECT_EQ(Get("data/brush_script/script_2.bs"), "-- script");

    // A script missing at export: no chunk, and the import keeps the stored name.
    QFile::remove(QString::fromStdWString(Path("other/brush_script/script.bs")));
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/n.mdb"), ScriptBrush(), source));
    const std::vector<std::string> names = ChunkNames(Path("desktop/n.mdb"));
    // The script is skipped without failing the export, so the brush can still be passed on by its
    // settings alone.
    EXPECT_EQ(std::count(names.begin(), names.end(), "_BrushScript_"), 0);
    CBrushInfo third;
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/n.mdb"), third, folders));
    EXPECT_EQ(third.options.scriptFile, L"script.bs");
}

TEST_F(BrushFileTest, DifferentFilesOfOneNameTakeFreeNamesButPresetsStay) {
    Put("other/brush_bitmap/leaf.png", "NEW LEAF");
    Put("data/brush_bitmap/leaf.png", "old leaf");
    // With leaf.png and leaf_2.png both taken by other content, the search for a free name has to
    // go on to leaf_3.png.
    Put("data/brush_bitmap/leaf_2.png", "other leaf");
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/l.mdb"), BitmapBrush(), source));
    CBrushInfo b;
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/l.mdb"), b, folders));
    EXPECT_EQ(b.GetParam(0).tips[0].uFile, L"leaf_3.png");
    EXPECT_EQ(Get("data/brush_bitmap/leaf_3.png"), "NEW LEAF");
    EXPECT_EQ(Get("data/brush_bitmap/leaf.png"), "old leaf");

    CBrushInfo preset = BitmapBrush();
    preset.GetParam(0).tips[0].uFile = L"preset_canvas.png";
    // The carried bytes differ from the installed ones, which would normally lead to a new name.
    // The preset_ prefix makes the import keep the installed file and the brush keep its name.
    Put("other/brush_bitmap/preset_canvas.png", "changed");
    Put("data/brush_bitmap/preset_canvas.png", "installed");
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/p.mdb"), preset, source));
    CBrushInfo p;
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/p.mdb"), p, folders));
    EXPECT_EQ(p.GetParam(0).tips[0].uFile, L"preset_canvas.png");
    EXPECT_EQ(Get("data/brush_bitmap/preset_canvas.png"), "installed");
    EXPECT_FALSE(Listing("data/brush_bitmap").contains("preset_canvas_2.png"));
}

TEST_F(BrushFileTest, UnifiedBrushCarriesEveryTipOfItsEnabledSets) {
    CBrushInfo b;
    b.SetType(neet::kBrushUnified);
    for (int s = 0; s < 2; ++s) {
        neet::CBrushParam& set = b.GetParam(s);
        set.uEnabled = 1;
        // Clearing first leaves exactly the two tips added below, whatever the set held before, so
        // the expected chunk list is complete.
        set.tips.clear();
        for (int t = 0; t < 2; ++t) {
            neet::CBrushTip& tip = set.AddTip();
            tip.uType = neet::kTipBmp;
            tip.uFile = L"t" + std::to_wstring(s) + std::to_wstring(t) + L".png";
            // Names follow set and tip, from t00.png to t11.png. The files must exist in the
            // source folder, or export would leave out their chunks.
            Put(QString("other/brush_bitmap/t%1%2.png").arg(s).arg(t), "tip");
        }
    }
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/u.mdb"), b, source));
    // Chunks go set by set and tip by tip, with the format marker after the files.
    EXPECT_EQ(ChunkNames(Path("desktop/u.mdb")),
              (std::vector<std::string>{"_Version_", "_Property_", "_ImageFile_", "_ImageFile_0_1_",
                                        "_ImageFile_1_0_", "_ImageFile_1_1_", "_BrushFormat_"}));
    // Imported for the list, a unified brush is refused and leaves nothing installed.
    CBrushInfo out;
    // The refusal concerns the brush type, not the file: the pack itself was exported normally
    // just above.
    EXPECT_EQ(neet::ImportBrushForList(Path("desktop/u.mdb"), folders, out),
              neet::EBrushImport::kUnified);
    EXPECT_TRUE(DataListing().isEmpty());
}

TEST_F(BrushFileTest, FormatMarkerAndVersion) {
    // Version 0 and version 1 files read option2 differently: the stored 3 comes out as 50 under
    // version 0 and as 3 under version 1. That shows which version the import assumed.
    const QByteArray property =
        "<?xml version=\"1.0\" ?><Brush type=\"bitmap\" name=\"B\" "
        "option2=\"3\" option3=\"40\"/>";
    // A hand-made pack, whether import must accept it, and the option2 value expected afterwards.
    // For refused packs the value is not compared. A version chunk that is too short counts as
    // version 0, but a short or wrong format marker refuses the file.
    struct Case {
        std::vector<std::pair<std::string, QByteArray>> chunks;
        bool ok;
        int option2;
    };
    const Case cases[] = {
        {{{"_Property_", property}}, true, 50},  // no marker, no version: version 0
        {{{"_Version_", Int4(1)}, {"_Property_", property}}, true, 3},
        {{{"_Version_", Int4(1)}, {"_Property_", property}, {"_BrushFormat_", Int4(12345)}},
         true,
         3},
        {{{"_Version_", Int4(1)}, {"_Property_", property}, {"_BrushFormat_", Int4(12346)}},
         false,
         0},
        {{{"_Property_", property}, {"_BrushFormat_", QByteArray("\x39\x30", 2)}}, false, 0},
        {{{"_Version_", QByteArray("\x01", 1)}, {"_Property_", property}}, true, 50},
        {{{"_Version_", Int4(1)}}, false, 0},
        {{{"_Property_", QByteArray("<Other/>")}}, false, 0},
        {{{"_Property_", QByteArray("<Brush")}}, false, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        WriteChunks(Path("desktop/c.mdb"), c.chunks);
        CBrushInfo b;
        // Taken before the import so that a refused file can be shown to leave the brush's serial
        // unchanged.
        const int32_t serial = b.serial;
        EXPECT_EQ(neet::ImportBrushMDB(Path("desktop/c.mdb"), b, folders), c.ok) << i;
        if (c.ok) EXPECT_EQ(b.options.values[2], c.option2) << i;
        // Case 3 has a valid property chunk and a wrong marker, so the brush must still have its
        // default name although the text could have been read.
        if (!c.ok && i == 3) {
            EXPECT_EQ(b.serial, serial);
            EXPECT_EQ(b.name, L"NONAME");
        }
        ++i;
    }
    // A packed chunk could ask for more memory than the file holds: refused.
    WriteChunks(Path("desktop/z.mdb"), {{"_Property_", property}}, 1);
    CBrushInfo z;
    EXPECT_FALSE(neet::ImportBrushMDB(Path("desktop/z.mdb"), z, folders));
    EXPECT_FALSE(neet::ImportBrushMDB(Path("desktop/missing.mdb"), z, folders));
}

TEST_F(BrushFileTest, NamesPointingOutsideStayInsideTheBrushFolders) {
    // Both names climb out of their folder. Import keeps just the last path component, so
    // ../../outside.png becomes outside.png inside the bitmap folder.
    const QByteArray property =
        "<Brush type=\"bitmap\" name=\"Evil\" file=\"../../outside.png\" "
        "texFile=\"/etc/../../secret.txt\"/>";
    WriteChunks(
        Path("desktop/evil.mdb"),
        {{"_Property_", property}, {"_ImageFile_", "EVIL TIP"}, {"_TextureFile_", "EVIL TEXTURE"}});
    // Taken after the pack was written, so the pack is part of both snapshots and the comparison
    // shows just what the import did.
    const std::map<QString, QByteArray> withFile = Outside();
    CBrushInfo b;
    ASSERT_TRUE(neet::ImportBrushMDB(Path("desktop/evil.mdb"), b, folders));
    EXPECT_EQ(b.GetParam(0).tips[0].uFile, L"outside.png");
    EXPECT_EQ(b.GetParam(0).textureFile, L"secret.txt");
    EXPECT_EQ(Get("data/brush_bitmap/outside.png"), "EVIL TIP");
    EXPECT_EQ(Outside(), withFile);

    // Export of a brush that names a file outside embeds nothing of it.
    CBrushInfo named = BitmapBrush();
    // From other/brush_bitmap this path leads to the real secret.txt in the home folder, so the
    // absent chunk shows that the name was refused, not that the file was missing.
    named.GetParam(0).tips[0].uFile = L"../../secret.txt";
    named.GetParam(0).textureFile = L"../../../secret.txt";
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/x.mdb"), named, source));
    EXPECT_EQ(ChunkNames(Path("desktop/x.mdb")),
              (std::vector<std::string>{"_Version_", "_Property_", "_BrushFormat_"}));

    // Removing it deletes only inside the brush folders.
    const std::map<QString, QByteArray> exported = Outside();
    // The brush is listed as its own sole user, so no sharing with another brush holds back the
    // removal.
    const std::vector<const CBrushInfo*> all = {&named};
    neet::RemoveBrushMaterials(named, all, folders);
    EXPECT_EQ(Get("secret.txt"), "private");
    EXPECT_EQ(Outside(), exported);
}

TEST_F(BrushFileTest, DamagedFilesInstallNothingAndNeverCrash) {
    Put("other/brush_bitmap/leaf.png", "LEAF");
    Put("other/brush_texture/paper.png", "PAPER");
    Put("other/brush_script/script.bs", "-- s");
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/good.mdb"), BitmapBrush(), source));
    const QByteArray good = Get("desktop/good.mdb");
    Put("desktop/bad.mdb", "");
    std::map<QString, QByteArray> outside = Outside();
    // Import may accept or refuse damaged bytes. On refusal the installed list must be empty; on
    // success the listed files are deleted and the folders must then be empty, which fails if the
    // import installed a file without listing it.
    auto attempt = [&](const QByteArray& bytes) {
        Put("desktop/bad.mdb", bytes);
        CBrushInfo b;
        std::vector<std::wstring> installed;
        const bool ok = neet::ImportBrushMDB(Path("desktop/bad.mdb"), b, folders, &installed);
        if (!ok) EXPECT_TRUE(installed.empty());
        for (const std::wstring& f : installed) neet::RemoveFile(f);
        ASSERT_TRUE(DataListing().isEmpty()) << bytes.size();
        ASSERT_TRUE(std::isfinite(b.R) && std::isfinite(b.alpha) && std::isfinite(b.control));
    };
    // Cuts the file at each length from 0 to one byte short of complete.
    for (int n = 0; n < good.size(); ++n) attempt(good.left(n));
    // Flips one bit in every third byte. As 3 and 8 share no factor, the bit position i % 8 runs
    // through all eight values: 0, 3, 6, 1, 4, 7, 2, 5.
    for (int i = 0; i < good.size(); i += 3) {
        QByteArray flipped = good;
        flipped[i] = char(flipped[i] ^ (1 << (i % 8)));
        attempt(flipped);
    }
    // A size field that claims far more than the file holds.
    QByteArray huge = good;
    // Bytes 8 to 11 become FF FF FF 7F, which read little-endian is 0x7FFFFFFF, the largest
    // positive 32-bit integer.
    huge[8] = char(0xFF);
    huge[9] = char(0xFF);
    huge[10] = char(0xFF);
    huge[11] = char(0x7F);
    attempt(huge);
    attempt(QByteArray(1000, 'x'));
    std::map<QString, QByteArray> after = Outside();
    // The damaged file is rewritten by each attempt, so it is dropped from both snapshots before
    // they are compared.
    after.erase("desktop/bad.mdb");
    outside.erase("desktop/bad.mdb");
    EXPECT_EQ(after, outside);
}

TEST_F(BrushFileTest, AFailedInstallLeavesNothingBehind) {
    // The texture folder cannot take files: the tip that went in before is taken out again.
    Put("other/brush_bitmap/leaf.png", "LEAF");
    Put("other/brush_texture/paper.png", "PAPER");
    ASSERT_TRUE(neet::ExportBrushMDB(Path("desktop/l.mdb"), BitmapBrush(), source));
    TBrushFolders broken = folders;
    // This folder is not created, so writing the texture fails after the tip has been installed.
    broken.textures = Path("data/missing_folder/");
    CBrushInfo b;
    EXPECT_FALSE(neet::ImportBrushMDB(Path("desktop/l.mdb"), b, broken));
    EXPECT_TRUE(DataListing().isEmpty());
    CBrushInfo out;
    // The list import reports a failed install with the same result as an unreadable file. The
    // call after it uses working folders and succeeds, so the pack itself is sound.
    EXPECT_EQ(neet::ImportBrushForList(Path("desktop/l.mdb"), broken, out),
              neet::EBrushImport::kNotABrushFile);
    EXPECT_EQ(neet::ImportBrushForList(Path("desktop/l.mdb"), folders, out),
              neet::EBrushImport::kOk);
    EXPECT_EQ(out.name, L"Leaf");
}

// ---- Material files ----

TEST_F(BrushFileTest, SharedTipIsRemovedOnlyWithItsLastUser) {
    Put("data/brush_bitmap/leaf.png", "LEAF");
    const CBrushInfo a = BitmapBrush(), b = BitmapBrush();
    // The list includes the brush being removed, so two entries naming leaf.png give the count of
    // 2 in the log and the file stays.
    std::vector<const CBrushInfo*> all = {&a, &b};
    std::vector<std::string> log = neet::RemoveBrushMaterials(a, all, folders);
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0], "2 Brushes Using: leaf.png");
    EXPECT_EQ(Get("data/brush_bitmap/leaf.png"), "LEAF");
    // With b as the one remaining entry, nothing else uses the tip and its file is deleted.
    all = {&b};
    log = neet::RemoveBrushMaterials(b, all, folders);
    EXPECT_EQ(log[0], "Material Removed: leaf.png");
    EXPECT_EQ(Get("data/brush_bitmap/leaf.png"), "<missing>");

    // The preset_ prefix protects a file against imports but not against removal with its last
    // user; installing the presets afterwards fills the emptied folder with five files.
    Put("data/brush_texture/preset_canvas.mdp", "T");
    CBrushInfo textured;
    textured.GetParam(0).textureFile = L"preset_canvas.mdp";
    all = {&textured};
    log = neet::RemoveBrushMaterials(textured, all, folders);
    EXPECT_EQ(log.back(), "Texture Removed: preset_canvas.mdp");
    EXPECT_EQ(neet::InstallPresetTextures(folders.textures), 5);
    EXPECT_EQ(Listing("data/brush_texture").size(), 5);

    CBrushInfo plain;
    all = {&plain};
    // A default brush names no files, so the log consists of this one line.
    EXPECT_EQ(neet::RemoveBrushMaterials(plain, all, folders),
              (std::vector<std::string>{"No Texture"}));

    const CBrushInfo s = ScriptBrush();
    all = {&s};
    // script.bs was never placed in the data folder, so the deletion fails and the log says so.
    log = neet::RemoveBrushMaterials(s, all, folders);
    EXPECT_EQ(log.back(), "Remove BS Failed: script.bs");
}

TEST_F(BrushFileTest, CopiesUnderFreeNamesStayDistinct) {
    Put("desktop/tip.png", "first");
    // The return value is the name given to the copy, which the caller needs because it can differ
    // from the source name. An empty result means that the source could not be copied.
    EXPECT_EQ(neet::CopyToBrushFolder(Path("desktop/tip.png"), folders.images), L"tip.png");
    Put("desktop/tip.png", "second");
    EXPECT_EQ(neet::CopyToBrushFolder(Path("desktop/tip.png"), folders.images), L"tip_2.png");
    EXPECT_EQ(Get("data/brush_bitmap/tip.png"), "first");
    EXPECT_EQ(Get("data/brush_bitmap/tip_2.png"), "second");
    EXPECT_EQ(neet::CopyToBrushFolder(Path("desktop/none.png"), folders.images), L"");

    // The texture copy keeps an existing file of the name.
    Put("data/brush_texture/tip.png", "kept");
    // True here does not mean that bytes were copied: the existing tip.png stays as it is, and
    // unlike the brush folder copy no free name is chosen. A missing source gives false.
    EXPECT_TRUE(neet::CopyToTextureFolder(Path("desktop/tip.png"), folders.textures));
    EXPECT_EQ(Get("data/brush_texture/tip.png"), "kept");
    EXPECT_FALSE(neet::CopyToTextureFolder(Path("desktop/none.png"), folders.textures));
}

}  // namespace brush_file_test
