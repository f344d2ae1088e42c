// TestHost: the host for tests and headless runs. It records every outbound
// call with its arguments (Host::calls, Host::logLines), answers the queries
// as the test sets them, and does nothing else. By default the consent flow
// has ended (ump_getConsentProcessEnd true) and no privacy options are
// offered (ump_getConsentOn false).
//
//     host::TestHost host;                       // installed on construction
//     host.callback([] { setChargeGold(500); }); // from the host thread, waits for it
#pragma once

#include <functional>

#include "host/common/Host.h"

namespace host {

class TestHost : public Host {
public:
    TestHost();
    ~TestHost() override;

    // Calls an inbound callback from the host's own thread and waits until it returned.
    void callback(std::function<void()> fn) { thread().runAndWait(std::move(fn)); }
};

}  // namespace host
