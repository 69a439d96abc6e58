// The "Content-Disposition" header of a download: the name taken from it, and the safe file name
// made from that, never holds a separator, a control character or a leading dot, never exceeds
// its length cap, and is never empty.
#include <QByteArray>
#include <QString>

#include "fuzz/fuzz_input.h"
#include "net/service/download_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray header(reinterpret_cast<const char*>(data), int(size));
    for (bool brush : {false, true}) {
        const QString name = neet::NameFromContentDisposition(header, brush);
        const QString safe = neet::SafeFileName(name);
        FUZZ_CHECK(!safe.isEmpty());
        FUZZ_CHECK(safe.size() <= neet::kMaxSafeNameLength);
        FUZZ_CHECK(!safe.startsWith(QLatin1Char('.')));
        for (const QChar c : safe) {
            FUZZ_CHECK(c != QLatin1Char('/') && c != QLatin1Char('\\'));
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7F);
        }
        // Already safe names stay as they are.
        FUZZ_CHECK(neet::SafeFileName(safe) == safe);
    }
    return 0;
}
