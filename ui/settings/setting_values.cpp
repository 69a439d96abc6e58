/*
 * Turns the raw variants QSettings returns into typed, bounded values, one key at a time. The
 * settingTo* converters rest mainly on storedText and storedInteger, which hide whether a value
 * arrived as text, number or list. The kKeys table gives each key a form and a rule; settingValue
 * applies the rule first and leaves only plain keys to the form's conversion. The typed
 * readSetting* helpers find the row by name, pass the stored value through settingValue and write
 * the result to the caller's variable. The key list and its name index are built on first use and
 * do not change afterwards.
 */
#include "ui/settings/setting_values.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

using Form = SettingForm;
using Rule = SettingRule;

// The text of a stored value; a list comes back joined as the file held it.
QString storedText(const QVariant& stored) {
    if (stored.userType() == QMetaType::QStringList) return stored.toStringList().join(',');
    return stored.toString();
}

// A whole number of the value when it has one: an integer type or decimal text.
bool storedInteger(const QVariant& stored, qlonglong& value) {
    bool ok = false;
    // Integer types are read directly; everything else, doubles included, is judged by its text. A
    // double 3.0 becomes "3" and counts as whole, while 2.5 becomes "2.5" and is refused.
    switch (stored.userType()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
            value = stored.toLongLong(&ok);
            return ok;
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            const qulonglong u = stored.toULongLong(&ok);
            // An unsigned value above the signed maximum is held there. A bare cast would turn it
            // negative, and a later clamp would then pick the low end of the range instead of the
            // high one.
            value = u > qulonglong(std::numeric_limits<qlonglong>::max())
                        ? std::numeric_limits<qlonglong>::max()
                        : qlonglong(u);
            return ok;
        }
        default:
            break;
    }
    // The trim matters for the scan below, which expects the sign or the first digit at index 0.
    // Parsing is decimal, so "010" reads as 10 and "0x10" is refused.
    const QString text = storedText(stored).trimmed();
    value = text.toLongLong(&ok);
    if (ok) return true;
    // Digits beyond 64 bits are still a whole number, held at the end its sign points to.
    const bool negative = text.startsWith('-');
    // Index of the first digit, past an optional sign. Empty text and a lone "+" or "-" have
    // nothing after it and are refused by the size test.
    const int first = negative || text.startsWith('+') ? 1 : 0;
    if (text.size() <= first) return false;
    // toLongLong fails both for stray characters and for overflow, and this loop tells them apart:
    // "12a" stops at the letter and is refused, while twenty nines are all digits and so can only
    // have overflowed.
    for (int i = first; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
    }
    value =
        negative ? std::numeric_limits<qlonglong>::min() : std::numeric_limits<qlonglong>::max();
    return true;
}

// Narrows by holding to the int limits. A plain cast would keep the low 32 bits, so 4294967297
// would turn into 1 and look like an ordinary setting; here it gives 2147483647, which later
// clamps bring to their upper end.
int toIntSaturated(qlonglong v) {
    return int(
        std::clamp<qlonglong>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// clang-format off
const SettingKey kKeys[] = {
    {"main/adjustIconSize", Form::Bool, Rule::Plain, 0, 0},
    {"main/geometry2", Form::Bytes, Rule::Plain, 0, 0},
    {"main/windowState2", Form::Bytes, Rule::Plain, 0, 0},
    {"main/style", Form::Text, Rule::Plain, 0, 0},
    {"color/type", Form::Int, Rule::Clamp, 0, 1},
    {"color/largePalette", Form::Bool, Rule::Plain, 0, 0},
    {"color/lockPalette", Form::Bool, Rule::Plain, 0, 0},
    {"color/paletteIndex", Form::Int, Rule::Clamp, 0, 15},
    {"view/grid", Form::Bool, Rule::Plain, 0, 0},
    {"view/gridPixel", Form::Bool, Rule::Plain, 0, 0},
    {"view/ruler", Form::Bool, Rule::Plain, 0, 0},
    {"view/rulerType", Form::Int, Rule::Choice, 0, 2},
    {"view/guides", Form::Bool, Rule::Plain, 0, 0},
    {"view/gridUnit", Form::Int, Rule::GridUnit, 0, 3},
    {"view/gridSub", Form::Int, Rule::Clamp, 1, 10},
    {"view/gridCmX", Form::Double, Rule::Clamp, 0.1, 100.0},
    {"view/gridCmY", Form::Double, Rule::Clamp, 0.1, 100.0},
    {"view/gridMmX", Form::Double, Rule::Clamp, 1.0, 1000.0},
    {"view/gridMmY", Form::Double, Rule::Clamp, 1.0, 1000.0},
    {"view/gridPixelX", Form::Int, Rule::Clamp, 5, 1000},
    {"view/gridPixelY", Form::Int, Rule::Clamp, 5, 1000},
    {"view/gridDivX", Form::Int, Rule::Clamp, 1, 100},
    {"view/gridDivY", Form::Int, Rule::Clamp, 1, 100},
    {"view/brushSize", Form::Bool, Rule::Plain, 0, 0},
    {"tool/brushAA", Form::Bool, Rule::Plain, 0, 0},
    {"tool/brushCorrection", Form::Int, Rule::Stabilizer, 0, kStabilizerItems - 1},
    {"tool/eraserEdge", Form::Bool, Rule::Plain, 0, 0},
    {"tool/brushBothZero", Form::Bool, Rule::Plain, 0, 0},
    {"tool/dotPixel", Form::Int, Rule::Choice, 1, 3},
    {"tool/fillAA", Form::Bool, Rule::Plain, 0, 0},
    {"tool/fillLassoThre", Form::Int, Rule::Clamp, 1, 254},
    {"tool/fillLassoNarrow", Form::Bool, Rule::Plain, 0, 0},
    {"tool/selectAA", Form::Bool, Rule::Plain, 0, 0},
    {"tool/selectPenAA", Form::Bool, Rule::Plain, 0, 0},
    {"tool/bucketAA", Form::Bool, Rule::Plain, 0, 0},
    {"tool/bucketExtend", Form::Int, Rule::Choice, -3, 3},
    {"tool/bucketThre", Form::Int, Rule::Clamp, 1, 254},
    {"tool/wandAA", Form::Bool, Rule::Plain, 0, 0},
    {"tool/wandExtend", Form::Int, Rule::Choice, -3, 3},
    {"tool/wandThre", Form::Int, Rule::Clamp, 1, 254},
    {"tool/moveUndoEach", Form::Bool, Rule::Plain, 0, 0},
    {"tool/divideX", Form::Int, Rule::Clamp, 1, 100},
    {"tool/divideY", Form::Int, Rule::Clamp, 1, 100},
    {"tool/divideUnitX", Form::Int, Rule::Choice, 0, 1},
    {"tool/divideUnitY", Form::Int, Rule::Choice, 0, 1},
    {"tool/textAA", Form::Bool, Rule::Plain, 0, 0},
    {"tool/frameWidth", Form::Int, Rule::Clamp, 0, 1000},
    {"tool/spoitIgnoreLayerColor", Form::Bool, Rule::Plain, 0, 0},
    {"tool/spoitIgnoreDraft", Form::Bool, Rule::Plain, 0, 0},
    {"tool/spoitTransparent", Form::Bool, Rule::Plain, 0, 0},
    {"tool/spoitDrag", Form::Bool, Rule::Plain, 0, 0},
    {"tool/spoitAverage", Form::Int, Rule::Choice, 0, 2},
    {"tool/pathIgnoreDraft", Form::Bool, Rule::Plain, 0, 0},
    {"tool/BucketLeakChk", Form::Bool, Rule::Plain, 0, 0},
    {"tool/BucketLeakCmbIdx", Form::Int, Rule::Choice, 0, 4},
    {"tool/WandLeakChk", Form::Bool, Rule::Plain, 0, 0},
    {"tool/WandLeakCmbIdx", Form::Int, Rule::Choice, 0, 4},
    {"tool/FillLassoLeakChk", Form::Bool, Rule::Plain, 0, 0},
    {"tool/FillLassoLeakCmbIdx", Form::Int, Rule::Choice, 0, 4},
    {"tool/saveMdpFast", Form::Bool, Rule::Plain, 0, 0},
    {"tool/moveUnit", Form::Text, Rule::MoveUnit, 1, 10000},
    {"etc/transformFilter", Form::Int, Rule::NotZero, 0, 2},
    {"etc/meshFilter", Form::Int, Rule::NotZero, 0, 2},
    {"etc/transformAnchor", Form::Int, Rule::Choice, 0, 1},
    {"etc/colorRestore", Form::Bool, Rule::Plain, 0, 0},
    {"etc/colorForeR", Form::Byte, Rule::Plain, 0, 255},
    {"etc/colorForeG", Form::Byte, Rule::Plain, 0, 255},
    {"etc/colorForeB", Form::Byte, Rule::Plain, 0, 255},
    {"etc/colorBgR", Form::Byte, Rule::Plain, 0, 255},
    {"etc/colorBgG", Form::Byte, Rule::Plain, 0, 255},
    {"etc/colorBgB", Form::Byte, Rule::Plain, 0, 255},
    {"palette/groupName0", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName1", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName2", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName3", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName4", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName5", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName6", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName7", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName8", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName9", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName10", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName11", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName12", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName13", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName14", Form::Text, Rule::Plain, 0, 0},
    {"palette/groupName15", Form::Text, Rule::Plain, 0, 0},
    {"env/wheel", Form::Bool, Rule::Plain, 0, 0},
    {"env/wheelSmooth", Form::Bool, Rule::Plain, 0, 0},
    {"env/wheelSmoothSens", Form::Int, Rule::Clamp, 30, 200},
    {"env/rotate", Form::Int, Rule::Clamp, 1, 90},
    {"env/jpeg", Form::Int, Rule::Clamp, 0, 100},
    {"env/hideBrushCursor", Form::Bool, Rule::Plain, 0, 0},
    {"env/zoomType", Form::Int, Rule::Choice, 0, 2},
    {"env/zoomDir", Form::Int, Rule::Choice, 0, 1},
    {"env/tabletAPI3", Form::Int, Rule::Choice, -1, 2},
    {"env/wintabSens", Form::Bool, Rule::Plain, 0, 0},
    {"env/rotateSnap", Form::Bool, Rule::Plain, 0, 0},
    {"env/doubleTapUndo", Form::Bool, Rule::Plain, 0, 0},
    {"env/tripleTapRedo", Form::Bool, Rule::Plain, 0, 0},
    {"env/brushCoord", Form::Int, Rule::Choice, 0, 1},
    {"env/initAA", Form::Bool, Rule::Plain, 0, 0},
    {"env/showNaviRot", Form::Bool, Rule::Plain, 0, 0},
    {"env/fullPath", Form::Bool, Rule::Plain, 0, 0},
    {"env/huion", Form::Bool, Rule::Plain, 0, 0},
    {"env/rightSpoit", Form::Bool, Rule::Plain, 0, 0},
    {"env/brushPressureGamma", Form::Double, Rule::Clamp, 0.2, 4.0},
    {"env/autoSave", Form::Bool, Rule::Plain, 0, 0},
    {"env/autoSaveHistory", Form::Bool, Rule::Plain, 0, 0},
    {"env/useMonitorProfile", Form::Bool, Rule::Plain, 0, 0},
    {"env/referenceSync", Form::Bool, Rule::Plain, 0, 0},
    {"env/rightHanded", Form::Bool, Rule::Plain, 0, 0},
    {"env/showKeshelButton", Form::Bool, Rule::Plain, 0, 0},
    {"env/showSkrawlButton", Form::Bool, Rule::Plain, 0, 0},
    {"env/multiTouchRotate", Form::Bool, Rule::Plain, 0, 0},
    {"env/singleTouchPaint", Form::Bool, Rule::Plain, 0, 0},
    {"env/undoLayerVisible", Form::Bool, Rule::Plain, 0, 0},
    {"env/layerFolderType", Form::Int, Rule::Choice, 0, 1},
    {"env/layerThumbMin", Form::Bool, Rule::Plain, 0, 0},
    {"env/showCanvasUsingMemory", Form::Bool, Rule::Plain, 0, 0},
    {"env/selectSubAlt", Form::Bool, Rule::Plain, 0, 0},
    {"env/layerCustomOpacity", Form::Int, Rule::Clamp, 0, 100},
    {"env/layerRemoveWarning", Form::Bool, Rule::Plain, 0, 0},
    {"env/autoThumb", Form::Bool, Rule::Plain, 0, 0},
    {"env/autoThumbFolder", Form::Text, Rule::Plain, 0, 0},
    {"env/autoThumbMax", Form::Int, Rule::Clamp, 16, 8192},
    {"env/webViewDomain", Form::Text, Rule::Plain, 0, 0},
    {"anime/onionColorPrev", Form::UInt, Rule::Opaque, 0, 0},
    {"anime/onionColorNext", Form::UInt, Rule::Opaque, 0, 0},
    {"timelapse/always", Form::Bool, Rule::Plain, 0, 0},
    {"timelapse/mirror", Form::Bool, Rule::Plain, 0, 0},
    {"timelapse/select", Form::Bool, Rule::Plain, 0, 0},
    {"timelapse/draft", Form::Bool, Rule::Plain, 0, 0},
    {"color/visible", Form::Bool, Rule::Plain, 0, 0},
    {"colorHistory/visible", Form::Bool, Rule::Plain, 0, 0},
    {"palette/visible", Form::Bool, Rule::Plain, 0, 0},
    {"brushPreview/visible", Form::Bool, Rule::Plain, 0, 0},
    {"brushControl/visible", Form::Bool, Rule::Plain, 0, 0},
    {"brush/visible", Form::Bool, Rule::Plain, 0, 0},
    {"navi/visible", Form::Bool, Rule::Plain, 0, 0},
    {"layer/visible", Form::Bool, Rule::Plain, 0, 0},
    {"statusBar/visible", Form::Bool, Rule::Plain, 0, 0},
    {"reference/visible", Form::Bool, Rule::Plain, 0, 0},
    {"brushSize/visible", Form::Bool, Rule::Plain, 0, 0},
    {"uuid", Form::Text, Rule::Plain, 0, 0},
    {"brushList/brushSearch", Form::Text, Rule::Plain, 0, 0},
};
// clang-format on

}  // namespace

// Text and lists skip the numeric route, so only the exact spellings below are false: "00" and "
// 0" are true although both are zero as numbers. A stored double is not an integer type but still
// passes through storedInteger, so 0.0 is false by its number and 0.5, refused there, is true by
// its text.
bool settingToBool(const QVariant& stored) {
    if (stored.userType() == QMetaType::Bool) return stored.toBool();
    qlonglong number = 0;
    if (stored.userType() != QMetaType::QString && stored.userType() != QMetaType::QStringList &&
        storedInteger(stored, number))
        return number != 0;
    const QString text = storedText(stored);
    return !(text.isEmpty() || text == QLatin1String("0") ||
             text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// The result 0 can mean a stored 0 or unreadable text. Callers that must tell the two apart, such
// as settingComboIndex, call storedInteger themselves.
int settingToInt(const QVariant& stored) {
    qlonglong value = 0;
    return storedInteger(stored, value) ? toIntSaturated(value) : 0;
}

// The sign is tested before the cast, because -1 would otherwise become 0xFFFFFFFF instead of 0.
uint32_t settingToUInt(const QVariant& stored) {
    qlonglong value = 0;
    if (!storedInteger(stored, value) || value < 0) return 0;
    return uint32_t(std::min<qlonglong>(value, 0xFFFFFFFFll));
}

// A decimal comma does not work: 0,5 without quotes arrives as a list, is joined to "0,5" and
// reads 0.0. The finite test is needed because Qt parses "nan" and "inf" successfully, and a NaN
// would pass through std::clamp unchanged, since each comparison with it is false.
double settingToDouble(const QVariant& stored) {
    bool ok = false;
    const double value =
        stored.userType() == QMetaType::Double || stored.userType() == QMetaType::Float
            ? stored.toDouble(&ok)
            : storedText(stored).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Wraps where the other integer forms saturate: 300 gives 44 and -1 gives 255.
uint8_t settingToByte(const QVariant& stored) {
    qlonglong value = 0;
    return storedInteger(stored, value) ? uint8_t(value & 0xFF) : 0;
}

QString settingToText(const QVariant& stored) {
    return storedText(stored);
}

// QSettings returns a saved byte array as one, so its bytes pass through as they are; a text value
// gives its UTF-8 bytes.
QByteArray settingToBytes(const QVariant& stored) {
    return stored.toByteArray();
}

// Unreadable text becomes 0 before the clamp, so it ends at the bound nearest 0: with 30..200 it
// gives 30, with -3..3 it gives 0. lo must not be above hi, as std::clamp requires.
int settingClamped(const QVariant& stored, int lo, int hi) {
    return std::clamp(settingToInt(stored), lo, hi);
}

// The type of the bounds selects the overload, so both must be doubles; one int and one double is
// ambiguous and does not compile. Unreadable text with 0.1..100.0 gives 0.1.
double settingClamped(const QVariant& stored, double lo, double hi) {
    return std::clamp(settingToDouble(stored), lo, hi);
}

int settingPercent(const QVariant& stored) {
    return settingClamped(stored, 0, 100);
}

// Unlike a clamp, an index past the end is dropped: with three items a stored 7 keeps current, not
// 2. With count 0 nothing can match, so current comes back even when it is -1. The comparison is
// done in 64 bits, so a huge number cannot wrap into the range on the cast.
int settingComboIndex(const QVariant& stored, int count, int current) {
    qlonglong index = 0;
    if (!storedInteger(stored, index) || index < 0 || index >= count) return current;
    return int(index);
}

// The swap is its own inverse, which is why this table and the one in gridUnitToFile are equal:
// file 2 becomes unit 3, and unit 3 is written as 2 again. Change them together.
int gridUnitFromFile(int fileValue, int current) {
    static const int kUnits[] = {0, 1, 3, 2};
    return fileValue >= 0 && fileValue < 4 ? kUnits[fileValue] : current;
}

// There is no current value to fall back on here, so an unknown unit is written as 0, pixels.
int gridUnitToFile(int unit) {
    static const int kFile[] = {0, 1, 3, 2};
    return unit >= 0 && unit < 4 ? kFile[unit] : 0;
}

// Levels between the tens round down: 57 gives 40 + 17 / 10 = 41, and 41 to 49 all share index 40.
// The clamp comes last, so -5 gives 0 and 1000 gives 46.
int stabilizerIndexForLevel(int level) {
    const int index = level <= 40 ? level : 40 + (level - 40) / 10;
    return std::clamp(index, 0, kStabilizerItems - 1);
}

// The index is held first, so the level never exceeds 100; index 43 gives 70. Going from index to
// level and back is exact, but a level of 57 comes back as 50.
int stabilizerLevelForIndex(int index) {
    index = std::clamp(index, 0, kStabilizerItems - 1);
    return index <= 40 ? index : 40 + (index - 40) * 10;
}

// The value is turned into text before parsing so that stored types are judged by their spelling:
// a bool true becomes "true" and gives 10, where storedInteger alone would read 1. Only text that
// is not a whole number gives 10; "0" is a number and is held to 1.
int moveUnitFromText(const QVariant& stored) {
    qlonglong value = 0;
    if (!storedInteger(QVariant(storedText(stored)), value)) return 10;
    return int(std::clamp<qlonglong>(value, 1, 10000));
}

// The OR touches only the top byte: 0x00123456 becomes 0xFF123456. Negative or unreadable text
// reads 0 first and so ends as opaque black.
uint32_t settingOpaqueColor(const QVariant& stored) {
    return settingToUInt(stored) | 0xFF000000u;
}

// The rows are copied once and the vector is then left alone, which findSettingKey depends on
// because it keeps pointers into it. In Plain rows lo and hi are not used. In GridUnit, Stabilizer
// and MoveUnit rows only settingInRange reads them, while the conversion functions carry their own
// limits, so both places must change together.
const std::vector<SettingKey>& mainSettingKeys() {
    static const std::vector<SettingKey> keys(std::begin(kKeys), std::end(kKeys));
    return keys;
}

const SettingKey* findSettingKey(const QString& name) {
    // Built on the first lookup. emplace keeps the first row if a name is ever listed twice. Names
    // are matched exactly, including case, so "tool/bucketLeakChk" does not find
    // "tool/BucketLeakChk".
    static const std::unordered_map<std::string, const SettingKey*> byName = [] {
        std::unordered_map<std::string, const SettingKey*> map;
        for (const SettingKey& key : mainSettingKeys()) map.emplace(key.name, &key);
        return map;
    }();
    const auto it = byName.find(name.toStdString());
    return it == byName.end() ? nullptr : it->second;
}

// Works in two stages: each rule except Plain returns from the first switch, and Plain goes on to
// the switch over forms. Where a rule hands back current, it does so unchecked, so the result is
// in range only if the caller's current was.
QVariant settingValue(const SettingKey& key, const QVariant& stored, const QVariant& current) {
    // Only an absent key stops here. Empty text is a valid variant and goes through the rule:
    // Clamp with 30..200 turns it into 30, while Choice keeps current.
    if (!stored.isValid()) return current;
    // These are cut to whole numbers, so 0.1..100.0 becomes 0..100. A Double row must therefore
    // use key.lo and key.hi directly, as the Clamp case does.
    const int lo = int(key.lo);
    const int hi = int(key.hi);
    switch (key.rule) {
        case Rule::Clamp:
            if (key.form == Form::Double) return settingClamped(stored, key.lo, key.hi);
            return settingClamped(stored, lo, hi);
        // Checks the 64-bit value before narrowing. With -3..3 a stored 5 keeps current and is not
        // pulled to 3, since a neighbouring choice would mean something else.
        case Rule::Choice: {
            qlonglong value = 0;
            if (!storedInteger(stored, value) || value < lo || value > hi) return current;
            return int(value);
        }
        // The range is tested before the cast to int, because 4294967298 would otherwise narrow to
        // 2 and pass as a unit.
        case Rule::GridUnit: {
            qlonglong value = 0;
            if (!storedInteger(stored, value) || value < 0 || value > 3) return current;
            return gridUnitFromFile(int(value), current.toInt());
        }
        // Unreadable text counts as level 0 and selects index 0; unlike the choices, this rule
        // does not fall back to current.
        case Rule::Stabilizer:
            return stabilizerIndexForLevel(settingToInt(stored));
        case Rule::MoveUnit:
            return moveUnitFromText(stored);
        // The range test comes before 0 is mapped to 1, so a row needs lo at 0 or below for a
        // stored 0 to become 1; with lo at 1 it would keep current. For 0..2 the results are 1, 1
        // and 2.
        case Rule::NotZero: {
            qlonglong value = 0;
            if (!storedInteger(stored, value) || value < lo || value > hi) return current;
            return value == 0 ? 1 : int(value);
        }
        case Rule::Opaque:
            return settingOpaqueColor(stored);
        case Rule::Plain:
            break;
    }
    switch (key.form) {
        case Form::Bool:
            return settingToBool(stored);
        case Form::Int:
            return settingToInt(stored);
        case Form::UInt:
            return settingToUInt(stored);
        case Form::Double:
            return settingToDouble(stored);
        case Form::Byte:
            // Passed on as an int variant, which settingInRange reads back with toInt.
            return int(settingToByte(stored));
        case Form::Text:
            return settingToText(stored);
        case Form::Bytes:
            return settingToBytes(stored);
    }
    return current;
}

// A name outside the table gives current even if the file holds a value for it. The table needs
// the full name, while QSettings puts any open group in front of it, so call this with no group
// open.
QVariant readSetting(const QSettings& settings, const char* name, const QVariant& current) {
    const SettingKey* key = findSettingKey(QString::fromLatin1(name));
    if (!key) return current;
    return settingValue(*key, settings.value(QString::fromLatin1(name)), current);
}

// Expects a value already converted by settingValue, not the stored one: a Stabilizer row is
// checked as an index 0..46, so a raw level of 70 would fail.
bool settingInRange(const SettingKey& key, const QVariant& value) {
    switch (key.rule) {
        case Rule::Clamp:
        case Rule::Choice:
        case Rule::Stabilizer:
        case Rule::MoveUnit:
        case Rule::GridUnit:
            if (key.form == Form::Double) {
                const double v = value.toDouble();
                return std::isfinite(v) && v >= key.lo && v <= key.hi;
            }
            return value.toInt() >= int(key.lo) && value.toInt() <= int(key.hi);
        // Starts at 1 and not at key.lo, because settingValue has already turned 0 into 1.
        case Rule::NotZero:
            return value.toInt() >= 1 && value.toInt() <= int(key.hi);
        case Rule::Opaque:
            return (value.toUInt() & 0xFF000000u) == 0xFF000000u;
        case Rule::Plain:
            break;
    }
    switch (key.form) {
        case Form::Byte:
            return value.toInt() >= 0 && value.toInt() <= 255;
        case Form::Double:
            return std::isfinite(value.toDouble());
        case Form::Bool:
            // Both bool values are in range, so the type is what gets checked: an int 1 fails
            // here.
            return value.userType() == QMetaType::Bool;
        default:
            return true;
    }
}

namespace {

// Shared body of the typed readers. The target's present value serves as current, so a refused
// value writes the same one back. The return value reports only that the key was there: a stored 5
// for env/zoomDir, whose range is 0..1, leaves target as it was and still returns true.
template <typename T, typename Convert>
bool readInto(const QSettings& settings, const char* name, T& target, Convert convert) {
    const QVariant current = QVariant::fromValue(target);
    const QString key = QString::fromLatin1(name);
    const QVariant stored = settings.value(key);
    if (!stored.isValid()) return false;
    const SettingKey* row = findSettingKey(key);
    // A key with no row is converted straight from the file with no range applied. With a row,
    // convert runs on the result of settingValue, so the reader's type has to suit the row's.
    target = convert(row ? settingValue(*row, stored, current) : stored);
    return true;
}

}  // namespace

bool readSettingBool(const QSettings& settings, const char* name, bool& target) {
    return readInto(settings, name, target, [](const QVariant& v) { return settingToBool(v); });
}

// Not for Opaque rows: 0xFF123456 is above the int limit and would be held to 2147483647. Those
// keys need readSettingUInt.
bool readSettingInt(const QSettings& settings, const char* name, int& target) {
    return readInto(settings, name, target, [](const QVariant& v) { return settingToInt(v); });
}

bool readSettingUInt(const QSettings& settings, const char* name, uint32_t& target) {
    return readInto(settings, name, target, [](const QVariant& v) { return settingToUInt(v); });
}

bool readSettingDouble(const QSettings& settings, const char* name, double& target) {
    return readInto(settings, name, target, [](const QVariant& v) { return settingToDouble(v); });
}

// Also fits tool/moveUnit, whose rule yields an int that is turned back into text here: "abc"
// arrives as "10" and "20000" as "10000".
bool readSettingText(const QSettings& settings, const char* name, QString& target) {
    return readInto(settings, name, target, [](const QVariant& v) { return settingToText(v); });
}
