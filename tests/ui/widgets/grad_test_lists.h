// Gradient lists for the gradient list tests: n default gradients named "0", "1", ..., and the
// list's order as the first letters of the names.
#pragma once

#include <string>
#include <vector>

#include "image/plain/gradient.h"

namespace grad_test_lists {

inline std::vector<neet::CGradient> Named(int n) {
    std::vector<neet::CGradient> list;
    for (int i = 0; i < n; ++i) list.push_back(neet::CGradient::MakeDefault(std::to_wstring(i)));
    return list;
}

inline std::wstring Order(const std::vector<neet::CGradient>& list) {
    std::wstring s;
    for (const neet::CGradient& g : list) s += g.name.substr(0, 1);
    return s;
}

}  // namespace grad_test_lists
