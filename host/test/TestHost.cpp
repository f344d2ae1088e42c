#include "host/test/TestHost.h"

namespace host {

TestHost::TestHost() {
    setAnswer("ump_getConsentProcessEnd", true);
    setAnswer("ump_getConsentOn", false);
    setAnswer("agm_getPackage", kOwnPackage);  // the device language stays unanswered: not Korean
    install();
}

TestHost::~TestHost() {
    shutdown();
}

}  // namespace host
