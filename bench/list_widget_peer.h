// The plain-Qt peer the list panels are timed against: a QListWidget of icon rows whose current
// row changes before each render into an image.
#pragma once

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>

#include "bench/bench_results.h"

// Times `rows` rows of `icon`-sized grey icons named "<prefix> N" in a list of `view` size,
// recorded as "qlistwidget".
inline void RunQListWidgetPeer(benchmark::State& state, QSize icon, QSize view, int rows,
                               const QString& prefix) {
    QListWidget list;
    list.setIconSize(icon);
    list.resize(view);
    QPixmap pixmap(icon);
    pixmap.fill(Qt::gray);
    for (int i = 0; i < rows; ++i)
        list.addItem(
            new QListWidgetItem(QIcon(pixmap), QStringLiteral("%1 %2").arg(prefix).arg(i)));
    QImage image(view, QImage::Format_RGB32);
    int current = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        list.setCurrentRow(current ? 3 : 5);
        current ^= 1;
        list.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    BenchRecord(state, timer, "qlistwidget");
}
