// The built-in gradients that a new gradient list starts with.
#pragma once

#include <vector>

#include "image/plain/gradient.h"

// Appends the presets, each stored and with its revert point taken.
void defaultGradients(std::vector<neet::CGradient>& list);
