// The built-in gradients that a new gradient list starts with: sixteen made in code from the
// foreground and background colours or fixed colours, and ninety-three read from the gradient
// files embedded in the program's resources.
#pragma once

#include <QString>
#include <vector>

#include "image/plain/gradient.h"

// How many gradients defaultGradients appends.
constexpr int kBuiltinGradientCount = 109;

// Appends the built-in gradients in their fixed order, each stored and at its revert point.
void defaultGradients(std::vector<neet::CGradient>& list);

// Appends the gradient of the resource ":/grads/<name>.mdg" under the display name, with its
// revert point taken and "<name>.mdg" as its import file name. False, nothing appended, when
// there is no such resource or it does not read.
bool loadBuiltinGradient(const QString& name, const QString& display,
                         std::vector<neet::CGradient>& list);
