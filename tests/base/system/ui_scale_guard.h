// A UI scale set for one test's scope and the previous scale restored after it.
#pragma once

#include "base/system/ui_scale.h"

class ScaleGuard {
public:
    explicit ScaleGuard(double scale) : saved(neet::GetUIScale()) { neet::SetUIScale(scale); }
    ~ScaleGuard() { neet::SetUIScale(saved); }
    ScaleGuard(const ScaleGuard&) = delete;
    ScaleGuard& operator=(const ScaleGuard&) = delete;

private:
    double saved;
};
