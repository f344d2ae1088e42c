// The deployment side of a run: the content-delivery and policy-site
// addresses the agreement and the more-games catalogue use, the device
// language the agreement class answers, and the catalogue's start at launch
// with the installed games, made from the host thread as the activity does.
#pragma once

#include "host/runner/RunnerOptions.h"

namespace host {
class Host;
}

namespace runner {

// Before the launch: the addresses (empty ones make no requests) and the host's device-language answer.
void applyDeployment(const RunnerConfig& config, host::Host& host);
// After the launch, when a content-delivery host is set: NativeMoreSet, then
// NativeInstallPackage for each installed game, each from the host thread.
void startMoreGames(const RunnerConfig& config, host::Host& host);
// After the run: no addresses are left behind.
void clearDeployment();

}  // namespace runner
