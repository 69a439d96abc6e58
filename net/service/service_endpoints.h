// Where the maker's service, the sketch site and the home page live: build settings, overridable
// from the environment so that tests can point the client at a server of their own.
#pragma once

#include <QString>

class QUrl;

namespace neet {

struct TServiceEndpoints {
    QString primaryHost;    // "host" or "host:port"; empty: no service configured
    QString secondaryHost;  // the preferences' second choice; may be empty
    QString sketchHost;     // the sketch site's upload host; empty: posting there is off
    QString checkText;      // shared with the service for the start-up page's "h" field
};

// The build's values with every environment variable that is set taking their place:
// BRELVANE_SERVICE_PRIMARY, BRELVANE_SERVICE_SECONDARY, BRELVANE_SKETCH_HOST,
// BRELVANE_SERVICE_CHECK. Read afresh at every call.
TServiceEndpoints ServiceEndpoints();

// True when a primary host is set: without one the online commands say so and do nothing.
bool ServiceConfigured();

// True for an https address on one of the configured hosts (the sketch site's, the service's
// primary or secondary) and its port, 443 where a host names none; never with user info. An
// answer from a server may send the browser only there.
bool IsConfiguredServiceAddress(const QUrl& url);

// What the online commands say when no service is set.
QString ServiceNotConfiguredText();

// The project's home page (Help > Official Website): the build's BRELVANE_HOME_PAGE, or the
// environment variable of that name when it is set. Empty: none.
QString HomePageAddress();
// What Help > Official Website says without an address, and with one that is no web address.
QString HomePageNotSetText();
QString HomePageInvalidText(const QString& address);

}  // namespace neet
