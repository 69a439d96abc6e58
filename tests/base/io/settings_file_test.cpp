#include "base/io/settings_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace settings_file_test {

TEST(SettingsFileTest, NonAsciiKeysValuesAndPathSurviveAsUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QString::fromUtf8("/設定_ü.ini");
    const QString value = QString::fromUtf8("ブラシ – Pinsel ü");
    {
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
    EXPECT_EQ(s->value(QStringLiteral("a"), 5).toInt(), 5);
}

TEST(SettingsFileTest, ColonPathIsAFileNotAResource) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        std::unique_ptr<QSettings> s = neet::NewIniSettings(L":odd.ini");
        s->setValue(QStringLiteral("k"), 1);
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFile::exists(dir.path() + "/:odd.ini"));
}

}  // namespace settings_file_test
