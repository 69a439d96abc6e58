// The child side of the menu language test: what the started window shows in its menus, command
// names, shortcut categories, navigator tips and last-filter entry, said as "kind:name=text" lines.
#pragma once

class MainWindow;

// Says every line, then closes the window.
void reportMenuTexts(MainWindow& window);
