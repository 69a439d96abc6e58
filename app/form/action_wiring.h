// Wiring of the main window form: which MainWindow slot each form action and top-level menu
// reaches. MainWindow::connectActions makes these connections once, at start-up.
#pragma once

class MainWindow;
class MainWindowForm;

// Connects every form action (but the recent entries, which the window connects itself, and the
// hidden entries nothing uses) and the top-level menus' show and hide signals to the window's
// slots, by signature and with the automatic type. Returns how many connections were made; one
// whose slot is missing is skipped with a warning; a missing window or unbuilt form connects
// nothing.
int connectFormActions(MainWindow* window, const MainWindowForm& form);
