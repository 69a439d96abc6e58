/*
 * Translates the raw slider and combo values of the colour adjustment dialogs into engine
 * parameters and label texts. The functions are stateless; the HCL offset and its label share one
 * neutral point, and the channel texts and presets are looked up in the constant tables below.
 */
#include "ui/dialogs/filter/colour_adjust_values.h"

#include "text/messages/filter_dialog_text.h"
#include "ui/dialogs/filter/filter_values.h"

namespace {

constexpr int kNeutralStrength = 100;
constexpr int kChannelTextAverage = 301;
constexpr int kChannelTextNotAverage = 302;

// Indexed by channel source number, so the order must follow the kChannel constants. The two
// average sources come after these ten and take their texts from the text table.
const char* const kChannelSourceTexts[] = {"A",       "R",       "G",       "B", "255 - A",
                                           "255 - R", "255 - G", "255 - B", "0", "255"};

// A, R, G, B of presets 1..5: one colour component each, line extraction, monochrome.
constexpr int kChannelPresets[kChannelPresetCount - 1][4] = {
    {neet::kChannelFull, neet::kChannelRed, neet::kChannelZero, neet::kChannelZero},
    {neet::kChannelFull, neet::kChannelZero, neet::kChannelGreen, neet::kChannelZero},
    {neet::kChannelFull, neet::kChannelZero, neet::kChannelZero, neet::kChannelBlue},
    {neet::kChannelNotAverage, neet::kChannelZero, neet::kChannelZero, neet::kChannelZero},
    {neet::kChannelAlpha, neet::kChannelAverage, neet::kChannelAverage, neet::kChannelAverage},
};

}  // namespace

int hueForEngine(int slider) {
    return slider < 0 ? slider + 360 : slider;
}

float hclOffset(int slider) {
    // Slider 0 gives -1, 100 gives 0 and 150 gives 0.5.
    return float(slider - kNeutralStrength) / 100.0f;
}

QString strengthText(int slider) {
    return signedValueText(slider - kNeutralStrength);
}

neet::TColorBalance colorBalanceAmounts(int cyanRed, int magentaGreen, int yellowBlue) {
    neet::TColorBalance b;
    // Slots three apart are the two ends of one slider, so at most one of them is non-zero:
    // cyanRed -40 leaves slot 0 at 0 and puts 40 in slot 3. Amounts are not negative.
    b.amounts[0] = cyanRed > 0 ? cyanRed : 0;
    b.amounts[1] = yellowBlue < 0 ? -yellowBlue : 0;
    b.amounts[2] = magentaGreen > 0 ? magentaGreen : 0;
    b.amounts[3] = cyanRed < 0 ? -cyanRed : 0;
    b.amounts[4] = yellowBlue > 0 ? yellowBlue : 0;
    b.amounts[5] = magentaGreen < 0 ? -magentaGreen : 0;
    return b;
}

QString channelSourceText(int index) {
    if (index == neet::kChannelAverage) return uiTextFilter(kChannelTextAverage);
    if (index == neet::kChannelNotAverage) return uiTextFilter(kChannelTextNotAverage);
    // The averages were answered above, so the first of them also marks the end of the literal
    // table.
    if (index < 0 || index >= neet::kChannelAverage) return QString();
    return kChannelSourceTexts[index];
}

bool channelPreset(int preset, int sources[4]) {
    // Preset 0 has no row, hence the shift by one below: preset 1 reads row 0. On false the
    // caller's sources are left as they were.
    if (preset < 1 || preset >= kChannelPresetCount) return false;
    for (int i = 0; i < 4; ++i) sources[i] = kChannelPresets[preset - 1][i];
    return true;
}
