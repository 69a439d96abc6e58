/*
 * Looks up file-work messages by id and turns the result code of a failed save into a readable
 * reason from the same table.
 */
#include "text/messages/save_text.h"

#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_xml.h"
#include "text/language/text_table.h"

namespace {

const TTextRow kRows[] = {
#include "text/save_rows.inc"
};

}  // namespace

QString uiTextSave(int id) {
    return lookUpText(kRows, id);
}

QString uiTextSaveFailure(int resultCode, const QString& message) {
    // The save's own message wins over the code and is returned unchanged, without a table lookup.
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
    // Any code not listed above, 0 included, ends here with text 40.
    return uiTextSave(kSaveTextWriteFailed);
}
