// The quillora runner's command-line options, as one table. A screen that
// wants a development option (open the board directly, point the catalogue
// at a local server, ...) adds one row to the table in RunnerOptions.cpp: its
// name, the value it takes, a line of help, and a function that records the
// value in the configuration, usually by adding a hook that runs just before
// or just after the game launches.
//
//     {"--board", "BASEPATH", "open the colouring board for this picture",
//      [](RunnerConfig& c, const std::string& v, std::string&) {
//          c.afterLaunch.push_back([v] { /* replace the scene */ });
//          return true; }},
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {
class Host;
}

namespace runner {

struct RunnerConfig {
    bool help = false;
    bool headless = false;
    std::string contentDir;   // the content pack; default: the build's
    std::string writableDir;  // empty: a fresh temporary directory (headless) or the user's data directory
    std::string language;     // host language text; empty: en_US headless, the locale on the desktop
    std::string scriptFile;
    std::string screenshotDir;  // empty: the current directory
    std::string hostLogFile;
    long frames = -1;                           // frames to run after the script; -1: not given
    int windowWidth = 405, windowHeight = 720;  // the desktop window's first size, in pixels

    // Deployment settings and the device as the agreement and the more-games catalogue see it.
    std::string cdnUrl;          // content-delivery host; empty: no request is made
    std::string policySiteUrl;   // base address of the policy pages
    std::string deviceLanguage;  // agm_getLanguage; empty: the locale's (desktop), none (headless)
    std::string country;         // the device country handed to the catalogue
    int moreLayout = 0;          // 0 rows, 1 columns
    std::vector<std::string> installedPackages;

    // Hooks that options add. onHost runs once the host exists (extra
    // methods, answers); beforeLaunch and afterLaunch run on the engine
    // thread around the app's launch.
    std::vector<std::function<void(host::Host&)>> onHost;
    std::vector<std::function<void()>> beforeLaunch;
    std::vector<std::function<void()>> afterLaunch;
};

struct RunnerOption {
    const char* name;       // "--content"
    const char* valueName;  // "DIR"; null for a switch
    const char* help;
    // Records the value (empty for a switch); false with a reason for a bad value.
    std::function<bool(RunnerConfig&, const std::string& value, std::string& error)> apply;
};

const std::vector<RunnerOption>& runnerOptions();

// Parses argv into config; false with a message for an unknown option or a bad value.
bool parseOptions(int argc, char** argv, RunnerConfig& config, std::string& error);
// The --help text.
std::string usage();

}  // namespace runner
