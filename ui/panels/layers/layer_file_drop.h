// Image and MDP files turned into layers of the active document: the files dropped on the layer
// list and those chosen by File > Open as Layer. A picture becomes one new layer named after its
// file; an MDP file's layers go in above the current layer as one step. A file that cannot be
// read is reported and changes nothing.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class WidgetCanvas;

// A picture's sides are read from its header and refused above this before it is decoded.
constexpr int kLayerImportMaxSide = 32760;

// The list takes a drag of files: a canvas whose document can take a layer and whose current
// layer is not a vector layer.
bool CanDropLayerFiles(WidgetCanvas* canvas);

// One file into the canvas's document by its suffix (in any case): "jpg", "jpeg", "jpe", "png",
// "bmp" and "gif" as a new 32-bit layer at the origin, "mdp" as its layers; other suffixes are
// ignored. Failures show a warning box over messageParent. The panels are refreshed afterwards
// through the canvas's host. True when the document gained layers.
bool ImportLayerFile(WidgetCanvas* canvas, const QString& path, QWidget* messageParent);

// The files dropped on the layer list, in order, after pending floating work is committed and a
// running transform ends. row and band tell where on the list they fell; the files go above the
// current layer whatever the row, as the menu's import does.
void DropLayerFiles(WidgetCanvas* canvas, const QStringList& paths, int row, int band,
                    QWidget* messageParent);
