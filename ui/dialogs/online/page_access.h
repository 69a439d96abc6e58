// The network access of a service page view that has no program manager to share (the page
// dialogs shown on their own): the program's rule with the pages' own idea of the service's
// addresses, every refusal written to the debug log.
#pragma once

#include "net/service/service_access.h"

class ServicePageAccess : public neet::ServiceAccess {
    Q_OBJECT

public:
    explicit ServicePageAccess(QObject* parent = nullptr);
};
