#include "text/messages/save_text.h"

#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_xml.h"
#include "text/language/text_table.h"

namespace {

// English texts; the other columns are empty until their translations are added. Id 1, ids 32 to
// 39, ids 48 to 99 and id 103 have no text. Id 6 ends with a blank and id 27 has one before its
// blank line.
const TTextRow kRows[] = {
    {0, {"Save data before closing?"}},
    {2, {"Save Image"}},
    {3, {"Failed to save\n\n(There is a possibility to be saved under a different name)"}},
    {4, {"Layers cannot be saved with this format. Do you want to proceed?"}},
    {5, {"Memory Error (lack of memory).\nThere is a possibility the image is too large."}},
    {6,
     {"Saving as this file type will flatter the layers in this image. Draft layer contents will "
      "not be displayed. Would you like to continue? "}},
    {7, {"Apply transformation?"}},
    {8, {"Export Image (CMYK format PSD)"}},
    {9, {"Please activate \"CMYK Soft Proof\" from the \"View\" menu and perform CMYK preview"}},
    {10, {"Delete Cropped Area?"}},
    {11, {"Layer data is missing"}},
    {12, {"Import an image as a new layer"}},
    {13,
     {"The text layer will be rasterized, is that correct?\n\n(To save the text layer in a "
      "re-editable state, please save it in MDP format)"}},
    {14, {"Does it apply to hidden layers?"}},
    {15, {"Export Image (APNG)"}},
    {16, {"Export Image (Animated GIF)"}},
    {17, {"The width and height must be within 256 px"}},
    {18, {"Export Image (ICO)"}},
    {19, {"Overwrite?"}},
    {20, {"An item named \"%1\" already exists at this location. Do you want to overwrite it?"}},
    {21, {"Saving Time-lapse File"}},
    {22, {"Finished Time-lapse Recording.\n\nConvert Timelapse File (APNG) to Animated GIF?"}},
    {23, {"frames"}},
    {24, {"sec"}},
    {25, {"Source File"}},
    {26,
     {"Main memory is under pressure. Memory was released in emergency processing. Please save "
      "again."}},
    {27,
     {"An abnormality in the parent-child relationship of the layer was detected. Do you want to "
      "repair the layer state? \n\n(Layer position may shift)"}},
    {28, {"Export Video (MP4)"}},
    {29,
     {"Time lapse recording has finished.\n\nDo you want to convert the time lapse file (APNG) to "
      "a video file?"}},
    {30, {"Convert to Video File"}},
    {31, {"Do you want to rasterize and update the images of all text layers?"}},
    {40, {"The file could not be written."}},
    {41, {"The file could not be written into its folder."}},
    {42, {"The written file did not pass its check."}},
    {43, {"No temporary file could be created for the save."}},
    {44, {"The temporary file could not be written completely."}},
    {45, {"The layer data could not be written."}},
    {46, {"A layer cannot be saved in this format."}},
    {47, {"The document part of the file could not be written."}},
    {100, {"This is an invalid PSD file."}},
    {101, {"This color depth is not supported."}},
    {102, {"This color mode is not supported."}},
    {104, {"A PSD file can be at most 30000 pixels wide and high."}},
};

}  // namespace

QString uiTextSave(int id) {
    return lookUpText(kRows, id);
}

QString uiTextSaveFailure(int resultCode, const QString& message) {
    if (!message.isEmpty()) return message;
    static const struct {
        int code;
        int id;
    } kReasons[] = {
        {neet::kMDPResultPackFailed, 41}, {neet::kMDPResultVerifyFailed, 42},
        {neet::kMDPResultBinaryOpen, 43}, {neet::kMDPResultBinaryClose, 44},
        {neet::kMDPResultLayerBlock, 45}, {neet::kMDPResultUnstorable, 46},
        {neet::kMdpResultXmlPart, 47},
    };
    for (const auto& reason : kReasons) {
        if (reason.code == resultCode) return uiTextSave(reason.id);
    }
    return uiTextSave(kSaveTextWriteFailed);
}
