// The filter dialog tests' look at a preview now lives with the rest of their shared support.
#pragma once

#include "tests/app/filters/filter_test_support.h"
