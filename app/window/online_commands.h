// The window's online commands: the brush and template stores, the credits page and the start-up
// page, with the service's addresses and request fields handed to the page dialogs.
#pragma once

class MainWindow;

// Connects the brush panel's store button; once, from the window's constructor.
void InstallOnlineCommands(MainWindow& window);
// The page dialogs' addresses, fields and hooks, as the window holds them now.
void FillOnlinePages(MainWindow& window);
// The start-up page, when the service is set and the web view built; from the start-up steps.
void ShowStartPage(MainWindow& window);
