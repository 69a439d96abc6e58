// The product's names and version as the window title, the settings folders and the start-up
// log show them.
#pragma once

#include <QString>

extern const char* const kProductName;
extern const char* const kProductVersion;

// "Brelvane (64bit)": the main window's title.
QString mainWindowTitle();

// Organisation, application name and domain of the application object; settings folders
// follow from them. Safe before the application object exists.
void setProductNames();
