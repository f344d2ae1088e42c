/*
 * Hands a run's addresses to the agreement and more-games managers through static setters, tied to
 * no run object, so what is applied before the launch has to be cleared explicitly afterwards.
 */
#include "host/runner/Deployment.h"

#include "game/agree/AgreeManager.h"
#include "game/more/MoreManager.h"
#include "host/common/Host.h"

namespace runner {

void applyDeployment(const RunnerConfig& config, host::Host& host) {
    AgreeManager::setCdnAddress(config.cdnUrl);
    AgreeManager::setPolicySiteAddress(config.policySiteUrl);
    MoreManager::setCdnAddress(config.cdnUrl);
    // Without a configured language the host keeps whatever answer it already gives.
    if (!config.deviceLanguage.empty()) host.setAnswer("agm_getLanguage", config.deviceLanguage);
}

void startMoreGames(const RunnerConfig& config, host::Host& host) {
    if (config.cdnUrl.empty()) return;
    const std::string country = config.country;
    const int layout = config.moreLayout;
    // Country and layout are captured by value because the task runs on the host thread, possibly
    // after this function has returned.
    host.thread().post([country, layout] {
        NativeMoreSet("AOS_PACKAGE", "webp", country.c_str(), host::kOwnPackage, "", layout, 0);
    });
    for (const std::string& package : config.installedPackages) {
        host.thread().post([package] { NativeInstallPackage(package.c_str()); });
    }
}

void clearDeployment() {
    AgreeManager::setCdnAddress("");
    AgreeManager::setPolicySiteAddress("");
    MoreManager::setCdnAddress("");
}

}  // namespace runner
