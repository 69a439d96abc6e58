#include "text/messages/brush_list_text.h"

#include <iterator>

#include "text/language/text_coverage.h"
#include "text/language/text_table.h"
#include "text/messages/brush_edit_text.h"

namespace {

// English texts; the other columns are empty until their translations are added.
const TTextRow kBrushListRows[] = {
    {0, {"Add Brush"}},
    {1, {"Duplicate Brush"}},
    {2, {"Delete Brush"}},
    {3, {"Delete this brush?"}},
    {4, {"Add Bitmap Brush (File)"}},
    {5, {"Add Script Brush (File)"}},
    {6, {"Adding a file will be canceled due to high-load script file."}},
    {7, {"Add Brush Group"}},
    {8, {"From Canvas"}},
    {9, {"From File"}},
    {10, {"Add Bitmap Brush (Canvas)"}},
    {11, {"Add Bitmap Brush (Layer, Multiple Materials)"}},
    {12, {"Add Brush (MDB File)"}},
    {20, {"Add Old Preset Brush"}},
    {21, {"Show Brush Store (Get a brush)"}},
    {30, {"Narrow Down"}},
    {31, {"Clear"}},
    {40, {"(Old) "}},
    {50, {"These files could not be added as brushes:"}},
    {51, {"The brush file could not be written:"}},
};

const TTextRow kBrushGroupRows[] = {
    {0, {"Brush Group"}},
    {1, {"Name"}},
};

const TTextRow kBrushPanelRows[] = {
    {0, {"Pen"}},
    {1, {"Pencil"}},
    {2, {"AirBrush"}},
    {3, {"Eraser"}},
    {4, {"Watercolor"}},
    {5, {"Blur"}},
    {6, {"Smudge"}},
    {7, {"Script Error"}},
    {8, {"Edit Group Name..."}},
    {9, {"Delete Group"}},
    {10, {"Pen (Fade In/Out)"}},
    {11, {"Move Upper"}},
    {12, {"Move Lower"}},
    {13, {"Brush"}},
    {14, {"Would you like to create a group and add it there?"}},
    {15, {"Ungroup..."}},
    {16, {"Do you want to ungroup and move the brushes within the group to the end of the list?"}},
    {30, {"Brelvane Brush Format (*.mdb)"}},
    {31, {"Export Brush File"}},
    {32, {"Import Brush Files"}},
    {33, {"Please keep the width and height within 1024 px"}},
    {34, {"Converted to New Brush Engine Format"}},
    {40, {" (Hard)"}},
    {41, {" (Soft)"}},
    {42, {" (Canvas)"}},
    {43, {" (Sketchbook)"}},
    {44, {" (Bleeding)"}},
    {100, {"Marker"}},
    {101, {"Fluffy"}},
    {102, {"Symmetry"}},
    {103, {"Symmetry Rotate"}},
    {104, {"Thorn"}},
    {105, {"Kakeami"}},
    {106, {"Polka Dot"}},
    {107, {"Analog (c) Brelvane Team)"}},
    {115, {"Leaf"}},
    {116, {"Flower"}},
    {117, {"Particle"}},
    {118, {"Flat Brush"}},
    {119, {"Star"}},
    {120, {"Stalk"}},
    {121, {"Arrow"}},
    {122, {"Raimon"}},
    {1001, {"4 Pen"}},
    {1002, {"7 Pen"}},
    {1003, {"10 Pen"}},
    {1004, {"15 Pen"}},
    {1005, {"20 Pen"}},
    {1006, {"50 Pen"}},
    {1007, {"Pen (no pressure)"}},
    {1008, {"Pen (Fade In/Out)"}},
    {1009, {"Eraser"}},
    {1010, {"Analog Pen"}},
    {1011, {"Rendering Handwriting Pen (Light)"}},
    {1012, {"Rendering Handwriting Pen (Bold)"}},
    {1013, {"Drawing Pen"}},
    {1014, {"Ballpoint pen"}},
    {1015, {"Marker"}},
    {1016, {"Texture Marker"}},
    {1017, {"Fountain pen (line drawing)"}},
    {1018, {"Ruling pen"}},
    {1019, {"Thin ink pooling pen"}},
    {1020, {"Neon Heart"}},
    {1021, {"Pencil"}},
    {1022, {"Pencil (Canvas)"}},
    {1023, {"Pencil (Sketchbook)"}},
    {1024, {"Pencil (Wool)"}},
    {1025, {"AirBrush (Light)"}},
    {1026, {"AirBrush (Bold)"}},
    {1027, {"Watercolor"}},
    {1028, {"Watercolor (Blur)"}},
    {1029, {"Flat Watercolor"}},
    {1030, {"Fluffy Watercolor"}},
    {1031, {"Blurry watercolor"}},
    {1032, {"Sketch watercolor"}},
    {1033, {"Watercolor Flat Brush"}},
    {1034, {"Oil Pen"}},
    {1035, {"Crayon"}},
    {1036, {"Oil Painting1"}},
    {1037, {"Flame Artist"}},
    {1038, {"Flame Artist (Mixed color)"}},
    {1039, {"Wet acrylic brush"}},
    {1040, {"Bumpy art pen"}},
    {1041, {"Faint acrylic paint"}},
    {1042, {"Uneven acrylic"}},
    {1043, {"Smoke1"}},
    {1044, {"Realistic Brush1"}},
    {1045, {"Bleeding black ink brush"}},
    {1046, {"Scratchy brush"}},
    {1047, {"Grunge1"}},
    {1048, {"Grunge2"}},
    {1049, {"Messy texture"}},
    {1050, {"Fluffy sponge"}},
    {1051, {"Rust roller1"}},
    {1052, {"Particle"}},
    {1053, {"Splash1"}},
    {1054, {"Neon spray"}},
    {1055, {"Fire spark"}},
    {1056, {"Prism2"}},
    {1057, {"Heart Prism2"}},
    {1058, {"Twinkling stars3"}},
    {1059, {"Hand-drawn Glitter2"}},
    {1060, {"Blur"}},
    {1061, {"Smudge"}},
    {1062, {"Mix"}},
    {1063, {"Edge Pen"}},
    {1064, {"Edge Pen2"}},
    {1065, {"Edge Pen (no pressure)"}},
    {1066, {"Symmetry"}},
    {1067, {"Symmetry Rotate"}},
    {1068, {"Symmetry Rotate2"}},
    {1069, {"Cross Hatching"}},
    {1070, {"Stippling (Circle)"}},
    {1071, {"Bush"}},
    {1072, {"Comic fur (fluffy large)"}},
    {1073, {"Zipper1"}},
    {1074, {"Zipper (Pull)"}},
    {1075, {"Frill1"}},
    {1076, {"Circle2"}},
    {1077, {"Letter-like Object1"}},
    {1078, {"Brick (Monochrome)"}},
    {1079, {"Lace5"}},
    {1080, {"Lace7"}},
    {1081, {"Music Note"}},
    {1082, {"Electronic Signboard"}},
    {1083, {"Cyber line1"}},
    {1084, {"Cyber stamp5"}},
    {1085, {"Cat Footprint"}},
    {1086, {"Dog Footprint"}},
    {1087, {"Good Job stamp EN"}},
    {1088, {"Spark (1 pc)"}},
    {1089, {"Flag Garland"}},
    {1090, {"Stitch3"}},
    {1091, {"Polka Dot"}},
    {1092, {"Stripe"}},
    {1093, {"Keep out1"}},
    {1094, {"Leather bracelet (camel)"}},
    {1095, {"Rose (Red / Spray)"}},
    {1096, {"Sunflower (Spray)"}},
    {1097, {"Leaf-Ivy"}},
    {1098, {"Brick (Color)"}},
    {1099, {"BIG KATSU (big cutlet)"}},
    {1100, {"Brelvane"}},
};

const TIdRange kPanelZhEnglish[] = {{14, 16}, {34, 34}, {1000, 1006}, {1093, 1093}};
const TIdRange kPanelKoEnglish[] = {{14, 16}, {34, 34}, {1000, 1000}};
const TIdRange kPanelPtEnglish[] = {{14, 16}, {34, 34}, {122, 122}, {1000, 1000}};
const TIdRange kPanelEsEnglish[] = {{14, 16},   {34, 34},     {103, 103},  {105, 105},
                                    {122, 122}, {1000, 1000}, {1047, 1048}};
const TIdRange kPanelDeEnglish[] = {{12, 12},     {14, 16},    {34, 34},   {100, 100},
                                    {105, 105},   {107, 107},  {122, 122}, {1000, 1000},
                                    {1015, 1015}, {1047, 1048}};
const TIdRange kPanelFrEnglish[] = {{14, 16},   {34, 34},     {105, 105},
                                    {122, 122}, {1000, 1000}, {1047, 1048}};
const TIdRange kPanelRuEnglish[] = {{13, 16}, {30, 30}, {34, 34}, {1000, 1000}};

template <size_t N>
constexpr TTextCoverage PanelExcept(const TIdRange (&ranges)[N]) {
    return {true, ranges, N};
}

// Indexed by text language; ja leaves only the empty id 1000 to English.
const TTextCoverage kBrushPanelCoverage[kTextColumns] = {
    {false, nullptr, 0},          {true, nullptr, 0},           PanelExcept(kPanelZhEnglish),
    PanelExcept(kPanelZhEnglish), PanelExcept(kPanelKoEnglish), PanelExcept(kPanelPtEnglish),
    PanelExcept(kPanelEsEnglish), PanelExcept(kPanelDeEnglish), PanelExcept(kPanelFrEnglish),
    PanelExcept(kPanelRuEnglish),
};

// Preset names: one or two panel ids (negative ids are brush editor ids), then a plain suffix.
struct TPresetName {
    int first;
    int second;
    const char* digits;
};

constexpr int kNoText = 0x7fffffff;
constexpr int kEditMix = -48;
constexpr int kEditEdgePen = -33;

const TPresetName kPresetNames[] = {
    {0, kNoText, ""},
    {10, kNoText, ""},
    {1, kNoText, ""},
    {1, 42, ""},
    {1, 43, ""},
    {3, kNoText, ""},
    {2, kNoText, ""},
    {2, kNoText, ""},
    {4, kNoText, ""},
    {4, 44, ""},
    {5, kNoText, ""},
    {6, kNoText, ""},
    {kEditMix, kNoText, ""},
    {kEditMix, kNoText, "2"},
    {kEditEdgePen, kNoText, ""},
    {kEditEdgePen, kNoText, "2"},
    {118, kNoText, ""},
    {115, kNoText, ""},
    {115, kNoText, "2"},
    {116, kNoText, ""},
    {117, kNoText, ""},
    {119, kNoText, ""},
    {119, kNoText, "2"},
    {119, kNoText, "3"},
    {120, kNoText, ""},
    {120, kNoText, "2"},
    {120, kNoText, "3"},
    {121, kNoText, ""},
    {122, kNoText, ""},
    {100, kNoText, ""},
    {101, kNoText, ""},
    {102, kNoText, ""},
    {103, kNoText, ""},
    {103, kNoText, " 2"},
    {104, kNoText, ""},
    {105, kNoText, ""},
    {106, kNoText, ""},
    {107, kNoText, ""},
};

// The last three presets bear the product's name in every language.
const char* const kProductPresetNames[] = {"Brelvane", "Brelvane2", "Brelvane3"};

QString PresetPart(int id) {
    if (id == kNoText) return QString();
    return id < 0 ? uiTextBrushEdit(-id) : uiTextBrushPanel(id);
}

}  // namespace

QString uiTextBrushList(int id) {
    return lookUpText(kBrushListRows, id);
}

QString uiTextBrushGroup(int id) {
    return lookUpText(kBrushGroupRows, id);
}

QString uiTextBrushPanel(int id) {
    return lookUpText(kBrushPanelRows, id);
}

bool brushPanelTextIsOwn(int language, int id) {
    return hasOwnText(kBrushPanelCoverage, kBrushPanelRows, std::size(kBrushPanelRows), language,
                      id);
}

QString presetBrushName(int n) {
    constexpr int named = int(std::size(kPresetNames));
    if (n >= 0 && n < named) {
        const TPresetName& p = kPresetNames[n];
        return PresetPart(p.first) + PresetPart(p.second) + QString::fromLatin1(p.digits);
    }
    if (n >= named && n < named + int(std::size(kProductPresetNames)))
        return QString::fromLatin1(kProductPresetNames[n - named]);
    return QString();
}
