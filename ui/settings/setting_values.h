// Values read from a settings file, converted to their form and brought into range: the rules for
// bool, int, uint, double, byte, text and byte-array values, and the table of the main settings
// file's keys with the range each key's value must keep. Every reader of Config.ini goes through
// here, so a damaged or hand-edited file never reaches a control or a setter out of range.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

class QSettings;

// The stored value in each form. Absent or unreadable values read as the form's zero.
// bool: empty text, "0" and "false" (any case) are false, any other text true.
bool settingToBool(const QVariant& stored);
// int: decimal text; text that is not a whole number reads 0, a number beyond 32 bits is held to
// the nearest 32-bit value.
int settingToInt(const QVariant& stored);
// uint: decimal text; a negative or non-numeric text reads 0, beyond 32 bits 0xFFFFFFFF.
uint32_t settingToUInt(const QVariant& stored);
// double: NaN and the infinities read 0.0 like any other text that is not a number.
double settingToDouble(const QVariant& stored);
// byte: the integer's low 8 bits.
uint8_t settingToByte(const QVariant& stored);
// text: as stored; a list (unquoted commas in a hand-edited file) is joined again with ",".
QString settingToText(const QVariant& stored);
QByteArray settingToBytes(const QVariant& stored);

// int held to lo..hi.
int settingClamped(const QVariant& stored, int lo, int hi);
double settingClamped(const QVariant& stored, double lo, double hi);
// A value 0..100.
int settingPercent(const QVariant& stored);
// A combo's index: a stored index of 0..count-1 is taken, anything else keeps current (a combo
// never ends without a current item).
int settingComboIndex(const QVariant& stored, int count, int current);

// Grid units are 0 pixels, 1 centimetres, 2 millimetres, 3 divisions; the file swaps the last
// two. A file value outside 0..3 keeps current.
int gridUnitFromFile(int fileValue, int current);
int gridUnitToFile(int unit);
// The stabilizer: levels 0..40 are their own index, then one item per ten up to 100 (index 46).
constexpr int kStabilizerItems = 47;
int stabilizerIndexForLevel(int level);
int stabilizerLevelForIndex(int index);
// The move step: a whole number held to 1..10000; anything else gives 10.
int moveUnitFromText(const QVariant& stored);
// An 0xAARRGGBB colour with its alpha made opaque.
uint32_t settingOpaqueColor(const QVariant& stored);

// What reading does to a key's value besides its form's conversion.
enum class SettingRule : uint8_t {
    Plain,       // the form's conversion only
    Clamp,       // held to lo..hi
    Choice,      // lo..hi is taken, anything else keeps the current value (combos, enums)
    GridUnit,    // file value mapped to the grid unit; other values keep the current one
    Stabilizer,  // a level, turned into the stabilizer index
    MoveUnit,    // text holding the move step 1..10000
    NotZero,     // a choice lo..hi whose 0 becomes 1
    Opaque,      // a colour whose alpha is forced to 0xFF
};

enum class SettingForm : uint8_t { Bool, Int, UInt, Double, Byte, Text, Bytes };

// One key of the main settings file.
struct SettingKey {
    const char* name;
    SettingForm form;
    SettingRule rule;
    double lo;
    double hi;
};

// Every key of Config.ini that the window reads or writes, in file order of their groups.
const std::vector<SettingKey>& mainSettingKeys();
// The key's row; null for a name the table does not hold.
const SettingKey* findSettingKey(const QString& name);

// The stored value through the key's rule, as a QVariant of the form's type (int for Choice,
// GridUnit, Stabilizer and MoveUnit). An absent value (invalid variant) gives current unchanged.
QVariant settingValue(const SettingKey& key, const QVariant& stored, const QVariant& current);
// The key read from the settings through its row; current when absent or not in the table.
QVariant readSetting(const QSettings& settings, const char* name, const QVariant& current);
// Whether a converted value keeps the key's range (the fuzz harness and the tests check it).
bool settingInRange(const SettingKey& key, const QVariant& value);

// Typed helpers for the readers: each leaves target alone when the key is absent, and reports
// whether the key was present.
bool readSettingBool(const QSettings& settings, const char* name, bool& target);
bool readSettingInt(const QSettings& settings, const char* name, int& target);
bool readSettingUInt(const QSettings& settings, const char* name, uint32_t& target);
bool readSettingDouble(const QSettings& settings, const char* name, double& target);
bool readSettingText(const QSettings& settings, const char* name, QString& target);
