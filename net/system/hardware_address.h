// The machine's network hardware address, as the service requests and the benchmark window
// report it.
#pragma once

#include <QString>

namespace neet {

// The hardware address of the last interface that is up and not a loopback; empty when none.
QString hardwareAddress();

}  // namespace neet
