// The lookup rule on every converted text table: translation off, Hindi, Bengali and Polish show
// the English text of every id; an id without an English row (a gap, -1, past the last id) gives
// an empty string without the translation pass, whatever the language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <climits>
#include <vector>

#include "tests/text/language/language_fixture.h"
#include "text/messages/table_list.h"

namespace lookup_rule_test {

class LookupRule : public LanguageTest {};

TEST_F(LookupRule, WithoutOwnTextsEveryIdShowsEnglish) {
    const struct {
        int language;
        bool translate;
    } cases[] = {
        {kLangHindi, true},
        {kLangBengali, true},
        {kLangPolish, true},
        {kLangJapanese, false},
        {kLangGerman, false},
        {kLangRussian, false},
        {kLangEnglish, false},
        {kLangEnglish, true},
        {13, true},
        {-1, true},
    };
    for (const TTextTableEntry& t : textTables()) {
        use(kLangEnglish);
        std::vector<QString> english;
        for (int id = 0; id <= t.last; ++id) english.push_back(t.lookUp(id));
        ASSERT_FALSE(english.back().isEmpty()) << t.name << " " << t.last;
        for (const auto& c : cases) {
            use(c.language, c.translate);
            for (int id = 0; id <= t.last; ++id)
                ASSERT_EQ(t.lookUp(id), english[size_t(id)])
                    << t.name << " " << id << " in " << c.language << (c.translate ? "" : " off");
        }
    }
}

TEST_F(LookupRule, IdsWithoutTextGiveNothingWithoutTheTranslationPass) {
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    for (const TTextTableEntry& t : textTables()) {
        use(kLangEnglish);
        // The first gap of the table, where it has one: an id without a row, which unlike an
        // empty English row never reaches the pass.
        int gap = -1;
        for (int id = 0; id < t.last && gap < 0; ++id) {
            const int before = translator.asked;
            if (t.lookUp(id).isEmpty() && translator.asked == before) gap = id;
        }
        for (int language = kLangEnglish; language <= kLangPolish; ++language) {
            use(language);
            // The highest id has a text, and it goes through the pass.
            const int before = translator.asked;
            EXPECT_FALSE(t.lookUp(t.last).isEmpty()) << t.name << " in " << language;
            EXPECT_GT(translator.asked, before) << t.name;
            const int asked = translator.asked;
            for (int id : {-1, t.last + 1, t.last + 100, INT_MAX, INT_MIN})
                EXPECT_TRUE(t.lookUp(id).isEmpty()) << t.name << " " << id << " in " << language;
            EXPECT_EQ(translator.asked, asked) << t.name << " in " << language;
            if (gap < 0) continue;
            // A gap stays empty in every language (these tables have no rows English lacks).
            EXPECT_TRUE(t.lookUp(gap).isEmpty()) << t.name << " " << gap << " in " << language;
            EXPECT_EQ(translator.asked, asked) << t.name << " gap " << gap;
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

// Every folder of text/data is one of these tables, or one of the general and menu tables, which
// have checks of their own; each table reaches at least its data's highest id.
TEST_F(LookupRule, TheListHoldsEveryTableOfTheData) {
    const QDir data(QString(BRELVANE_TESTDATA_DIR) + "/../../text/data");
    ASSERT_TRUE(data.exists()) << data.path().toStdString();
    QStringList folders = data.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_GE(folders.size(), int(textTables().size()));
    use(kLangEnglish);
    for (const TTextTableEntry& t : textTables()) {
        EXPECT_TRUE(folders.removeOne(t.name)) << t.name;
        QFile en(data.filePath(QString(t.name) + "/en.txt"));
        ASSERT_TRUE(en.open(QIODevice::ReadOnly)) << t.name;
        int last = -1;
        for (const QByteArray& line : en.readAll().split('\n'))
            if (!line.isEmpty() && line[0] >= '0' && line[0] <= '9')
                last = line.split(' ')[0].toInt();
        EXPECT_GE(t.last, last) << t.name;
        EXPECT_FALSE(t.lookUp(last).isEmpty()) << t.name << " " << last;
    }
    for (const QString& rest : folders)
        EXPECT_TRUE(rest == "general" || rest == "zoom_bar" || rest.startsWith("menu_"))
            << rest.toStdString();
}

}  // namespace lookup_rule_test
