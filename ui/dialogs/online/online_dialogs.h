// The page commands as the rest of the program calls them, whether or not this build has the web
// view: each runs its dialog modally and deletes it.
#pragma once

class QWidget;

// Whether this build shows the service's pages.
bool WebPagesAvailable();
// The start-up page (no parent), the credits page, the brush store (no parent) and the template
// store. Each does nothing without the web view.
void RunStartPage();
void RunStaffPage(QWidget* parent);
void RunBrushStore();
void RunTemplateStore(QWidget* parent);
