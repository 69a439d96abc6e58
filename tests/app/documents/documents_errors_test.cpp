// Closing a modified document, and bad input with its message and nothing lost: missing and
// unknown files, damaged MDP files, a file opened twice, and saves that fail part way.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_write_fault.h"
#include "tests/app/documents/documents_support.h"

namespace documents_test {
namespace documents_errors_test {

const char* const kChildFileVariable = "BRELVANE_TEST_SAVE_TARGET";
constexpr uid_t kNobody = 65534;

class DocumentErrorsTest : public DocumentWindowTest {
protected:
    // A saved two-stroke document at the path; its window stays open.
    WidgetCanvas* SavedDocument(const QString& path) {
        WidgetCanvas* canvas = NewDocument(160, 120, 96);
        if (!canvas) return nullptr;
        Stroke(canvas, QPointF(20, 30), QPointF(140, 30), 20);
        script->file(path);
        Trigger(window->form()->action_FileSaveAs);
        EXPECT_TRUE(QFileInfo::exists(path));
        return canvas;
    }

    // Opens the path answering every box with OK; the new window or null.
    WidgetCanvas* OpenAnsweringOk(const QString& path) {
        for (int i = 0; i < 3; ++i) script->button(QMessageBox::Ok);
        WidgetCanvas* canvas = window->openFileInNewCanvas(path, true, false);
        Settle();
        return canvas;
    }

    QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

    // The one message of a failed save: the failure, the path, then why in words.
    void ExpectOneSaveFailure(const QString& path) {
        ASSERT_EQ(script->texts.size(), 1) << script->texts.join("|").toStdString();
        const QString head =
            "Failed to save\n\n(There is a possibility to be saved under a different name)\n\n" +
            path + "\n\n";
        const QString text = script->texts.first();
        ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
        const QString reason = text.mid(head.size());
        EXPECT_TRUE(reason.contains(QRegularExpression("[A-Za-z]{4,}"))) << text.toStdString();
        EXPECT_FALSE(reason.contains("Error Code")) << text.toStdString();
    }

    // Runs DISABLED_ChildSaveFails in a new process on the file, after `prepare` ran in the
    // child; expects it to pass. The child's output comes through a pipe: a log file of its own
    // could meet a file-size limit.
    std::string RunChildSave(const QString& path, const std::function<void()>& prepare) {
        return RunChild("DISABLED_ChildSaveFails", path, prepare);
    }

    // A fresh folder for a child's file. Root reads and writes whatever it likes, so its child
    // drops to the unprivileged user, and the folder lies outside this test's private temporary
    // one, which that user cannot enter. Empty when it cannot be made.
    QString ChildFolder(const QString& name) {
        const QString sub = geteuid() == 0 ? QDir::rootPath() + "tmp/brelvane-" + name + "-" +
                                                 QString::number(QCoreApplication::applicationPid())
                                           : TempPath(name);
        QDir(sub).removeRecursively();
        return QDir().mkpath(sub) ? sub : QString();
    }

    // Run in the child before its test: root becomes the unprivileged user.
    static void DropRoot() {
        if (geteuid() != 0) return;
        setenv("TMPDIR", "/tmp", 1);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    }

    // The same for any disabled test of this fixture.
    std::string RunChild(const std::string& test, const QString& path,
                         const std::function<void()>& prepare) {
        const std::string filter = "--gtest_filter=DocumentErrorsTest." + test;
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        const pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            setenv(kChildFileVariable, path.toLocal8Bit().constData(), 1);
            // CTest runs this program in shards; the child runs its one test whatever shard this
            // is.
            unsetenv("GTEST_SHARD_INDEX");
            unsetenv("GTEST_TOTAL_SHARDS");
            unsetenv("GTEST_SHARD_STATUS_FILE");
            prepare();
            execl("/proc/self/exe", "test_app_documents", "--gtest_also_run_disabled_tests",
                  filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string output;
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, size_t(n));
        close(out[0]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status), 0) << output;
        EXPECT_NE(output.find("[       OK ] DocumentErrorsTest." + test), std::string::npos)
            << output;
        return output;
    }
};

TEST_F(DocumentErrorsTest, ClosingAModifiedDocumentAsks) {
    const struct {
        QMessageBox::StandardButton answer;
        bool staysOpen;
        bool fileChanges;
    } cases[] = {
        {QMessageBox::Cancel, true, false},
        {QMessageBox::No, false, false},
        {QMessageBox::Yes, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        const QString path = TempPath(QString("close-%1.mdp").arg(int(c.answer)));
        WidgetCanvas* canvas = SavedDocument(path);
        ASSERT_NE(canvas, nullptr);
        Stroke(canvas, QPointF(20, 90), QPointF(140, 90), 20);
        ASSERT_TRUE(canvas->hasUnsavedEdits());
        const TDocumentCopy edited = CopyDocument(canvas);
        const std::string before = ReadBytes(path);
        script->texts.clear();
        script->button(c.answer);
        Trigger(window->form()->action_FileClose);
        EXPECT_EQ(script->texts, QStringList{"Save data before closing?\n\n" + path});
        EXPECT_EQ(window->canvasList().size(), c.staysOpen ? 1u : 0u);
        if (c.staysOpen) {
            EXPECT_EQ(window->currentCanvas(), canvas);
            EXPECT_TRUE(canvas->hasUnsavedEdits());
        }
        EXPECT_EQ(ReadBytes(path) != before, c.fileChanges);
        if (c.fileChanges) {
            WidgetCanvas* back = OpenAnsweringOk(path);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(CopyDocument(back).pixels, edited.pixels);
        }
        CloseAll();
    }
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(DocumentErrorsTest, ClosingTheWindowAsksEveryModifiedDocumentAndACancelKeepsIt) {
    for (const char* name : {"first.mdp", "second.mdp"}) {
        WidgetCanvas* canvas = SavedDocument(TempPath(name));
        ASSERT_NE(canvas, nullptr);
        Stroke(canvas, QPointF(20, 90), QPointF(140, 90), 20);
        ASSERT_TRUE(canvas->hasUnsavedEdits());
    }
    const std::string first = ReadBytes(TempPath("first.mdp"));
    const std::string second = ReadBytes(TempPath("second.mdp"));
    script->texts.clear();
    script->button(QMessageBox::No);
    script->button(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    Settle();
    EXPECT_EQ(script->texts.size(), 2);
    ASSERT_EQ(window->canvasList().size(), 1u);
    EXPECT_TRUE(window->canvasList()[0]->hasUnsavedEdits());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->settingsWriteCount(), 0);

    script->button(QMessageBox::No);
    EXPECT_TRUE(window->close());
    Settle();
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(window->settingsWriteCount(), 1);
    // Nobody said Yes: both files are as they were.
    EXPECT_EQ(ReadBytes(TempPath("first.mdp")), first);
    EXPECT_EQ(ReadBytes(TempPath("second.mdp")), second);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(DocumentErrorsTest, FilesThatCannotBeOpenedAreReportedAndOpenNothing) {
    const QString good = TempPath("good.mdp");
    ASSERT_NE(SavedDocument(good), nullptr);
    CloseAll();
    const std::string bytes = ReadBytes(good);
    ASSERT_GT(bytes.size(), 200u);
    neet::TMDPHeader header;
    ASSERT_TRUE(neet::ReadMDPHeader(good.toStdWString(), header));

    const auto write = [this](const QString& name, const std::string& content) {
        const QString path = TempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), qint64(content.size()));
        return path;
    };
    std::string damaged = bytes;
    // Inside the binary part, past its first chunk header: pixel data of a layer block.
    const size_t binaryStart = neet::kMDPHeaderSize + header.xmlSize;
    for (size_t i = binaryStart + 64; i < damaged.size() - 16; i += 7) damaged[i] ^= 0x5A;

    const QString missing = TempPath("missing.mdp");
    const QString truncated = write("truncated.mdp", bytes.substr(0, bytes.size() / 2));
    const QString broken = write("damaged.mdp", damaged);
    const QString unknown = write("notes.xyz", "not an image");
    const QString fakeImage = write("fake.png", "not a png either");
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    const QString emptyPng = write("empty.png", "");
    const QString emptyMdp = write("empty.mdp", "");
    const QString cutPng = write("cut.png", png.left(png.size() - 20).toStdString());
    const QString folderPath = TempPath("folder.mdp");
    ASSERT_TRUE(QDir().mkpath(folderPath));
    // A layer block that does not read is named, once: the document is not opened with it.
    const struct {
        QString path;
        QString message;
        QString earlier;
    } cases[] = {
        {missing, "File does not exist\n\n" + Native(missing), ""},
        {truncated,
         "Invalid MDP file\n" + Native(truncated) +
             " could not be opened because it isn\u2019t a valid MDP file.",
         ""},
        {broken, "Layer data is missing\n\nLayer1", ""},
        {folderPath, "The file cannot be read\n\n" + Native(folderPath) + "\n\n(Is a directory)",
         ""},
        {unknown,
         "Failed to open\n\n" + Native(unknown) +
             "\n\nThe file is not a kind of picture or document this program reads.",
         ""},
        {fakeImage,
         "Failed to open\n\n" + Native(fakeImage) +
             "\n\nThe file is not a kind of picture or document this program reads.",
         ""},
        {emptyPng, "Failed to open\n\n" + Native(emptyPng) + "\n\nThe file is empty.", ""},
        {emptyMdp, "Failed to open\n\n" + Native(emptyMdp) + "\n\nThe file is empty.", ""},
        {cutPng,
         "Failed to open\n\n" + Native(cutPng) +
             "\n\nThe file is damaged or cut short: its data does not read.",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::string before = ReadBytes(c.path);
        script->texts.clear();
        EXPECT_EQ(OpenAnsweringOk(c.path), nullptr);
        ASSERT_FALSE(script->texts.isEmpty());
        EXPECT_EQ(script->texts.last(), c.message) << script->texts.last().toStdString();
        EXPECT_EQ(script->texts.size(), c.earlier.isEmpty() ? 1 : 2);
        if (!c.earlier.isEmpty()) {
            EXPECT_EQ(script->texts.first(), c.earlier);
        }
        EXPECT_TRUE(window->canvasList().empty());
        EXPECT_EQ(ReadBytes(c.path), before);
        EXPECT_FALSE(AppState::instance()->recentFiles().contains(Native(c.path)));
    }
}

TEST_F(DocumentErrorsTest, TheSameFileTwiceAsksFirst) {
    const QString path = TempPath("twice.mdp");
    WidgetCanvas* first = SavedDocument(path);
    ASSERT_NE(first, nullptr);

    // Cancel activates the window that shows it.
    WidgetCanvas* other = NewDocument(40, 30, 72);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(window->currentCanvas(), other);
    script->texts.clear();
    script->button(QMessageBox::Cancel);
    EXPECT_EQ(window->openFileInNewCanvas(path, true, false), nullptr);
    Settle();
    EXPECT_EQ(script->texts, QStringList{"twice.mdp is already opened, proceed?\n\n" + path});
    EXPECT_EQ(window->canvasList().size(), 2u);
    EXPECT_EQ(window->currentCanvas(), first);

    // OK opens a second, separate document.
    script->button(QMessageBox::Ok);
    WidgetCanvas* second = window->openFileInNewCanvas(path, true, false);
    Settle();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(window->canvasList().size(), 3u);
    EXPECT_NE(second->session(), first->session());
    EXPECT_EQ(CopyDocument(second).pixels, CopyDocument(first).pixels);
    EXPECT_EQ(second->windowTitle(), "twice.mdp");
}

TEST_F(DocumentErrorsTest, SaveIntoAFolderThatCannotBeMadeFailsAndKeepsTheDocumentModified) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(50, 40), 10);
    // A regular file where the folder should be: no writer gets past it, not even root.
    const QString notFolder = TempPath("plain-file");
    {
        QFile file(notFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const QString path = notFolder + "/doc.mdp";
    script->texts.clear();
    script->button(QMessageBox::Ok);
    EXPECT_FALSE(canvas->saveToFile(path, true, true));
    Settle();
    ExpectOneSaveFailure(path);
    EXPECT_TRUE(canvas->hasUnsavedEdits());
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
}

TEST_F(DocumentErrorsTest, SaveAsDateKeepsTheDocumentsNameAndGifAsksForAnotherName) {
    WidgetCanvas* canvas = NewDocument(48, 32, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(4, 4), QPointF(40, 20), 10);
    window->setSaveFolder(folder);

    // The dated name is suggested in the save folder; the filter adds the suffix.
    script->accept();
    Trigger(window->form()->action_FileSaveAsDate);
    const QString dated = script->suggested;
    EXPECT_TRUE(
        QFileInfo(dated).fileName().contains(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}_\\d{6}$")))
        << dated.toStdString();
    EXPECT_EQ(QFileInfo(dated).absolutePath(), folder);
    EXPECT_TRUE(neet::IsValidMDP((dated + ".mdp").toStdWString()));
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
    EXPECT_FALSE(canvas->isModified());

    // A GIF is no save format: Save As asks for another name.
    const QString mdp = TempPath("instead.mdp");
    script->file(mdp);
    EXPECT_TRUE(canvas->saveToFile(TempPath("picture.gif"), false, true));
    Settle();
    EXPECT_FALSE(QFileInfo::exists(TempPath("picture.gif")));
    EXPECT_TRUE(neet::IsValidMDP(mdp.toStdWString()));
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), mdp);

    // A suffix no writer knows writes nothing and says so.
    script->texts.clear();
    script->button(QMessageBox::Ok);
    EXPECT_FALSE(canvas->saveToFile(TempPath("notes.xyz"), true, true));
    Settle();
    EXPECT_EQ(script->texts.value(0).left(16), QString("Failed to save\n\n"));
    EXPECT_FALSE(QFileInfo::exists(TempPath("notes.xyz")));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(DocumentErrorsTest, TwoDamagedLayersAreNamedInOneMessage) {
    const QString path = TempPath("two-layers.mdp");
    WidgetCanvas* canvas = NewDocument(160, 120, 96);
    ASSERT_NE(canvas, nullptr);
    int index = -1;
    neet::CMangaLayer* ink = canvas->engine()->AddLayer(&index, true, false);
    ASSERT_NE(ink, nullptr);
    ink->SetName(L"Ink");
    Stroke(canvas, QPointF(20, 30), QPointF(140, 30), 20);
    canvas->engine()->GetLayers()->SetCurrent(index);
    Stroke(canvas, QPointF(20, 60), QPointF(140, 90), 20);
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    CloseAll();
    // Every byte of the binary part past its first chunk header changed: no layer block reads.
    std::string bytes = ReadBytes(path);
    neet::TMDPHeader header;
    ASSERT_TRUE(neet::ReadMDPHeader(path.toStdWString(), header));
    for (size_t i = neet::kMDPHeaderSize + header.xmlSize + 64; i < bytes.size() - 16; i += 7)
        bytes[i] ^= 0x5A;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }
    script->texts.clear();
    EXPECT_EQ(OpenAnsweringOk(path), nullptr);
    EXPECT_EQ(script->texts, QStringList{"Layer data is missing\n\nLayer1, Ink"});
    EXPECT_TRUE(window->canvasList().empty());
}

TEST_F(DocumentErrorsTest, AWriteFailingAnywhereInASaveSaysWhyInOneMessage) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(90, 60), 10);
    const QString path = TempPath("faults.mdp");
    int failures = 0;
    for (int64_t n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        script->texts.clear();
        script->button(QMessageBox::Ok);
        neet::ArmMDPWriteFailure(n);
        const bool saved = canvas->saveToFile(path, true, true);
        const bool fired = neet::MDPWriteFailureFired();
        neet::DisarmMDPWriteFailure();
        Settle();
        if (!fired) {
            // Past the last write: the save went through without a word.
            EXPECT_TRUE(saved);
            EXPECT_TRUE(script->texts.isEmpty());
            break;
        }
        ++failures;
        EXPECT_FALSE(saved);
        ExpectOneSaveFailure(path);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(canvas->hasUnsavedEdits());
    }
    EXPECT_GT(failures, 3);
    EXPECT_TRUE(neet::IsValidMDP(path.toStdWString()));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(DocumentErrorsTest, AFileWithoutReadPermissionSaysItCannotBeRead) {
    // Root reads any file: the child opens it as the unprivileged user instead.
    const QString sub = ChildFolder("unreadable");
    ASSERT_FALSE(sub.isEmpty());
    const QString path = sub + "/doc.mdp";
    ASSERT_NE(SavedDocument(path), nullptr);
    CloseAll();
    const std::string before = ReadBytes(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::Permissions()));
    ASSERT_TRUE(QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther));
    RunChild("DISABLED_ChildOpenFails", path, DropRoot);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ReadBytes(path), before);
    QDir(sub).removeRecursively();
}

// The child's half of the test above: the file is there but may not be read.
TEST_F(DocumentErrorsTest, DISABLED_ChildOpenFails) {
    const char* target = std::getenv(kChildFileVariable);
    ASSERT_NE(target, nullptr);
    const QString path = QString::fromLocal8Bit(target);
    ASSERT_TRUE(QFileInfo::exists(path));
    script->texts.clear();
    EXPECT_EQ(OpenAnsweringOk(path), nullptr);
    EXPECT_EQ(script->texts,
              QStringList{"The file cannot be read\n\n" + path + "\n\n(Permission denied)"});
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_FALSE(AppState::instance()->recentFiles().contains(path));
}

TEST_F(DocumentErrorsTest, SaveIntoAReadOnlyFolderFailsAndKeepsThePreviousFile) {
    // Root writes into read-only folders: the child saves as the unprivileged user instead.
    const bool root = geteuid() == 0;
    const QString sub = ChildFolder("readonly");
    ASSERT_FALSE(sub.isEmpty());
    const QString path = sub + "/doc.mdp";
    ASSERT_NE(SavedDocument(path), nullptr);
    CloseAll();
    const std::string before = ReadBytes(path);
    ASSERT_FALSE(before.empty());
    if (root) {
        ASSERT_EQ(chown(path.toLocal8Bit().constData(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(sub.toLocal8Bit().constData(), kNobody, kNobody), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(
        sub, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    RunChildSave(path, DropRoot);
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadBytes(path), before);
    QDir(sub).removeRecursively();
}

// The child's half of the tests above and below: where its parent made writing impossible, Save
// of a changed document must fail, say so, and leave both the document and the file as they were.
TEST_F(DocumentErrorsTest, DISABLED_ChildSaveFails) {
    const char* target = std::getenv(kChildFileVariable);
    ASSERT_NE(target, nullptr);
    const QString path = QString::fromLocal8Bit(target);
    const std::string before = ReadBytes(path);
    ASSERT_FALSE(before.empty());
    WidgetCanvas* canvas = OpenAnsweringOk(path);
    ASSERT_NE(canvas, nullptr);
    PlaceAtOrigin(canvas);
    for (int y = 10; y < 120; y += 12) Stroke(canvas, QPointF(5, y), QPointF(155, y + 5), 20);
    ASSERT_TRUE(canvas->hasUnsavedEdits());
    script->texts.clear();
    for (int i = 0; i < 3; ++i) script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileSave);
    ExpectOneSaveFailure(path);
    EXPECT_TRUE(canvas->hasUnsavedEdits());
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(neet::IsValidMDP(path.toStdWString()));
}

TEST_F(DocumentErrorsTest, SaveFailingPartWayLeavesThePreviousFileByteIdentical) {
    const QString path = TempPath("limited.mdp");
    ASSERT_NE(SavedDocument(path), nullptr);
    CloseAll();
    const std::string before = ReadBytes(path);
    ASSERT_GT(before.size(), 100u);

    RunChildSave(path, [&before] {
        // Any write that would grow a file past the limit fails instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = rlim_t(before.size() / 2);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
    });
    EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace documents_errors_test
}  // namespace documents_test
