// What a canvas widget's open, save and export commands ask of the main window: the remembered
// save folder, the recent-file list, the fast-save switch, the JPEG quality, the main settings,
// the titles of every document window and the emergency memory release. The main window installs
// itself; without a host the folder is the home folder, the fast save is on and every request does
// nothing.
#pragma once

#include <QString>

class QSettings;

class WidgetCanvasFileHost {
public:
    virtual ~WidgetCanvasFileHost() = default;

    // "main/saveFolder": where the save dialogs start; a successful save stores its folder.
    virtual QString saveFolder() const;
    virtual void setSaveFolder(const QString& folder) {}
    // A saved or opened file goes to the front of the recent files.
    virtual void addRecentFile(const QString& path) {}
    // "tool/saveMdpFast": a plain Save of an MDP file copies the unchanged layers.
    virtual bool saveMdpFast() const { return true; }
    virtual void refreshAllTitles() {}
    // Frees the view caches of every canvas after a failed memory test.
    virtual void heapSecure() {}
    // The JPEG quality a save presets and stores back ("env/jpeg").
    virtual int jpegQuality() const { return 95; }
    virtual void setJpegQuality(int quality) {}
    // The main settings, for the export's remembered folder and size limit; null stores nothing.
    virtual QSettings* settings() const { return nullptr; }

    // The installed host (null restores the do-nothing host).
    static void set(WidgetCanvasFileHost* host);
    static WidgetCanvasFileHost& get();
};
