// A download's path from headers to file: whatever the declared length, encoding, name and body
// chunks, a kept body never passes its cap, a file is only ever a new one inside the folder and
// holds exactly the bytes counted, and nothing is left in the folder afterwards.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

#include "fuzz/fuzz_input.h"
#include "net/service/download_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid());
    TFuzzInput in(data, size);
    neet::TTransferOptions options;
    options.maxBytes = in.Range(0, 4096);
    const bool toFile = in.Bool();
    if (toFile) options.fileFolder = folder.path();
    const bool known = in.Bool();
    const qint64 length = qint64(in.U64());
    const std::string encoding = in.Text(16);
    const std::string disposition = in.Text(400);
    {
        neet::CDownloadSink sink(options);
        sink.Headers(known, length, QByteArray::fromStdString(encoding),
                     QByteArray::fromStdString(disposition));
        while (!in.Empty()) {
            const std::string chunk = in.Text(700);
            sink.Data(chunk.data(), qint64(chunk.size()));
        }
        const bool ok = sink.Finish();
        FUZZ_CHECK(ok == !sink.failed());
        if (ok) {
            FUZZ_CHECK(sink.count() <= options.maxBytes);
            const QByteArray body = sink.takeBody();
            std::unique_ptr<QTemporaryFile> file = sink.takeFile();
            FUZZ_CHECK(toFile == bool(file));
            if (file) {
                const QFileInfo info(file->fileName());
                FUZZ_CHECK(info.absolutePath() == QFileInfo(folder.path()).absoluteFilePath());
                FUZZ_CHECK(info.fileName().startsWith(QLatin1String("__")));
                FUZZ_CHECK(info.size() == sink.count());
                FUZZ_CHECK(body.isEmpty());
            } else {
                FUZZ_CHECK(body.size() == sink.count());
            }
        }
    }
    FUZZ_CHECK(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    return 0;
}
