// Pictures of the three transforms at work over a picture: the free box turned and scaled, the
// distort with its corners pulled, and the mesh with its points bent.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Opens a picture, then for each kind starts it from the Select menu, shapes the box, saves the
// screen as "transform_free.png", "transform_distort.png" and "transform_mesh.png" and cancels;
// then the picture is closed and next runs.
void scheduleTransformScreenshots(MainWindow& window, const QString& folder,
                                  const std::function<void()>& next);
