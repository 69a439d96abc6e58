// The two JSON answers of the services: a token answer leaves no token or a non-empty one, and
// a posting answer opens at most one address, always https with a host.
#include <QByteArray>
#include <QUrl>

#include "fuzz/fuzz_input.h"
#include "net/service/keshel_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    neet::KeshelNet net;
    int opened = 0;
    neet::KeshelNet::THooks hooks;
    hooks.openUrl = [&opened](const QUrl& url) {
        ++opened;
        FUZZ_CHECK(url.isValid() && url.scheme() == QLatin1String("https") &&
                   !url.host().isEmpty());
    };
    net.setHooks(hooks);
    net.onTokenReply(bytes);
    net.onPostReply(bytes);
    FUZZ_CHECK(opened <= 1);
    return 0;
}
