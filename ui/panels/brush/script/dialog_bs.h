// The brush-script editor: a tool window that runs the script being written on a brush of its
// own, through a working file in the brush-script folder, and shows its preview, parameters and
// debug log. It never changes a brush of the brush list.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QPushButton;
class HighlighterBS;
class WidgetBS;
class WidgetBSParam;
class WidgetCodeEditor;

namespace neet {
class CBrushInfo;
}

// What the editor needs of the window that owns it.
class BSEditHost {
public:
    virtual ~BSEditHost() = default;
    // The brush-script folder, ending in a slash.
    virtual QString scriptFolder() const = 0;
    // The folder of the last script imported from a file or saved.
    virtual QString editorFolder() const = 0;
    virtual void setEditorFolder(const QString& folder) = 0;
    // The brush list's current brush; null when there is none.
    virtual const neet::CBrushInfo* currentBrush() const = 0;
    virtual QWidget* window() = 0;
    virtual void editorVisibilityChanged(bool visible) = 0;
};

// Script files above this many bytes are refused before they are read.
constexpr qint64 kMaxBrushScriptFileBytes = qint64(4) << 20;

// The bytes of a script file, or false with the reason: missing, empty, or above the limit.
bool readBrushScriptFile(const QString& path, QByteArray& bytes, QString* error);

// The script editor's file failures, as its status line says them.
enum class EBrushScriptFileFault { kWrite, kRead, kTooLarge, kEmpty };
QString brushScriptFileFault(EBrushScriptFileFault fault, const QString& path);

class DialogBS : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kWorkFileName = "_bs_editor.tmp";

    DialogBS(BSEditHost* host, QWidget* parent);
    ~DialogBS() override;

    // The one editor; null before its first use or after its window was destroyed.
    static DialogBS* instance();
    // Creates the editor on first use and shows it, or hides it when it is visible.
    static void toggle(BSEditHost* host);
    // After the brush list made a brush current: the Import button follows it.
    static void refresh();
    static QString text(int n);

    QSize sizeHint() const override;

    void updateButtons();
    bool saveWorkFile();
    void removeWorkFile();
    void runScript(bool reload);
    void loadSample(int n);
    bool loadScriptText(const QString& path);
    void importScript(const QString& source, const QString& workFile);
    QString workFilePath() const;

    WidgetCodeEditor* codeEditor() const { return editor; }
    HighlighterBS* highlighter() const { return colours; }
    WidgetBS* preview() const { return previewWidget; }
    WidgetBSParam* parameters() const { return params; }
    QLabel* statusLabel() const { return status; }
    QPushButton* sampleButton() const { return sample; }
    QPushButton* importButton() const { return importCurrent; }
    QPushButton* importFileButton() const { return importFile; }
    QPushButton* saveAsButton() const { return saveAs; }
    QPushButton* executeButton() const { return execute; }
    QAction* sampleAction(int n) const { return samples[n]; }
    const neet::CBrushInfo& editorBrush() const { return *brush; }
    neet::CBrushInfo& editorBrush() { return *brush; }
    // Whether the status line shows an error (red).
    bool statusIsError() const { return statusError; }

public slots:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void onEditChanged();
    void onSample();
    void onImport();
    void onImport2();
    void onSaveAs();
    void onExec();
    void onSample1() { loadSample(0); }
    void onSample2() { loadSample(1); }
    void onSample3() { loadSample(2); }
    void onSample4() { loadSample(3); }
    void onSample5() { loadSample(4); }
    void onSample6() { loadSample(5); }
    void onSample7() { loadSample(6); }
    void onSample8() { loadSample(7); }

private:
    bool askImport(const QString& name);
    void setStatus(const QString& message, bool error);
    void setEditorText(const QString& text);

    BSEditHost* owner;
    WidgetBS* previewWidget;
    WidgetCodeEditor* editor;
    HighlighterBS* colours;
    QLabel* status;
    WidgetBSParam* params;
    std::unique_ptr<neet::CBrushInfo> brush;
    bool firstShow = false;
    bool statusError = false;
    // The last saveWorkFile could not write the editor's text (an empty text is no failure).
    bool workFileFailed = false;
    QPushButton* sample;
    QPushButton* importCurrent;
    QPushButton* importFile;
    QPushButton* saveAs;
    QPushButton* execute;
    QAction* samples[8];

    static QPointer<DialogBS> editorWindow;
};
