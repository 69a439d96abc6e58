// The two developer windows, for the callers that reach either.
#pragma once

#include "app/diag/dialog_bench.h"
#include "app/diag/dialog_debug.h"
