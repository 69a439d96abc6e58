// A picture write killed in the middle: a child process writes through the codec table and is
// killed with SIGKILL once all its bytes are in the temporary file, just before that takes the
// target's name; the previous file stays byte for byte, for every codec that writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/io/atomic_file.h"
#include "formats/registry/builtin_codecs.h"
#include "image/plain/image.h"
#include "tests/app/process/program_child.h"

namespace {

const char* const kTargetVariable = "BRELVANE_PICTURE_TARGET";

void StopHere() {
    std::printf("writing=1\n");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int runPictureWriteChild(const QString& codecName, int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const neet::TCodec* codec = neet::BuiltinCodecs().ByName(codecName.toStdString());
    if (!codec || !codec->write) return 2;
    neet::CImage32 image;
    if (!image.Resize(96, 64)) return 3;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) image.RowPtr(y)[x] = 0xFF000000u | uint32_t(x * y);
    neet::SetAtomicWriteHook(StopHere);
    const QString target = qEnvironmentVariable(kTargetVariable);
    const neet::ECodecStatus status =
        neet::WritePictureFile(target.toStdWString(), *codec, image, neet::TEncodeOptions());
    std::printf("finished=%d\n", int(status));
    return 0;
}

namespace picture_write_process_test {

TEST(PictureWriteProcess, AKillMidWriteLeavesThePreviousFile) {
    int writers = 0;
    for (const neet::TCodec& codec : neet::BuiltinCodecs().Codecs()) {
        if (!codec.write) continue;
        ++writers;
        SCOPED_TRACE(codec.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        TChildFolders folders = TChildFolders::In(root.path());
        const QString target =
            root.path() + "/picture." + QString::fromStdString(codec.suffixes.front());
        const QByteArray previous("the previous picture, which must survive");
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(previous), previous.size());
        }
        QProcessEnvironment env = folders.Environment();
        env.insert(kTargetVariable, target);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", "picture-write-kill:" + QString::fromStdString(codec.name)});
        // Waits for the child's own report, or its end: no give-up that a slow machine could hit.
        QByteArray out;
        while (!out.contains("writing=1") && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(-1);
            out += child.readAllStandardOutput();
        }
        child.kill();
        child.waitForFinished(-1);
        out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("writing=1")) << out.constData();
        EXPECT_FALSE(out.contains("finished=")) << out.constData();
        EXPECT_EQ(ReadAll(target), previous);
    }
    // Every codec of the table that writes is killed mid-write in turn.
    EXPECT_GE(writers, 1);
}

}  // namespace picture_write_process_test
