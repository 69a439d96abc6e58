// The save, tool and new-image message tables: texts by id, ids without a text, the already-open
// question's file name, and the translation pass.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "tests/text/language/language_fixture.h"
#include "text/messages/new_image_text.h"
#include "text/messages/save_text.h"
#include "text/messages/tool_text.h"

namespace {

using Table = QString (*)(int);

// One expected text, with the lookup that must give it, so that a single list can cover three
// tables.
struct TextCase {
    // Used only in the failure output, where a function pointer would not tell which table was
    // meant.
    const char* table;
    Table lookUp;
    int id;
    const char* english;
};

// Texts are compared exactly: " (Mirror)" keeps its leading blank and "Invalid MAR: " its trailing
// one. Placeholders such as %1 and %2 are expected unfilled, and unusual characters are written as
// escapes to keep them visible.
const TextCase kTexts[] = {
    {"save", uiTextSave, 0, "Save data before closing?"},
    {"save", uiTextSave, 2, "Save Image"},
    {"save", uiTextSave, 3,
     "Failed to save\n\n(There is a possibility to be saved under a different name)"},
    {"save", uiTextSave, 4, "Layers cannot be saved with this format. Do you want to proceed?"},
    {"save", uiTextSave, 5,
     "Memory Error (lack of memory).\nThere is a possibility the image is too large."},
    {"save", uiTextSave, 6,
     "Saving as this file type will flatter the layers in this image. Draft layer contents will "
     "not be displayed. Would you like to continue? "},
    {"save", uiTextSave, 11, "Layer data is missing"},
    {"save", uiTextSave, 104, "A PSD file can be at most 30000 pixels wide and high."},
    {"save", uiTextSave, 12, "Import an image as a new layer"},
    {"save", uiTextSave, 20,
     "An item named \"%1\" already exists at this location. Do you want to overwrite it?"},
    {"save", uiTextSave, 26,
     "Main memory is under pressure. Memory was released in emergency processing. Please save "
     "again."},
    {"save", uiTextSave, 27,
     "An abnormality in the parent-child relationship of the layer was detected. Do you want to "
     "repair the layer state? \n\n(Layer position may shift)"},
    {"save", uiTextSave, 31, "Do you want to rasterize and update the images of all text layers?"},
    {"save", uiTextSave, 40, "The file could not be written."},
    {"save", uiTextSave, 47, "The document part of the file could not be written."},
    {"save", uiTextSave, 100, "This is an invalid PSD file."},
    {"save", uiTextSave, 102, "This color mode is not supported."},
    {"tool", uiTextTool, 1, "Brush Tool"},
    {"tool", uiTextTool, 51, "File does not exist"},
    {"tool", uiTextTool, 55, "Open Image"},
    {"tool", uiTextTool, 56, "Images"},
    {"tool", uiTextTool, 67, "Failed to open"},
    {"tool", uiTextTool, 72, "Untitled"},
    {"tool", uiTextTool, 91, "Invalid MDP file"},
    {"tool", uiTextTool, 92, "%1 could not be opened because it isn\u2019t a valid MDP file."},
    {"tool", uiTextTool, 183, "Import ACO\u3000Format"},
    {"tool", uiTextTool, 203, " (Mirror)"},
    {"tool", uiTextTool, 602, "Invalid MAR: "},
    {"tool", uiTextTool, 604, "Import %1 filters"},
    {"tool", uiTextTool, 700,
     "The process failed. This is likely due to insufficient main memory."},
    {"tool", uiTextTool, 701, "Failed to load the image file using QImage."},
    {"tool", uiTextTool, 703, "The file cannot be read"},
    {"tool", uiTextTool, 704, "Remove it from the recent files?"},
    {"new", uiTextNewImage, 0, "Width"},
    {"new", uiTextNewImage, 2, "Create New Image"},
    {"new", uiTextNewImage, 10, "Standard"},
    {"new", uiTextNewImage, 15, "Template"},
    {"new", uiTextNewImage, 61, "Create Folder\u3000for Frame"},
    {"new", uiTextNewImage, 63, "Frame"},
    {"new", uiTextNewImage, 70, "Template"},
    {"new", uiTextNewImage, 73, "* Create a new file based on an image in the template folder"},
    {"new", uiTextNewImage, 80,
     "The width and height must be within %1 px. The image was reduced to %2 * %3 px."},
};

// Like TextCase without a text, since the expected result is the same empty string for all rows.
struct EmptyCase {
    const char* table;
    Table lookUp;
    int id;
};

// Many of these ids sit right beside filled ones: save 39 and 48 enclose the run that holds 40 and
// 47, tool 702 lies between 701 and 703, and new-image 69 and 74 enclose 70 and 73.
const EmptyCase kEmpty[] = {
    {"save", uiTextSave, -1},    {"save", uiTextSave, 1},     {"save", uiTextSave, 32},
    {"save", uiTextSave, 99},    {"save", uiTextSave, 103},   {"save", uiTextSave, 39},
    {"save", uiTextSave, 48},    {"tool", uiTextTool, -1},    {"tool", uiTextTool, 0},
    {"tool", uiTextTool, 25},    {"tool", uiTextTool, 100},   {"tool", uiTextTool, 109},
    {"tool", uiTextTool, 702},   {"new", uiTextNewImage, -1}, {"new", uiTextNewImage, 17},
    {"new", uiTextNewImage, 31}, {"new", uiTextNewImage, 39}, {"new", uiTextNewImage, 44},
    {"new", uiTextNewImage, 53}, {"new", uiTextNewImage, 58}, {"new", uiTextNewImage, 69},
    {"new", uiTextNewImage, 74},
};

// Counts the ids from -10 to 4999 that give a text in the language selected by the caller. A row
// with an empty text counts as missing, and a row at 5000 or above would not be seen.
int countTexts(Table lookUp) {
    int count = 0;
    for (int id = -10; id < 5000; ++id)
        if (!lookUp(id).isEmpty()) ++count;
    return count;
}

class MessageTablesTest : public LanguageTest {};

}  // namespace

TEST_F(MessageTablesTest, EnglishTextsById) {
    use(kLangEnglish, false);
    for (const TextCase& c : kTexts)
        EXPECT_EQ(c.lookUp(c.id), QString::fromUtf8(c.english)) << c.table << " " << c.id;
}

TEST_F(MessageTablesTest, IdsWithoutTextAreEmpty) {
    // Translation stays on here, so this also notices a language that fills an id for which
    // English has no text.
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language);
        for (const EmptyCase& c : kEmpty)
            EXPECT_TRUE(c.lookUp(c.id).isEmpty()) << c.table << " " << c.id << " in " << language;
    }
}

TEST_F(MessageTablesTest, EveryRowIsThere) {
    use(kLangEnglish, false);
    // Gives the already-open question a known name. The count doesn't depend on it: with an empty
    // name the rest of the sentence still remains.
    language->setTextArgument(QStringLiteral("x"));
    // The exact totals cover the rows that kTexts leaves out; adding or removing an English text
    // means changing the number here.
    EXPECT_EQ(countTexts(uiTextSave), 43);
    EXPECT_EQ(countTexts(uiTextTool), 214);
    EXPECT_EQ(countTexts(uiTextNewImage), 48);
}

// Where a language has no text of its own for an id, the English one shows.
TEST_F(MessageTablesTest, MissingTranslationsFallBackToEnglish) {
    struct Case {
        int language;
        Table lookUp;
        int id;
        const char* english;
    };
    // Mixes single missing rows in translated languages with languages that have no texts at all.
    // The last case, one past Polish, is an id outside the known languages and must end in English
    // too.
    const Case cases[] = {
        {kLangGerman, uiTextSave, 24, "sec"},
        {kLangRussian, uiTextSave, 29,
         "Time lapse recording has finished.\n\nDo you want to convert the time lapse file (APNG) "
         "to a video file?"},
        {kLangKorean, uiTextTool, 700,
         "The process failed. This is likely due to insufficient main memory."},
        {kLangFrench, uiTextNewImage, 16, "Channel Depth"},
        {kLangSpanish, uiTextNewImage, 73,
         "* Create a new file based on an image in the template folder"},
        {kLangHindi, uiTextTool, 67, "Failed to open"},
        {kLangBengali, uiTextSave, 3,
         "Failed to save\n\n(There is a possibility to be saved under a different name)"},
        {kLangPolish, uiTextNewImage, 22, "Background Color"},
        {kLangPolish + 1, uiTextTool, 51, "File does not exist"},
    };
    for (const Case& c : cases) {
        // Translation is on, so an English result comes from the missing row and not from the
        // switch.
        use(c.language);
        EXPECT_EQ(c.lookUp(c.id), QString::fromUtf8(c.english)) << c.language << " " << c.id;
    }
}

// The name isn't passed to the lookup; it is set beforehand on the shared language object and
// inserted when the text is asked for. If the result were searched again, "a%1b.mdp" would grow to
// "aa%1b.mdpb.mdp".
TEST_F(MessageTablesTest, AlreadyOpenQuestionNamesTheFile) {
    struct Case {
        int language;
        // May be empty: the sentence then starts with the blank that followed the name.
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {kLangEnglish, "page.mdp", "page.mdp is already opened, proceed?"},
        {kLangEnglish, "", " is already opened, proceed?"},
        // The inserted name is not searched again.
        {kLangEnglish, "a%1b.mdp", "a%1b.mdp is already opened, proceed?"},
        {kLangRussian, "page.mdp", "page.mdp уже открыт. Продолжить?"},
        {kLangGerman, "page.mdp", "page.mdp ist bereits geöffnet. Fortfahren?"},
        // The Japanese, Chinese and Korean questions name no file; the path follows them.
        {kLangJapanese, "page.mdp", "このファイルは既に開かれています。続行しますか？"},
        {kLangKorean, "page.mdp", "이 파일은 이미 열려 있습니다. 계속하시겠습니까?"},
        {kLangPolish, "page.mdp", "page.mdp is already opened, proceed?"},
    };
    // The argument is state of the language object that outlives one lookup, so the value found at
    // the start is kept for the end of the test.
    const QString saved = language->textArgument();
    for (const Case& c : cases) {
        use(c.language);
        language->setTextArgument(QString::fromUtf8(c.argument));
        EXPECT_EQ(uiTextTool(kToolTextAlreadyOpen), QString::fromUtf8(c.expected)) << c.argument;
        // The argument is never cleared by asking.
        EXPECT_EQ(uiTextTool(kToolTextAlreadyOpen), QString::fromUtf8(c.expected)) << c.argument;
    }
    // Reached after mismatches too, because EXPECT_EQ, unlike ASSERT_EQ, doesn't leave the test.
    language->setTextArgument(saved);
}

// An argument is set on purpose, so that a lookup which filled other texts as well would show it.
// Id 92 would then begin with "page.mdp could" and not with the placeholder.
TEST_F(MessageTablesTest, OnlyTheAlreadyOpenQuestionIsFilled) {
    use(kLangEnglish, false);
    language->setTextArgument(QStringLiteral("page.mdp"));
    EXPECT_TRUE(uiTextTool(92).startsWith(QStringLiteral("%1 could")));
    EXPECT_TRUE(uiTextSave(20).contains(QStringLiteral("\"%1\"")));
}

TEST_F(MessageTablesTest, FoundTextsGoThroughTheTranslationPass) {
    use(kLangEnglish, false);
    MarkingTranslator translator;
    // Only this text comes back changed. "Save Image" below passes unmarked, which shows that the
    // brackets belong to one text and not to every lookup.
    translator.marked = "Failed to open";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(uiTextTool(67), QStringLiteral("<Failed to open>"));
    EXPECT_EQ(uiTextSave(2), QStringLiteral("Save Image"));
    // Taken after two found texts have been asked for; the three lookups that follow, one gap from
    // each table, must leave it as it is.
    const int asked = translator.asked;
    EXPECT_TRUE(uiTextSave(1).isEmpty());
    EXPECT_TRUE(uiTextNewImage(17).isEmpty());
    EXPECT_TRUE(uiTextTool(702).isEmpty());
    EXPECT_EQ(translator.asked, asked);
    // Undone here because the installation holds for the whole application, not just for this
    // test.
    QCoreApplication::removeTranslator(&translator);
}

// A failed save gives its reason in words: the writer's own, else its result code's.
TEST_F(MessageTablesTest, SaveFailureReasons) {
    use(kLangEnglish, false);
    // A message that isn't empty wins over the code: 100 with "No space left on the disk." gives
    // that sentence, while 100 without a message gives the one about the folder. Codes without a
    // sentence of their own, here 0, 7 and -1, share the general one, the same words as save text
    // 40.
    const struct {
        int code;
        const char* message;
        const char* reason;
    } cases[] = {
        {100, "", "The file could not be written into its folder."},
        {200, "", "The written file did not pass its check."},
        {300, "", "No temporary file could be created for the save."},
        {301, "", "The temporary file could not be written completely."},
        {302, "", "The document part of the file could not be written."},
        {500, "", "The layer data could not be written."},
        {600, "", "A layer cannot be saved in this format."},
        {0, "", "The file could not be written."},
        {7, "", "The file could not be written."},
        {-1, "", "The file could not be written."},
        {100, "No space left on the disk.", "No space left on the disk."},
        {600, "The layer \"Ink\" is too large.", "The layer \"Ink\" is too large."},
    };
    for (const auto& c : cases) {
        const QString reason = uiTextSaveFailure(c.code, QString::fromUtf8(c.message));
        EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.code;
        // The number itself must stay out of the sentence. This is a plain search for its digits,
        // so a new case whose reason holds a figure can trip it: "30000" contains both 300 and 0.
        EXPECT_FALSE(reason.contains(QString::number(c.code))) << c.code;
    }
}
