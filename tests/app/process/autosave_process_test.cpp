// Crash recovery in fresh processes: a program killed with SIGKILL in the middle of an auto-save
// leaves its last complete copy, and the next start offers it back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/app/process/program_child.h"
#include "text/messages/tool_text.h"

namespace autosave_process_test {

class AutoSaveProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folders = TChildFolders::In(root.path());
    }

    // A child that completes one auto-save, begins the next and is killed with SIGKILL; the
    // document's id.
    QString KillMidSave() {
        QProcess child;
        child.setProcessEnvironment(folders.Environment());
        child.start(QCoreApplication::applicationFilePath(), {"--child", "autosave-kill"});
        const QByteArray out = readUntil(child, "ready=1");
        child.kill();
        child.waitForFinished(-1);
        EXPECT_TRUE(out.contains("ready=1")) << out.constData();
        EXPECT_TRUE(out.contains("layerStep=1")) << out.constData();
        TChildResult result;
        result.out = QString::fromUtf8(out);
        return result.Value("id");
    }
    QString Folder(const QString& id) const { return folders.data + "/autosave/" + id; }

    QTemporaryDir root;
    TChildFolders folders;
};

TEST_F(AutoSaveProcess, YesAfterAKillOpensTheLastCompleteCopy) {
    const QString id = KillMidSave();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Folder(id) + "/auto_save.mdp"));
    EXPECT_TRUE(QFileInfo::exists(Folder(id) + "/auto_save_path.xml"));
    EXPECT_TRUE(QFileInfo::exists(folders.data + "/autosave_backup/" + id + ".mdp"));

    const TChildResult run = runChild(folders, "autosave-recover-yes");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Value("question"),
              uiTextTool(kToolTextRecoverAutoSave) + "\\n\\n/pictures/kept.mdp");
    EXPECT_EQ(run.Value("canvases"), "1");
    EXPECT_EQ(run.Value("title"), "/pictures/kept.mdp");
    EXPECT_EQ(run.Value("modified"), "1");
    EXPECT_EQ(run.Value("recent"), "0");
    EXPECT_EQ(run.Value("recoveredId"), id);
    EXPECT_EQ(run.Value("layers"), "2");
    // The first edit's colour: the killed cycle never replaced the complete copy.
    EXPECT_EQ(run.Value("pixel"), "ff336699");
    EXPECT_EQ(run.Value("kept"), "1");
    // The recovered window was closed without saving: its files went with it, the backup stays.
    EXPECT_FALSE(QFileInfo::exists(Folder(id)));
    EXPECT_TRUE(QFileInfo::exists(folders.data + "/autosave_backup/" + id + ".mdp"));
}

TEST_F(AutoSaveProcess, NoAfterAKillRemovesTheFilesAndTheNextStartAsksNothing) {
    const QString id = KillMidSave();
    ASSERT_FALSE(id.isEmpty());
    const TChildResult run = runChild(folders, "autosave-recover-no");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.Value("question").isEmpty());
    EXPECT_EQ(run.Value("canvases"), "0");
    EXPECT_FALSE(QFileInfo::exists(Folder(id)));
    EXPECT_TRUE(QFileInfo::exists(folders.data + "/autosave_backup/" + id + ".mdp"));

    const TChildResult again = runChild(folders, "autosave-recover-yes");
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.Value("question"), "");
    EXPECT_EQ(again.Value("canvases"), "0");
}

}  // namespace autosave_process_test
