// The developer benchmark window: the log, the view and stroke buttons, the primitive
// benchmark list and the parallel-for thread count.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QComboBox;
class QTextEdit;
class WidgetCanvas;
namespace neet {
class CMangaEngine;
}

class DialogBench : public QDialog {
    Q_OBJECT

public:
    explicit DialogBench(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The only way text enters the log: one new paragraph.
    void appendLog(const QString& line);
    void appendLine(const QString& line) { appendLog(line); }
    QString text() const;
    // An empty line, 32 equals signs, the title and the equals signs, through the main window.
    void logSection(const QString& title);
    void logImprovement(const QString& label, uint64_t slow, uint64_t fast);

    QComboBox* benchmarkCombo() const { return comboFunc; }
    QComboBox* threadCombo() const { return comboThread; }

    // The processor count the thread list and the first system line show; tests inject one.
    using TIdealCount = int (*)();
    static void setIdealThreadCountSource(TIdealCount source);
    // The stroke document and view sides (5000 and 2000); tests draw smaller strokes.
    static void setStrokeSizes(int documentSide, int viewSide);
    // The fill and pixel images' side (5000), their passes (10 and 5) and the first rotation
    // side (3000); tests run them smaller.
    static void setPrimitiveSizes(int fillSide, int passes, int rotateSide);
    // Sees each private document the packed-snapshot entry decodes into; tests compare them.
    static void setPackedDecodedHook(std::function<void(const neet::CMangaEngine&)> hook);

public slots:
    void onClear(bool b);
    void onUpdateView(bool b);
    void onUpdateViewDirty(bool b);
    void onUpdateViewDirty2(bool b);
    void onViewCache(bool b);
    void onOnUpdate(bool b);
    void onVector(bool b);
    void onStroke(bool b);
    void onStroke2(bool b);
    void onTheo(bool b);
    void onTheo2(bool b);
    void onComboFunc(int idx);
    void onFuncExecute(bool b);
    void onComboMaxThread(int idx);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void appendSystemInfo();
    void updateViewDirty(int count);

    QTextEdit* log = nullptr;
    QComboBox* comboFunc = nullptr;
    QComboBox* comboThread = nullptr;
};
