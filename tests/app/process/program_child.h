// The test program doubles as the program under test: started with "--child <scenario>" it runs
// the real start-up in a fresh process and reports what the scenario asks for on stdout.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

// Runs the scenario; returns the process exit code.
int runChildScenario(const QString& scenario, int argc, char** argv);
// The scenario "picture-write-kill:<codec>": writes a picture through the codec table to the
// path in BRELVANE_PICTURE_TARGET and stops for good once the bytes are in the temporary file,
// after saying "writing=1" (picture_write_process_test.cpp).
int runPictureWriteChild(const QString& codec, int argc, char** argv);
// The scenario "mdp-save-kill": saves a document to the path in BRELVANE_MDP_TARGET and stops
// for good once every byte is in the temporary beside it, after saying "writing=1"
// (save_leftovers_process_test.cpp).
int runMdpSaveKillChild(int argc, char** argv);

// A folder tree for one test: data, temporary and runtime folders of its own.
struct TChildFolders {
    QString root;
    QString data;
    QString tmp;
    // The tree inside root, its temporary folder made.
    static TChildFolders In(const QString& root);
    QProcessEnvironment Environment() const;
};

struct TChildResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QStringList Lines() const;
    // The value of the first "key=value" line, or an empty text.
    QString Value(const QString& key) const;
};

// Starts this test program as a child in the scenario, the files as the program's command line,
// and waits for it to end however long a loaded machine makes it take (the test runner's own
// timeout catches a hang).
TChildResult runChild(const TChildFolders& folders, const QString& scenario,
                      const QStringList& files = {});

// Reads the child's output until it holds the marker or the child has ended; no time limit.
QByteArray readUntil(QProcess& child, const QByteArray& marker);
