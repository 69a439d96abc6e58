/*
 * One name constant feeds both the window title and QCoreApplication, from which Qt derives its
 * settings and data paths.
 */
#include "app/start/product.h"

#include <QCoreApplication>

const char* const kProductName = "Brelvane";
const char* const kProductVersion = "2.16.3";

QString mainWindowTitle() {
    return QString(kProductName) + " (64bit)";
}

void setProductNames() {
    QCoreApplication::setOrganizationName(kProductName);
    QCoreApplication::setApplicationName(kProductName);
    QCoreApplication::setOrganizationDomain("brelvane.org");
}
