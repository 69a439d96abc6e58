// The three developer windows, for the callers that reach either.
#pragma once

#include "app/diag/dialog_bench.h"
#include "app/diag/dialog_debug.h"
#include "app/diag/dialog_debug2.h"
