#include "ui/dialogs/default_gradients.h"

#include "image/plain/gradient_edit.h"

void defaultGradients(std::vector<neet::CGradient>& list) {
    for (neet::CGradient& g : neet::MakeDefaultGradientList()) {
        g.SetRevertPoint();
        g.SetStoredFlag(true);
        list.push_back(std::move(g));
    }
}
