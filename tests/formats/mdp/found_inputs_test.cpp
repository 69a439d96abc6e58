// Inputs found by fuzzing, kept in tests/data/found/: XML parts cut inside a multi-byte UTF-8
// character, alone and wrapped in whole MDP files. Every reader that reaches the XML parser fails
// cleanly on them, and none reads past its buffer (the test's point under AddressSanitizer).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io/xml_attr.h"
#include "engine/document/document.h"
#include "formats/mdp/auto_save.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_variants.h"
#include "formats/mdp/mdp_xml.h"
#include "tests/formats/mdp/mdp_test_util.h"

namespace neet {
namespace found_inputs_test {

std::wstring FoundPath(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path path = fs::path(__FILE__).parent_path() / "../../data/found" / name;
    // A relative __FILE__ starts at the build folder, the one above the test program's.
    std::error_code error;
    if (path.is_relative())
        path = fs::read_symlink("/proc/self/exe", error).parent_path().parent_path() / path;
    return path.wstring();
}

// Text followed by its NUL, placed so that the NUL is the last byte before a page that cannot be
// read: a parser that reads past the text faults at once, whatever the heap's layout, and also
// inside libraries built without AddressSanitizer (the system's TinyXML is one).
class CGuardedText {
public:
    explicit CGuardedText(const std::vector<uint8_t>& bytes) : length(bytes.size()) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        size = ((length + 1 + page - 1) / page + 1) * page;
        void* made =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (made == MAP_FAILED) return;
        base = static_cast<char*>(made);
        if (mprotect(base + size - page, page, PROT_NONE) != 0) return;
        char* at = base + size - page - (length + 1);
        if (length) std::memcpy(at, bytes.data(), length);
        at[length] = 0;
        text = at;
    }
    ~CGuardedText() {
        if (base) munmap(base, size);
    }
    CGuardedText(const CGuardedText&) = delete;
    CGuardedText& operator=(const CGuardedText&) = delete;

    const char* text = nullptr;  // null when the pages could not be had
    size_t length = 0;

private:
    char* base = nullptr;
    size_t size = 0;
};

TEST(MdpFoundInputs, TheParserReadsNothingPastTheText) {
    for (const char* name :
         {"xml_text.mdi", "xml_attr_value.mdi", "xml_text.mdp", "xml_attr_value.mdp"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadBytes(FoundPath(name));
        ASSERT_GT(bytes.size(), size_t(kMDPHeaderSize));
        // The XML part of a whole file follows its header.
        if (std::string(name).find(".mdp") != std::string::npos)
            bytes.erase(bytes.begin(), bytes.begin() + kMDPHeaderSize);
        const CGuardedText guarded(bytes);
        ASSERT_NE(nullptr, guarded.text);
        TiXmlDocument xml;
        EXPECT_FALSE(ParseXmlText(xml, guarded.text, guarded.length));
    }
}

TEST(MdpFoundInputs, XmlPartsCutInsideACharacterFailEveryReader) {
    for (const char* name : {"xml_text.mdi", "xml_attr_value.mdi"}) {
        SCOPED_TRACE(name);
        const std::wstring path = FoundPath(name);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_FALSE(bytes.empty());
        ASSERT_GE(bytes.back(), 0xF0);  // the input still ends in a cut 4-byte character
        // A text of exactly the input's bytes, so a read past it shows.
        TiXmlDocument xml;
        EXPECT_FALSE(ParseMdpXml(xml, std::string(bytes.begin(), bytes.end())));
        MDPInfo info;
        EXPECT_FALSE(ReadMDPInfo(info, path));
        EXPECT_EQ(L"Untitled", ReadAutoSavePath(path));
        CMangaEngine document;
        MDPLoadOptions options = MDPLoadOptions::ForOpening();
        EXPECT_FALSE(ReadMDPXml(document, path, L"", 0, 0, nullptr, options, nullptr));
    }
}

TEST(MdpFoundInputs, FilesWithSuchAnXmlPartFailToOpenAndToVerify) {
    for (const char* name : {"xml_text.mdp", "xml_attr_value.mdp"}) {
        SCOPED_TRACE(name);
        const std::wstring path = FoundPath(name);
        ASSERT_TRUE(IsValidMDP(path));
        EXPECT_FALSE(VerifyMDP(path));
        CMangaEngine document;
        MDPLoadOptions options = MDPLoadOptions::ForOpening();
        EXPECT_FALSE(LoadMDP(document, path, options, nullptr));
        MDPInfo info;
        EXPECT_FALSE(ReadMDPPreviewInfo(path, info));
        EXPECT_EQ(L"", ReadMDPTitle(path, L"ja:", L"en:"));
        EXPECT_EQ(-1, CountMDPLayers(path));
    }
}

}  // namespace found_inputs_test
}  // namespace neet
