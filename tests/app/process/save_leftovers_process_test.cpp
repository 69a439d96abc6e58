// A document save killed on the way leaves its full-size temporary beside the document. The
// program removes it when the document is opened and, for the documents of the recent list, at
// start, so that a document never saved again does not keep it for good; the temporary of a
// process still running stays.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_file.h"
#include "image/tiles/tile_image.h"
#include "tests/app/process/program_child.h"

namespace save_leftovers_process_test {

const char* const kTargetVariable = "BRELVANE_MDP_TARGET";

std::unique_ptr<neet::CMangaEngine> Document() {
    auto doc = std::make_unique<neet::CMangaEngine>();
    if (!doc->Initialize(64, 48, neet::kLayer32bpp)) return nullptr;
    doc->GetLayer(0)->GetImage32().FillRect(4, 4, 30, 20, 0xFF336699u);
    return doc;
}

}  // namespace save_leftovers_process_test

int runMdpSaveKillChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<neet::CMangaEngine> doc = save_leftovers_process_test::Document();
    if (!doc) return 2;
    const QString target = qEnvironmentVariable(save_leftovers_process_test::kTargetVariable);
    neet::MDPSaveOptions options;
    // Every byte of the document is in the temporary; the save stops there for good.
    neet::WriteMDPReplacing(*doc, target.toStdWString(), options, [](neet::CPackWriter&) {
        std::printf("writing=1\n");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        return true;
    });
    std::printf("finished=1\n");
    return 0;
}

namespace save_leftovers_process_test {

// Names in the folder that start with prefix.
QStringList Entries(const QString& folder, const QString& prefix) {
    return QDir(folder).entryList({prefix + "*"}, QDir::Files | QDir::Hidden);
}

class SaveLeftoversProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folders = TChildFolders::In(root.path());
        docs = root.path() + "/docs";
        ASSERT_TRUE(QDir().mkpath(docs));
        target = docs + "/kept.mdp";
        std::unique_ptr<neet::CMangaEngine> doc = Document();
        ASSERT_NE(doc, nullptr);
        neet::MDPSaveOptions options;
        ASSERT_TRUE(neet::SaveMDP(*doc, target.toStdWString(), options));
        ASSERT_TRUE(neet::IsValidMDP(target.toStdWString()));
    }

    // A save of the document by a child killed once its bytes are in the temporary; the name
    // prefix of that temporary.
    QString KillASave() {
        QProcessEnvironment env = folders.Environment();
        env.insert(kTargetVariable, target);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--child", "mdp-save-kill"});
        const QString prefix = QString("kept.mdp.saving-%1-").arg(child.processId());
        const QByteArray out = readUntil(child, "writing=1");
        child.kill();
        child.waitForFinished(-1);
        EXPECT_TRUE(out.contains("writing=1")) << out.constData();
        return prefix;
    }

    QTemporaryDir root;
    TChildFolders folders;
    QString docs;
    QString target;
};

TEST_F(SaveLeftoversProcess, OpeningTheDocumentRemovesWhatAKilledSaveLeftBesideIt) {
    const QByteArray saved = [this] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString dead = KillASave();
    const QStringList left = Entries(docs, dead);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].endsWith(".tmp"));
    EXPECT_GT(QFileInfo(docs + "/" + left[0]).size(), 0);
    // This test's own process runs: a temporary in its name is some save still under way.
    const QString live = QString("kept.mdp.saving-%1-00112233445566ff.tmp").arg(getpid());
    {
        QFile file(docs + "/" + live);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("live");
    }

    const TChildResult run = runChild(folders, "command-line", {target});
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.Value("canvases"), "1") << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("message=")) << run.out.toStdString();
    EXPECT_TRUE(Entries(docs, dead).isEmpty());
    EXPECT_EQ(Entries(docs, "kept.mdp"), QStringList({"kept.mdp", live}));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
}

TEST_F(SaveLeftoversProcess, AStartRemovesWhatKilledSavesLeftBesideTheRecentDocuments) {
    const QString dead = KillASave();
    ASSERT_EQ(Entries(docs, dead).size(), 1);
    const QString live = QString("kept.mdp.saving-%1-00112233445566ff.tmp").arg(getpid());
    {
        QFile file(docs + "/" + live);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("live");
    }
    ASSERT_TRUE(QDir().mkpath(folders.data));
    {
        QSettings config(folders.data + "/Config.ini", QSettings::IniFormat);
        config.setValue("mru/file0", target);
        config.setValue("env/tabletAPI3", 0);
    }

    // Nothing is opened: the document is only in the recent list.
    const TChildResult run = runChild(folders, "startup");
    ASSERT_TRUE(run.finished) << run.out.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Entries(docs, dead).isEmpty());
    EXPECT_EQ(Entries(docs, "kept.mdp"), QStringList({"kept.mdp", live}));
    EXPECT_TRUE(neet::IsValidMDP(target.toStdWString()));
}

}  // namespace save_leftovers_process_test
