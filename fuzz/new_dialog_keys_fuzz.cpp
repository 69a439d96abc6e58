// File > New's remembered values (the "newDialog" keys of Config.ini) from a file of the input's
// bytes: a key that does not read leaves the value alone, one that reads is in the file, and the
// whole dialog filled from the file shows a tab it has and resolutions and frame counts
// within their limits.
#include <QSettings>
#include <QString>
#include <QTabWidget>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_qt.h"
#include "ui/dialogs/anime/widget_new_anime.h"
#include "ui/dialogs/dialog_new_image.h"
#include "ui/dialogs/new_dialog_keys.h"
#include "ui/dialogs/new_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_qt::EnsureApplication();
    const std::wstring path = fuzz_files::Path("Config.ini");
    if (!fuzz_files::Write(path, data, size)) return 0;
    QSettings settings(QString::fromStdWString(path), QSettings::IniFormat);

    for (const char* name : {"tabIndex", "width", "dpi", "animeFrame", "comicFrameWidth"}) {
        constexpr int kUntouched = -123456789;
        int value = kUntouched;
        if (ReadNewDialogInt(&settings, name, value))
            FUZZ_CHECK(settings.contains(QStringLiteral("newDialog/") + name));
        else
            FUZZ_CHECK(value == kUntouched);
        QString text = QStringLiteral("kept");
        if (!ReadNewDialogText(&settings, name, text)) FUZZ_CHECK(text == QStringLiteral("kept"));
    }

    DialogNew dialog;
    restoreNewDialog(dialog, &settings, QString());
    const int tab = dialog.tabWidget()->currentIndex();
    FUZZ_CHECK(tab >= 0 && tab < dialog.tabWidget()->count());
    const int dpi = dialog.standardTab()->dpi();
    FUZZ_CHECK(dpi >= 1 && dpi <= WidgetNewStandard::kDpiMax);
    const int frames = dialog.animeTab()->frameCount();
    FUZZ_CHECK(frames >= 1 && frames <= WidgetNewAnime::kMaxFrames);
    return 0;
}
