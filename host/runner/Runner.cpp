/*
 * Turns a command line into one run of the game and its exit status. run() parses the options,
 * checks the content pack and reads the script before anything is opened, so mistakes in them end
 * with status 2 and no window. It then tries the window, and falls back to the headless run if a
 * script or a number of frames can end it.
 */
#include "host/runner/Runner.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/io/FileUtils.h"
#include "host/runner/DesktopRun.h"
#include "host/runner/ExitGuard.h"
#include "host/runner/HeadlessRun.h"
#include "host/runner/RunnerOptions.h"
#include "host/runner/Session.h"

namespace runner {

namespace {

// Binary mode keeps the bytes as they are. An empty file is a success with an empty text; false
// means the file could not be opened.
bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int run(int argc, char** argv) {
    installExitGuard();
    RunnerConfig config;
    // Set before parsing, so that --content replaces it.
    config.contentDir = QUILLORA_DEFAULT_CONTENT_DIR;
    std::string error;
    if (!parseOptions(argc, argv, config, error)) {
        say(error);
        std::fprintf(stderr, "Try 'quillora --help'.\n");
        return 2;
    }
    // Comes after parsing, so a wrong option beside --help is still an error, but before the
    // content check, so the help needs no content pack.
    if (config.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    // A folder or archive without a content pack would run as a blank screen; refused as the app refuses it.
    std::string contentError;
    if (!eng::FileUtils::checkContentSource(config.contentDir, contentError)) {
        say("no content pack: " + contentError);
        return 2;
    }
    std::string scriptText;
    if (!config.scriptFile.empty() && !readText(config.scriptFile, scriptText)) {
        say("cannot read the script '" + config.scriptFile + "'");
        return 2;
    }

    // Without a window only a script or a number of frames ends a run: free
    // play headless would wait for nothing, for ever.
    const bool somethingToRun = !config.scriptFile.empty() || config.frames >= 0;
    if (!config.headless) {
        std::string whyNot;
        int status = 0;
        // True means the game has run, whatever its status, so a failed script in a window is not
        // run again headless.
        if (runDesktop(config, scriptText, whyNot, status)) return status;
        if (!somethingToRun) {
            say("cannot open a window (" + whyNot + "), so there is nothing to play in");
            std::fprintf(stderr,
                         "  Play on a display, or under a virtual one: QUILLORA_XVFB=1 ./scripts/run.sh\n"
                         "  A headless run needs --script FILE or --frames N (see 'quillora --help').\n");
            return 3;
        }
        say("cannot open a window (" + whyNot + "); running headless");
    } else if (!somethingToRun) {
        say("--headless needs --script FILE or --frames N: without a window nothing else ends the run");
        std::fprintf(stderr, "Try 'quillora --help'.\n");
        return 2;
    }
    return runHeadless(config, scriptText);
}

}  // namespace runner
