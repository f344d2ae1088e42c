#include "host/test/TestHost.h"

namespace host {

TestHost::TestHost() {
    setAnswer("ump_getConsentProcessEnd", true);
    setAnswer("ump_getConsentOn", false);
    install();
}

TestHost::~TestHost() {
    shutdown();
}

}  // namespace host
