// The New dialog's size history (NewHistory.ini) from a file of the input's bytes: every entry
// kept has finite lengths, each shows as a list line and can be picked into the fields, and the
// list written back reads back the same.
#include <QAbstractItemModel>
#include <QListView>
#include <QString>
#include <algorithm>
#include <cmath>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_qt.h"
#include "ui/dialogs/dialog_new_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_qt::EnsureApplication();
    static WidgetNewStandard* tab = new WidgetNewStandard;
    const std::wstring path = fuzz_files::Path("NewHistory.ini");
    if (!fuzz_files::Write(path, data, size)) return 0;
    const QString file = QString::fromStdWString(path);
    tab->loadHistory(file);
    const QList<NewHistoryItem> items = tab->history();
    for (const NewHistoryItem& item : items) {
        FUZZ_CHECK(std::isfinite(item.width) && std::isfinite(item.height));
        FUZZ_CHECK(!WidgetNewStandard::historyLine(item).isEmpty());
    }
    tab->updateHistoryList();
    if (QAbstractItemModel* model = tab->historyView()->model()) {
        const int rows = std::min(model->rowCount(), 25);
        for (int i = 0; i < rows; ++i) {
            tab->onHistoryClick(model->index(i, 0));
            FUZZ_CHECK(tab->dpi() >= 1 && tab->dpi() <= WidgetNewStandard::kDpiMax);
        }
    }
    if (items.isEmpty()) return 0;

    const QString copy = QString::fromStdWString(fuzz_files::Path("NewHistoryCopy.ini"));
    tab->saveHistory(copy);
    tab->loadHistory(copy);
    FUZZ_CHECK(tab->history() == items);
    return 0;
}
