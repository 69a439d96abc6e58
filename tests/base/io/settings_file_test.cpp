/*
 * Writes and reads small INI files in temporary directories through neet::NewIniSettings,
 * NewLatin1IniSettings and NewIniReader, then checks both the values that come back and the bytes
 * left on disk. A typical test puts raw bytes in a file, opens it, reads keys through QSettings,
 * lets that object go out of scope and reads the bytes again. The scopes matter because QSettings
 * writes pending changes when it is destroyed. The tests pin down a difference between the
 * openers: lines refused by NewIniSettings also leave the file, while NewIniReader hides them and
 * leaves the file unchanged.
 */
#include "base/io/settings_file.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace settings_file_test {

TEST(SettingsFileTest, NonAsciiKeysValuesAndPathSurviveAsUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QString::fromUtf8("/設定_ü.ini");
    const QString value = QString::fromUtf8("ブラシ – Pinsel ü");
    {
        // The inner block destroys the settings object, which flushes its values to disk, before
        // the raw bytes are read below.
        std::unique_ptr<QSettings> s = neet::NewIniSettings(path.toStdWString());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->format(), QSettings::IniFormat);
        s->setValue(QStringLiteral("brush/name"), value);
        s->setValue(QStringLiteral("brush/size"), 12);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Written as UTF-8 text, not as Qt's escaped Latin-1.
    EXPECT_TRUE(raw.contains(value.toUtf8())) << raw.toStdString();
    // Qt's own escaping would write characters outside Latin-1, such as the katakana in the value,
    // as \x followed by hex digits.
    EXPECT_FALSE(raw.contains("\\x"));

    std::unique_ptr<QSettings> again = neet::NewIniSettings(path.toStdWString());
    EXPECT_EQ(again->value(QStringLiteral("brush/name")).toString(), value);
    EXPECT_EQ(again->value(QStringLiteral("brush/size")).toInt(), 12);
    EXPECT_EQ(again->status(), QSettings::NoError);
}

TEST(SettingsFileTest, MissingFileReadsAsEmpty) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<QSettings> s = neet::NewIniSettings((dir.path() + "/none.ini").toStdWString());
    EXPECT_TRUE(s->allKeys().isEmpty());
    // With no file there is no key to find, so the caller's default of 5 comes back.
    EXPECT_EQ(s->value(QStringLiteral("a"), 5).toInt(), 5);
}

TEST(SettingsFileTest, ColonPathIsAFileNotAResource) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The current directory belongs to the whole process, so it is saved here and put back before
    // the final check. The relative name ":odd.ini" is opened, and the settings object destroyed,
    // while the temporary directory is still current. Qt normally takes a leading colon as a
    // resource path, which would leave no such file on disk.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        std::unique_ptr<QSettings> s = neet::NewIniSettings(L":odd.ini");
        s->setValue(QStringLiteral("k"), 1);
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFile::exists(dir.path() + "/:odd.ini"));
}

// An empty result means either an empty file or one that could not be opened, so a caller that
// needs the difference has to check for it.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because the ASSERT macros return from the function they stand in. A failure here
// therefore ends WriteAll but not the test that called it. Truncation matters where one path is
// rewritten with shorter text, and the bytes are on disk on return because the QFile closes when
// it goes out of scope.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Were Qt to rebuild them, these values would ask for gigabytes (lists, maps, strings of
// 0x7FFFFFFF entries), loop for minutes (a region of as many rectangles), or end the program
// (the fuzzer's list); "@" and letters may also come from escapes, quotes and list commas.
const char* const kHostileValues[] = {
    R"v(@Variant(\0\0\0\t(\0\0\0\x80\x86\xff))v",
    R"v(@Variant(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v(@Variant(\0\0\0\b\x7f\xff\xff\xff))v",
    R"v(@Variant(\0\0\0\n\x7f\xff\xff\xff))v",
    R"v(@Variant(\0\0\0\v\x7f\xff\xff\xff))v",
    R"v(@Variant(\0\0\0H\x7f\xff\xff\xff))v",
    R"v(@Variant(\0\0\0\x7f\0\0\0\x7f\xff\xff\xff))v",
    R"v(@DateTime(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v(\x40Variant(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v(\100Variant(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v(@\x56\x61riant(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v(@""Variant(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v("@Var"   iant(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v(a, @Variant(\0\0\0\t\x7f\xff\xff\xff))v",
    R"v(  @Variant(\0\0\0\t\x7f\xff\xff\xff)  )v",
    R"v("@Variant(\0\0\0\t\x7f\xff\xff\xff)")v",
    R"v(@Variant(\0\0\0\t\x7f\xff\xff\xff")")v",
    R"v(@Variant(\0\0\0\t\x7f\xff\xff\xff); a comment)v",
    // Lines Qt would join to the next one, which could then hide anything.
    R"v("open quote)v",
    R"v(ends in a backslash\)v",
};

TEST(SettingsFileTest, HostileLinesAreTakenOutAndTheOtherKeysRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/Config.ini";
    std::vector<QByteArray> lines;
    for (const char* value : kHostileValues) lines.push_back(QByteArray("bad=") + value);
    // The explicit length keeps the NUL bytes, where a plain C string would stop at the first. The
    // literal has seven characters and the 8 takes in its terminating NUL as well, so the line
    // holds a, NUL, b, NUL, NUL, c after the equals sign.
    lines.push_back(QByteArray("bad=a\0b", 8) + '\0' + "c");
    // Qt also ends a line at a carriage return, so it would see a second key "b" here. The key
    // count below shows that this half does not get through either.
    lines.push_back("bad=a\rb=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)");
    lines.push_back("no key here");
    for (const QByteArray& line : lines) {
        // The tested line stands between two good ones. If an open quote or trailing backslash
        // stayed in, it would draw "after" into its own value, and the quoted comma shows that
        // ordinary quoting still works.
        const QByteArray text = "[main]\nkept=1\n" + line + "\nafter=\"a, b\"\n[view]\nx=2\n";
        WriteAll(path, text);
        {
            const std::unique_ptr<QSettings> s = neet::NewIniSettings(path.toStdWString());
            EXPECT_EQ(s->status(), QSettings::NoError) << line.data();
            EXPECT_FALSE(s->contains("main/bad")) << line.data();
            EXPECT_EQ(s->value("main/kept").toInt(), 1) << line.data();
            EXPECT_EQ(s->value("main/after").toString(), "a, b") << line.data();
            EXPECT_EQ(s->value("view/x").toInt(), 2) << line.data();
            // The three are main/kept, main/after and view/x, so nothing from the tested line
            // survives under another name.
            EXPECT_EQ(s->allKeys().size(), 3) << line.data();
        }
        // The file keeps every other line as it was.
        EXPECT_EQ(ReadAll(path), "[main]\nkept=1\nafter=\"a, b\"\n[view]\nx=2\n") << line.data();
    }
}

TEST(SettingsFileTest, ReaderLeavesTheFileAsItIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/Shortcut.ini";
    // The first line is harmless, which shows that a file with nothing to hide is left alone too.
    std::vector<QByteArray> lines = {"plain=value"};
    for (const char* value : kHostileValues) lines.push_back(QByteArray("bad=") + value);
    lines.push_back("no key here");
    for (const QByteArray& line : lines) {
        const QByteArray text = "[main]\nkept=1\n" + line + "\n[view]\nx=2\n";
        WriteAll(path, text);
        {
            const std::unique_ptr<QSettings> s = neet::NewIniReader(path.toStdWString());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->status(), QSettings::NoError) << line.data();
            EXPECT_FALSE(s->contains("main/bad")) << line.data();
            EXPECT_EQ(s->value("main/kept").toInt(), 1) << line.data();
            EXPECT_EQ(s->value("view/x").toInt(), 2) << line.data();
        }
        // Compared after the reader is destroyed, so a write made at that point would show as
        // well.
        EXPECT_EQ(ReadAll(path), text) << line.data();
    }
    // A missing file gives a null pointer here, whereas NewIniSettings returns an empty settings
    // object, so callers of the reader must test the result.
    EXPECT_EQ(neet::NewIniReader((dir.path() + "/missing.ini").toStdWString()), nullptr);
}

// A file rewritten at the same size and with the same modification time (as within one
// millisecond) is read anew, not from the settings cache of the file as it was.
TEST(SettingsFileTest, ReaderSeesARewriteOfTheSameSizeAndTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/same.ini";
    WriteAll(path, "[main]\nk=1\n");
    // Taken from the first version of the file and stamped on the later ones, so that time and
    // size cannot tell them apart.
    const QDateTime stamp = QFileInfo(path).lastModified();
    {
        const std::unique_ptr<QSettings> s = neet::NewIniReader(path.toStdWString());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value("main/k").toInt(), 1);
    }
    // Both texts are 11 bytes long, like the first, and differ from it in one digit.
    for (const char* text : {"[main]\nk=2\n", "[main]\nk=3\n"}) {
        WriteAll(path, text);
        QFile file(path);
        // QFile sets a time only on an open file, and ReadWrite opens it without dropping the
        // contents.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        // Guards the premise of the test: the file system must have stored the stamp exactly, or
        // the reader could notice the change by time.
        ASSERT_EQ(QFileInfo(path).lastModified(), stamp);
        const std::unique_ptr<QSettings> s = neet::NewIniReader(path.toStdWString());
        ASSERT_NE(s, nullptr);
        // Index 9 is the digit: "[main]" fills 0 to 5, the line break is 6, "k=" is 7 and 8.
        EXPECT_EQ(s->value("main/k").toInt(), text[9] - '0') << text;
    }
}

TEST(SettingsFileTest, FuzzerFindingReadsAndTakesWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/Config.ini";
    const QByteArray finding = ReadAll(QStringLiteral(BRELVANE_TESTDATA_DIR) +
                                       "/../../fuzz/corpus/settings_file/"
                                       "f9d28b1d5d38fe9cef9ba3f3cd84961dbf4d85a9");
    // ReadAll returns nothing for a file it cannot open, so this stops the test from passing over
    // a missing corpus entry.
    ASSERT_FALSE(finding.isEmpty());
    // Works on a copy, since opening the settings may rewrite the file.
    WriteAll(path, finding);
    {
        const std::unique_ptr<QSettings> s = neet::NewIniSettings(path.toStdWString());
        // The serialised bytes the palette writer puts there still read.
        EXPECT_EQ(s->value("b").toInt(), 0x30);
        EXPECT_EQ(s->value("2/g").toString(), "PVariant\\080x)");
        // Checked before anything is set, so it is the opening itself that removed these bytes
        // from the file.
        EXPECT_FALSE(ReadAll(path).contains("\\0\\0\\0\\t"));
        s->setValue("main/new", 5);
    }
    EXPECT_EQ(neet::NewIniSettings(path.toStdWString())->value("main/new").toInt(), 5);
}

// What the program stores, from both kinds of settings file: the screen passes every line the
// writer makes, so such a file is never rewritten and every value reads back.
TEST(SettingsFileTest, EveryKindOfValueTheProgramWritesPassesUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) everyByte += char(b);
    const QString odd = QString::fromUtf8("@Variant(\\0\\0\\0\\t), \"q\" ; x=y\\ \n\r\t ü 設定 ");
    // Mixes plain values with ones that resemble the hostile lines. Strings and byte arrays that
    // merely contain "@Variant(" must survive, and the uchar and QColor values are ones Qt really
    // stores in its serialised @Variant form, so the screen cannot refuse that form outright.
    const QList<QVariant> values = {
        QVariant::fromValue<uchar>(0),
        QVariant::fromValue<uchar>(0x30),
        QVariant::fromValue<uchar>(0xFF),
        everyByte,
        QByteArray("@Variant(\0\0\0\t\x7f\xff\xff\xff)", 18),
        odd,
        QStringLiteral("@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)"),
        QStringList{odd, "b", "@x"},
        QStringList{"only"},
        -17,
        2.5,
        true,
        QRect(-1, 2, 30, 40),
        QSize(3, 4),
        QPoint(-5, 6),
        QColor(10, 20, 30, 40),
        qlonglong(1) << 40,
    };
    for (const bool utf8 : {true, false}) {
        const QString path = dir.path() + (utf8 ? "/utf8.ini" : "/latin1.ini");
        // Writing and reading go through the same opener, so each encoding is read back as it was
        // written.
        const auto open = [utf8, &path] {
            return utf8 ? neet::NewIniSettings(path.toStdWString())
                        : neet::NewLatin1IniSettings(path.toStdWString());
        };
        {
            const std::unique_ptr<QSettings> s = open();
            for (int i = 0; i < values.size(); ++i)
                s->setValue("group/v" + QString::number(i), values[i]);
        }
        // Taken after the writer has flushed and before the file is opened again, so the
        // comparison at the end shows whether opening or reading rewrote it.
        const QByteArray written = ReadAll(path);
        const std::unique_ptr<QSettings> s = open();
        for (int i = 0; i < values.size(); ++i) {
            const QVariant back = s->value("group/v" + QString::number(i));
            // An INI file does not keep a list of one item apart from a plain string. toStringList
            // turns the string back into a list of one, so {"only"} still compares equal.
            if (values[i].userType() == QMetaType::QStringList)
                EXPECT_EQ(back.toStringList(), values[i].toStringList()) << i;
            else
                EXPECT_EQ(back.toString(), values[i].toString()) << i << " " << utf8;
            // Numbers come back from an INI file as strings, so the check above compares text.
            // Byte arrays and colours must match as values too, since turning arbitrary bytes into
            // text can lose some of them.
            if (values[i].userType() == QMetaType::QByteArray ||
                values[i].type() == QVariant::Color)
                EXPECT_EQ(back, values[i]) << i;
        }
        EXPECT_EQ(ReadAll(path), written) << utf8;
    }
}

TEST(SettingsFileTest, AVeryLongPlainLineReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/long.ini";
    // 10 << 20 is 10,485,760 characters. The short key after it shows that reading goes on
    // correctly past the long line.
    const QByteArray text = "[a]\nlong=" + QByteArray(10 << 20, 'x') + "\nb=2\n";
    WriteAll(path, text);
    const std::unique_ptr<QSettings> s = neet::NewIniSettings(path.toStdWString());
    EXPECT_EQ(s->value("a/long").toString().size(), 10 << 20);
    EXPECT_EQ(s->value("a/b").toInt(), 2);
    EXPECT_EQ(ReadAll(path), text);
}

}  // namespace settings_file_test
