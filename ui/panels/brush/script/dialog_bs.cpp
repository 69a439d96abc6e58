/*
 * Runs the brush-script editor window: the user's text is stored in a work file, loaded from there
 * into a brush that belongs to the dialog, and drawn as a preview. Execute takes that whole path,
 * while moving a parameter control writes its value to the brush and draws again without loading.
 * An edit switches off Save As and the parameter controls, as file and parameters no longer match
 * the text; a successful save and a successful run bring them back. There is at most one window,
 * created at the first toggle and then hidden and shown, and hiding it stores the text as well.
 */
#include "ui/panels/brush/script/dialog_bs.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_info.h"
#include "image/plain/pixel_access.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/panels/brush/script/bs_samples.h"
#include "ui/panels/brush/script/code_editor.h"
#include "ui/panels/brush/script/widget_bs.h"

// A QPointer becomes null when the window's parent deletes it, so the static functions need no
// other notice of its end.
QPointer<DialogBS> DialogBS::editorWindow;

// The limit is spelled out in the third message, so a change of kMaxBrushScriptFileBytes has to be
// repeated there.
QString brushScriptFileFault(EBrushScriptFileFault fault, const QString& path) {
    // The editor's own failures, which no text table holds; in the order of the faults.
    static const char* const kFaults[] = {
        "Could not write", "Could not read",
        "The script file is larger than 4 MB:", "The script file is empty:"};
    return QString::fromLatin1(kFaults[int(fault)]) + " " + path;
}

// On failure bytes is left empty, and error, which may be null, gets the message.
bool readBrushScriptFile(const QString& path, QByteArray& bytes, QString* error) {
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = brushScriptFileFault(EBrushScriptFileFault::kRead, path);
        return false;
    }
    // The size is checked before anything is read: a huge file named .bs is no script.
    if (file.size() > kMaxBrushScriptFileBytes) {
        if (error) *error = brushScriptFileFault(EBrushScriptFileFault::kTooLarge, path);
        return false;
    }
    // Asking for one byte more than the limit shows whether the file has grown since its size was
    // checked: exactly the limit passes, one byte more is refused.
    bytes = file.read(kMaxBrushScriptFileBytes + 1);
    if (bytes.size() > kMaxBrushScriptFileBytes) {
        bytes.clear();
        if (error) *error = brushScriptFileFault(EBrushScriptFileFault::kTooLarge, path);
        return false;
    }
    if (bytes.isEmpty()) {
        if (error) *error = brushScriptFileFault(EBrushScriptFileFault::kEmpty, path);
        return false;
    }
    return true;
}

DialogBS::DialogBS(BSEditHost* host, QWidget* parent)
    : QDialog(parent), owner(host), brush(std::make_unique<neet::CBrushInfo>()) {
    neet::RemoveHelpButton(*this);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    brush->kind = 0;

    previewWidget = new WidgetBS(this);
    editor = new WidgetCodeEditor(this);
    editor->setTabStopDistance(20);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Drops over the text then pass to the dialog, which accepts them itself; the editor would
    // otherwise insert them as text.
    editor->setAcceptDrops(false);
    colours = new HighlighterBS(editor->document());
    status = new QLabel("---", this);
    params = new WidgetBSParam(this);
    // The handler is a plain function with a context pointer, so the lambda captures nothing and
    // gets the dialog as self. The values must be in the brush before the run, which reads them
    // there; a reload would set the controls from the brush again while the user is working them.
    params->setChangeHandler(
        [](void* self) {
            auto* dialog = static_cast<DialogBS*>(self);
            dialog->params->writeToBrush(*dialog->brush);
            dialog->runScript(false);
        },
        this);

    sample = new QPushButton(text(1), this);
    importCurrent = new QPushButton(text(2), this);
    saveAs = new QPushButton(text(3), this);
    execute = new QPushButton(text(4), this);
    importFile = new QPushButton(text(5), this);

    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(previewWidget, 1);
    left->addWidget(editor, 99);
    left->addWidget(status, 0);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(saveAs);
    runRow->addStretch();
    runRow->addWidget(execute);
    left->addLayout(runRow, 1);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(sample);
    fileRow->addWidget(importCurrent);
    fileRow->addWidget(importFile);
    fileRow->addStretch();
    left->addLayout(fileRow, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(params, 0);
    main->addLayout(left, 3);
    main->addLayout(right, 2);

    saveAs->setEnabled(false);
    for (QPushButton* b : {saveAs, sample, importCurrent, importFile})
        b->setStyleSheet("padding: 5px;");

    connect(editor, &QPlainTextEdit::textChanged, this, &DialogBS::onEditChanged);
    connect(sample, &QPushButton::clicked, this, &DialogBS::onSample);
    connect(importCurrent, &QPushButton::clicked, this, &DialogBS::onImport);
    connect(importFile, &QPushButton::clicked, this, &DialogBS::onImport2);
    connect(saveAs, &QPushButton::clicked, this, &DialogBS::onSaveAs);
    connect(execute, &QPushButton::clicked, this, &DialogBS::onExec);

    updateButtons();
    firstShow = true;
    setWindowTitle(text(0));
    // Entry n must be the slot that loads sample n, since the action made below takes its text
    // from the same number. The array has the size of the sample count, so a higher count without
    // a new slot leaves a null entry.
    void (DialogBS::*const handlers[kBrushScriptSampleCount])() = {
        &DialogBS::onSample1, &DialogBS::onSample2, &DialogBS::onSample3, &DialogBS::onSample4,
        &DialogBS::onSample5, &DialogBS::onSample6, &DialogBS::onSample7, &DialogBS::onSample8};
    for (int n = 0; n < kBrushScriptSampleCount; ++n) {
        samples[n] = new QAction(uiTextGeneral(brushScriptSampleTextId(n)), this);
        connect(samples[n], &QAction::triggered, this, handlers[n]);
    }
    setAcceptDrops(true);
}

DialogBS::~DialogBS() = default;

DialogBS* DialogBS::instance() {
    return editorWindow.data();
}

void DialogBS::toggle(BSEditHost* host) {
    // The host's window becomes the Qt parent and so deletes the dialog. The host given here is
    // kept for the dialog's lifetime; the one passed to a later toggle is not looked at.
    if (!editorWindow) editorWindow = new DialogBS(host, host->window());
    if (editorWindow->isVisible())
        editorWindow->hide();
    else
        editorWindow->show();
}

void DialogBS::refresh() {
    if (editorWindow) editorWindow->updateButtons();
}

QString DialogBS::text(int n) {
    return uiTextGeneral(2000 + n);
}

QSize DialogBS::sizeHint() const {
    return QSize(neet::ScaleUI(600), neet::ScaleUI(600));
}

QString DialogBS::workFilePath() const {
    // The two parts are joined as they are, so the separator has to be part of one of them.
    return owner->scriptFolder() + kWorkFileName;
}

void DialogBS::updateButtons() {
    sample->setEnabled(true);
    // There may be no current brush; importing is offered just for one that is a script itself.
    const neet::CBrushInfo* current = owner->currentBrush();
    importCurrent->setEnabled(current && current->kind == neet::kBrushScript);
}

void DialogBS::onEditChanged() {
    saveAs->setEnabled(false);
    params->setControlsEnabled(false);
}

// Tests the failure flag and not the returned value: saveWorkFile also returns false for an empty
// text, which is no write error and still goes on to the run.
void DialogBS::onExec() {
    saveWorkFile();
    // Running the file the text could not replace would report on an older script.
    if (!workFileFailed) runScript(true);
}

void DialogBS::removeWorkFile() {
    const QString path = workFilePath();
    // Windows refuses to delete a read-only file, so write permission is added to the present ones
    // first.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::WriteOther |
                                    QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
}

// Returns true when the file now holds the editor's text. An empty text removes the file instead,
// so the first show of a later session finds none and starts with the default script.
bool DialogBS::saveWorkFile() {
    const QByteArray bytes = editor->toPlainText().toUtf8();
    workFileFailed = false;
    if (bytes.isEmpty()) {
        removeWorkFile();
        return false;
    }
    // Written beside and renamed over: a full disk or a read-only folder keeps the script that
    // was stored before, and Save As stays off since the file does not hold the editor's text.
    const QString path = workFilePath();
    if (!neet::WriteFileAtomically(path.toStdWString(), bytes.constData(), size_t(bytes.size()))) {
        saveAs->setEnabled(false);
        workFileFailed = true;
        setStatus(brushScriptFileFault(EBrushScriptFileFault::kWrite, path), true);
        return false;
    }
    saveAs->setEnabled(true);
    return true;
}

void DialogBS::setStatus(const QString& message, bool error) {
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QColor(Qt::black));
    status->setPalette(palette);
    status->setText(message);
    statusError = error;
}

void DialogBS::runScript(bool reload) {
    const neet::CWaitCursorScope wait;
    std::string loadError;
    if (reload) {
        brush->SetTypeScript();
        // The full path: the stroke engine then needs no process-wide folder of this window's.
        brush->options.scriptFile = workFilePath().toStdWString();
        loadError = brush->LoadScriptParams(true, false);
        params->setFromBrush(*brush);
    }
    std::vector<std::string> lines;
    std::string error;
    // The clock starts after loading, so the time shown in the status covers the preview alone.
    const int64_t t0 = neet::GetTimeMs();
    // A script that failed to load would fail the same way in the preview after another full
    // load budget; stopping here keeps the whole run within one bound.
    if (loadError.empty())
        error = neet::RenderBrushPreviewLog(*brush, previewWidget->image(), 0, lines);
    else
        error = loadError;
    const int64_t t1 = neet::GetTimeMs();
    // A failed run changes just the status: the log keeps the lines of the last good run, and the
    // controls stay as they were, which after an edit means disabled.
    if (error.empty()) {
        setStatus("OK [" + QString::number(t1 - t0) + " ms]", false);
        QPlainTextEdit* log = params->debugLog();
        log->clear();
        QString text;
        // Joined first and set in one go, so the log is laid out once and not for every line.
        for (const std::string& line : lines) text += QString::fromUtf8(line.c_str()) + "\n";
        log->setPlainText(text);
        params->setControlsEnabled(true);
    } else {
        setStatus(QString::fromUtf8(error.c_str()), true);
    }
    previewWidget->repaint();
}

void DialogBS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (BrushDialogMemory().script.valid) {
        move(BrushDialogMemory().script.geometry.topLeft());
        resize(BrushDialogMemory().script.geometry.size());
    } else if (QWidget* main = owner->window()) {
        neet::CenterOnMainWindow(*this, *main);
    }
    // The script is loaded at the first show; later ones keep what is in the editor, including
    // text that could not be saved.
    if (firstShow) {
        neet::Checker(previewWidget->image(), 0xFFFFFFFFu, 0xFFE8E8E8u, 8);
        previewWidget->repaint();
        if (QFile::exists(workFilePath())) {
            loadScriptText(workFilePath());
            brush->options.count = 0;
            params->setFromBrush(*brush);
        } else {
            loadSample(kDefaultBrushScript);
        }
    }
    firstShow = false;
    owner->editorVisibilityChanged(true);
}

void DialogBS::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // pos includes the window frame, as move in showEvent expects, and size leaves it out, as
    // resize does. With geometry instead, a title bar of 30 pixels would push the window down by
    // 30 at every reopening.
    BrushDialogMemory().script.geometry = QRect(pos(), size());
    BrushDialogMemory().script.valid = true;
    saveWorkFile();
    owner->editorVisibilityChanged(false);
}
