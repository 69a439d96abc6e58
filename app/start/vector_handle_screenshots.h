// A picture of the Operation tool on a vector layer: shapes of several kinds selected, with
// their handles, beside two guide lines.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Opens a blank picture, adds a vector layer of shapes, selects them all with the Operation
// tool and two guides shown, saves the screen as "vector_handles.png", closes the picture and
// runs next.
void scheduleVectorHandleScreenshots(MainWindow& window, const QString& folder,
                                     const std::function<void()>& next);
