/*
 * Sets up the platform, the host and the application in that order, launches if asked, and takes
 * everything down again when the harness is destroyed. callback() builds on step(), so work handed
 * over from the host thread meets a frame at once. The engine and the globals belong to the
 * process, not to one harness, so two harnesses must not be alive together.
 */
#include "tests/support/AppHarness.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"

namespace testsupport {

AppHarness::AppHarness() : AppHarness(Options()) {}

AppHarness::AppHarness(const Options& options) : m_options(options), m_app(quilloraApp()) {
    m_platform = std::make_unique<eng::HeadlessPlatform>(options.withGL);
    std::vector<std::string> searchPaths = options.contentBefore;
    searchPaths.push_back(options.content.empty() ? contentDir() : options.content);
    m_platform->setUp(searchPaths, m_dir.path());
    m_host = std::make_unique<host::TestHost>();
    eng::app::start(m_app);
    if (options.launch) launch();
}

AppHarness::~AppHarness() {
    // The host stops while the application and the engine still exist, and both objects are freed
    // after the engine is down. m_dir is a member, so its folder outlives this body.
    m_host->shutdown();
    eng::app::end(m_app);
    eng::shutDownEngine();
    m_host.reset();
    m_platform.reset();
    ex_resetGlobals();
    ex_clearMessages();
    ex_clock_set({});
}

std::map<std::string, std::vector<uint8_t>> AppHarness::writableFiles() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Each harness has its own temporary folder, so relative keys let two plays be compared by
        // name.
        files[fs::relative(entry.path(), m_dir.path()).string()] =
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

void AppHarness::launch() {
    m_host->sendLanguage(m_options.language);
    eng::app::launch(m_app);
    m_launched = true;
}

void AppHarness::step(int frames) {
    m_platform->step(frames);
}

void AppHarness::callback(std::function<void()> fn) {
    m_host->callback(std::move(fn));
    step(1);
}

eng::Scene* AppHarness::scene() const {
    return eng::Director::getInstance()->getRunningScene();
}

}  // namespace testsupport
