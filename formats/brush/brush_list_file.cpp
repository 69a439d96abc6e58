// Brush list files: the document around the brush elements.
#include "formats/brush/brush_list_file.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "base/io/atomic_file.h"
#include "base/io/convert.h"
#include "base/io/date_time.h"
#include "base/io/file.h"
#include "base/io/xml_attr.h"
#include "formats/brush/brush_xml.h"
#include "formats/mdp/mdp_xml.h"

namespace neet {

std::string EncodeBrushList(const std::vector<CBrushInfo>& brushes,
                            const std::vector<TBrushGroup>& groups, int activeIndex,
                            int scrollPos) {
    // Every element made below is linked into this document, directly or through its parent, and
    // is freed with it.
    TiXmlDocument xml;
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = new TiXmlElement("Root");
    xml.LinkEndChild(root);
    TiXmlElement* list = new TiXmlElement("Brushes");
    root->LinkEndChild(list);
    for (const CBrushInfo& brush : brushes) {
        TiXmlElement* e = new TiXmlElement("Brush");
        // The first true must agree with the one DecodeBrushList passes to ReadBrushProperties.
        WriteBrushProperties(e, brush, true, true);
        list->LinkEndChild(e);
    }
    TiXmlElement* groupList = new TiXmlElement("Groups");
    root->LinkEndChild(groupList);
    for (const TBrushGroup& g : groups) {
        TiXmlElement* e = new TiXmlElement("Group");
        SetAttributeWString(e, "name", g.name);
        SetAttributeBool(e, "expand", g.expanded);
        groupList->LinkEndChild(e);
    }
    TiXmlElement* active = new TiXmlElement("Active");
    SetAttributeInt(active, "index", activeIndex);
    SetAttributeInt(active, "scrollPos", scrollPos);
    root->LinkEndChild(active);
    // Written last although the decoder needs it first: elements are looked up by name, so their
    // order under "Root" does not matter.
    TiXmlElement* version = new TiXmlElement("Version");
    SetAttributeInt(version, "ver", kBrushListVersion);
    root->LinkEndChild(version);
    TiXmlPrinter printer;
    xml.Accept(&printer);
    return printer.Str();
}

bool DecodeBrushList(const char* text, size_t size, std::vector<CBrushInfo>& brushes,
                     std::vector<TBrushGroup>& groups, int& activeIndex, int& scrollPos) {
    activeIndex = 0;
    if (!text || size > size_t(kMaxBrushListBytes)) return false;
    // Every tag starts with this character, so the count is an upper bound on the elements, found
    // before the parser allocates a node for each. The limit is 1048576.
    if (size_t(std::count(text, text + size, '<')) > kMaxBrushListTags) return false;
    TiXmlDocument xml;
    if (!ParseMdpXml(xml, std::string(text, size))) return false;
    const TiXmlElement* root = xml.RootElement();
    if (!root || std::strcmp(root->Value(), "Root") != 0) return false;
    const TiXmlElement* list = root->FirstChildElement("Brushes");
    // Checked before the brushes are built, since each entry costs a full copy of a brush, however
    // short its element is.
    if (list && CountChildElements(list, "Brush") > kMaxBrushListEntries) return false;

    // Needed before the brushes, as each is read according to it. A missing or unreadable version
    // counts as 0.
    int version = 0;
    if (const TiXmlElement* v = root->FirstChildElement("Version"))
        if (!TryParseInt(GetAttributeString(v, "ver"), &version)) version = 0;
    bool result = false;
    if (list) {
        // A new brush builds dozens of control curves; copying a built one is ten times faster.
        static const CBrushInfo fresh;
        // Filled apart and swapped in when complete, so the old brushes are replaced together
        // rather than mixed with the new ones.
        std::vector<CBrushInfo> read;
        read.reserve(size_t(CountChildElements(list, "Brush")));
        for (const TiXmlElement* e = list->FirstChildElement("Brush"); e;
             e = e->NextSiblingElement("Brush")) {
            read.push_back(fresh);
            // A brush that fails to read still keeps its place, so the positions of those after
            // it, which the active index counts by, do not shift. One good brush is enough for
            // true.
            if (ReadBrushProperties(e, read.back(), true, version)) result = true;
        }
        brushes.swap(read);
    }
    if (const TiXmlElement* groupList = root->FirstChildElement("Groups")) {
        std::vector<TBrushGroup> read;
        for (const TiXmlElement* e = groupList->FirstChildElement("Group"); e;
             e = e->NextSiblingElement("Group")) {
            TBrushGroup g;
            // A missing or unreadable value leaves the group closed.
            g.expanded = StringToBool(GetAttributeString(e, "expand"), false);
            g.name = GetAttributeWString(e, "name");
            read.push_back(std::move(g));
        }
        groups.swap(read);
    }
    // Has to follow both swaps, because the indices are checked against the final groups. It also
    // runs when only one of the two lists was in the file, where old brushes may meet new groups
    // or the reverse.
    FixBrushGroups(brushes, groups);
    if (const TiXmlElement* active = root->FirstChildElement("Active")) {
        int index = 0;
        // The scroll position is looked at only when the index could be read; otherwise scrollPos
        // keeps the caller's value and activeIndex stays 0.
        if (ParseIntDefault(GetAttributeString(active, "index"), 0, index)) {
            activeIndex = index;
            ParseIntDefault(GetAttributeString(active, "scrollPos"), 0, scrollPos);
        }
    }
    return result;
}

bool ReadBrushListXml(const std::wstring& path, std::vector<CBrushInfo>& brushes,
                      std::vector<TBrushGroup>& groups, int& activeIndex, int& scrollPos) {
    activeIndex = 0;
    // The size on disk is tested first, so an oversized file is refused without being loaded.
    if (!FileExists(path) || GetFileSize(path) > kMaxBrushListBytes) return false;
    CFileBuffer file;
    if (!file.Load(path)) return false;
    return DecodeBrushList(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetSize()),
                           brushes, groups, activeIndex, scrollPos);
}

void FixBrushGroups(std::vector<CBrushInfo>& brushes, const std::vector<TBrushGroup>& groups) {
    // With three groups, 0 to 2 and -1 are kept, while 3 or -2 becomes -1. An empty group list
    // therefore sends every brush to -1.
    for (CBrushInfo& b : brushes)
        if (b.group < -1 || b.group >= int(groups.size())) b.group = -1;
}

bool WriteBrushListXml(const std::wstring& path, const std::vector<CBrushInfo>& brushes,
                       const std::vector<TBrushGroup>& groups, int activeIndex, int scrollPos) {
    // The whole text is ready in memory before the file is written, so the disk is not involved
    // while the list is being encoded.
    const std::string text = EncodeBrushList(brushes, groups, activeIndex, scrollPos);
    return WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace neet
