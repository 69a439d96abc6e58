#include "app/start/program.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QScreen>
#include <memory>

#include "app/start/app_state.h"
#include "app/start/product.h"
#include "app/start/screenshots.h"
#include "app/start/start_values.h"
#include "app/window/main_window.h"
#include "base/io/file.h"
#include "base/system/ui_scale.h"
#include "formats/mdp/mdp_file.h"

QString instanceLockPath(const QString& dataFolder) {
    const QByteArray key =
        QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::tempPath() + "/" + QString(kProductName).toLower() + "-" +
           QString::fromLatin1(key) + ".lock";
}

int runProgram(int argc, char** argv, const TShownHook& onShown) {
    setProductNames();
    // The lock dies with its process, so a copy that crashed or was killed blocks nothing; the
    // lock's age alone never frees it.
    QLockFile lock(instanceLockPath(dataFolderLocation()));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) return 0;
    // Saves killed on the way (a crash, a forced end) leave full-size temporaries behind.
    neet::RemoveDeadSaveTemporaries(neet::GetTempFolder());

    int result = 0;
    {
        QApplication app(argc, argv);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            neet::SetUIScale(uiScaleForDpi(screen->logicalDotsPerInch()));
        }
        auto window = std::make_unique<MainWindow>();
        // And beside the recent documents, which may never be saved again.
        for (const QString& path : AppState::instance()->recentFiles())
            neet::RemoveDeadSaveLeftovers(path.toStdWString());
        window->setWindowTitle(mainWindowTitle());
        // Every argument after the program's path names a document to open once shown.
        window->setCommandLineFiles(QCoreApplication::arguments().mid(1));
        // Maximised at a first start, else as the saved geometry left it.
        window->show();
        if (onShown) onShown(*window);
        const QString shots = qEnvironmentVariable(kScreenshotFolderVariable);
        if (!shots.isEmpty()) scheduleScreenshots(*window, shots);
        result = app.exec();
        window.reset();
    }
    return result;
}
