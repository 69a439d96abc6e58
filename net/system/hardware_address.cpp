// The hardware address through Qt's interface list.
#include "net/system/hardware_address.h"

#include <QNetworkInterface>

namespace neet {

QString hardwareAddress() {
    QString address;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = face.flags();
        // There is no early exit: a later match overwrites an earlier one, so the order of Qt's
        // list decides between two running interfaces.
        if ((flags & QNetworkInterface::IsUp) && !(flags & QNetworkInterface::IsLoopBack))
            address = face.hardwareAddress();
    }
    return address;
}

}  // namespace neet
