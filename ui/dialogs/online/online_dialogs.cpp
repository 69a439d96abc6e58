/*
 * Gives each page command a plain function that builds its dialog on the heap, runs it modally and
 * destroys it on return; without the web view the same functions are empty, so callers need no
 * build checks.
 */
#include "ui/dialogs/online/online_dialogs.h"

#include <memory>

#include "ui/dialogs/online/web_dialogs.h"

#if BRELVANE_HAVE_WEBKIT

namespace {

template <class Dialog>
void RunPage(QWidget* parent) {
    auto dialog = std::make_unique<Dialog>(parent);
    dialog->exec();
}

}  // namespace

bool WebPagesAvailable() {
    return true;
}
void RunStartPage() {
    RunPage<DialogAd>(nullptr);
}
void RunStaffPage(QWidget* parent) {
    RunPage<DialogStaff>(parent);
}
void RunBrushStore() {
    RunPage<DialogBrushStore>(nullptr);
}
void RunTemplateStore(QWidget* parent) {
    RunPage<DialogNewTemplate>(parent);
}

#else

bool WebPagesAvailable() {
    return false;
}
void RunStartPage() {}
void RunStaffPage(QWidget*) {}
void RunBrushStore() {}
void RunTemplateStore(QWidget*) {}

#endif
