/*
 * Keeps the command-line options in one table that both the parser and the help text read, so a
 * new entry there is parsed and listed without further code. parseOptions() finds the entry for
 * each argument, fetches its value and calls its apply function, which checks the value and stores
 * it in the RunnerConfig. Options that need the host or the running game store a function in the
 * config instead, to be called later. The first error stops the parsing and is returned as text.
 */
#include "host/runner/RunnerOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/io/FileUtils.h"
#include "engine/render/TextLayout.h"
#include "engine/scene/Director.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"
#include "host/common/Host.h"
#include "host/runner/Script.h"

namespace runner {

namespace {

// Refuses an empty value, as in "--script=", and leaves the field as it was. The empty config
// fields can thus go on meaning "not given", as writableDir does for the two runs.
bool setText(std::string& field, const std::string& value, std::string& error, const char* what) {
    if (value.empty()) {
        error = std::string(what) + " must not be empty";
        return false;
    }
    field = value;
    return true;
}

}  // namespace

const std::vector<RunnerOption>& runnerOptions() {
    using C = RunnerConfig;
    // Built on the first call and kept until the process ends, so references and pointers into it
    // stay valid. Each apply function returns false with the error text set, or true; for the
    // plain switches the assignment itself yields the true.
    static const std::vector<RunnerOption> options = {
        {"--headless", nullptr, "run without a window (also chosen when no display exists)",
         [](C& c, const std::string&, std::string&) { return c.headless = true; }},
        {"--content", "DIR|ZIP", "the content pack, a folder or a zip archive (default: the build's folder)",
         [](C& c, const std::string& v, std::string& e) {
             if (!setText(c.contentDir, v, e, "--content")) return false;
             // The check writes its reason into e, and the option's name is put in front of it
             // afterwards. The field is already set by then, which does no harm because a failed
             // parse ends the run.
             if (eng::FileUtils::checkContentSource(v, e)) return true;
             e = "--content: " + e;
             return false;
         }},
        {"--fonts-xml", "FILE",
         "take the labels' fonts from an Android fonts.xml instead of fontconfig (relative font names "
         "in the fonts folder beside the file's folder)",
         [](C&, const std::string& v, std::string& e) {
             // Takes effect during parsing and leaves nothing in the config, unlike the other
             // options with a value.
             if (eng::useFontsXml(v, "", e)) return true;
             e = "--fonts-xml: " + e;
             return false;
         }},
        {"--writable", "DIR",
         "the game's writable directory (default: a fresh temporary directory when headless, "
         "the user's data directory in a window)",
         [](C& c, const std::string& v, std::string& e) {
             return setText(c.writableDir, v, e, "--writable");
         }},
        {"--language", "CODE",
         "the host's language text, e.g. ko_KR or zh_TW (default: en_US headless, the locale)",
         [](C& c, const std::string& v, std::string& e) { return setText(c.language, v, e, "--language"); }},
        {"--script", "FILE", "run the commands of FILE, then end (see below)",
         [](C& c, const std::string& v, std::string& e) { return setText(c.scriptFile, v, e, "--script"); }},
        {"--screenshots", "DIR", "where the script's screenshots go (default: the current directory)",
         [](C& c, const std::string& v, std::string& e) {
             return setText(c.screenshotDir, v, e, "--screenshots");
         }},
        {"--host-log", "FILE", "write one line per call the game makes to the host",
         [](C& c, const std::string& v, std::string& e) {
             return setText(c.hostLogFile, v, e, "--host-log");
         }},
        {"--frames", "N", "run N frames of 1/60 s (after the script, if any), then end",
         [](C& c, const std::string& v, std::string& e) {
             char* end = nullptr;
             // strtol() sets errno on overflow but does not clear it on success, so an older error
             // would make a good number look wrong.
             errno = 0;
             const long n = std::strtol(v.c_str(), &end, 10);
             // Each test catches its own case: "" would otherwise read as 0, "12x" leaves end at
             // the x, a number too large for long sets errno, and "-1" is negative.
             if (v.empty() || *end != '\0' || errno != 0 || n < 0) {
                 e = "--frames needs a whole number of frames, not '" + v + "'";
                 return false;
             }
             c.frames = n;
             return true;
         }},
        {"--window", "WxH", "the desktop window's size in pixels, e.g. 1080x1920 (default: 405x720)",
         [](C& c, const std::string& v, std::string& e) {
             int w = 0, h = 0;
             char rest = 0;
             // The %c is there to catch trailing text: "1080x1920" fills two fields and passes,
             // "1080x1920p" fills three and "1080" only one, so both are refused. Each side must
             // be from 1 to 8192.
             if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 1 || h < 1 || w > 8192 ||
                 h > 8192) {
                 e = "--window needs a size such as 1080x1920, not '" + v + "'";
                 return false;
             }
             c.windowWidth = w;
             c.windowHeight = h;
             return true;
         }},
        {"--photo", "FILE",
         "the photo (PNG, JPEG or WebP) the gallery gives the game's next import, fitted to 600 x 600 "
         "as a phone's gallery does",
         [](C& c, const std::string& v, std::string& e) {
             std::string why;
             // Opened only as a test, so that a wrong path fails at the command line and not in
             // the middle of a run. The host is later given the path, not the open file.
             if (v.empty() || !eng::FileUtils::openRegularFile(v, &why)) {
                 e = "--photo: cannot read '" + v + "'" + (why.empty() ? "" : " (" + why + ")");
                 return false;
             }
             // No host exists yet during parsing, so the call is stored. The lambda holds its own
             // copy of the path because the parser's string is gone by then.
             c.onHost.push_back([v](host::Host& h) { h.answerNextGallery(v); });
             return true;
         }},
        {"--cdn", "URL",
         "the content-delivery host of the policy document and the more-games catalogue, e.g. "
         "https://cdn.example.com (default: none, no request is made)",
         [](C& c, const std::string& v, std::string& e) { return setText(c.cdnUrl, v, e, "--cdn"); }},
        {"--policy-site", "URL", "the base address of the terms and privacy pages (default: none)",
         [](C& c, const std::string& v, std::string& e) {
             return setText(c.policySiteUrl, v, e, "--policy-site");
         }},
        {"--device-language", "CODE",
         "the device language the agreement asks for, e.g. ko (default: the locale's in a window, none "
         "headless)",
         [](C& c, const std::string& v, std::string& e) {
             return setText(c.deviceLanguage, v, e, "--device-language");
         }},
        {"--country", "CODE",
         "the device country the more-games catalogue filters by, e.g. KR (default: none)",
         [](C& c, const std::string& v, std::string& e) { return setText(c.country, v, e, "--country"); }},
        {"--more-layout", "0|1", "the more-games screen's layout: 0 rows (default), 1 columns",
         [](C& c, const std::string& v, std::string& e) {
             if (v != "0" && v != "1") {
                 e = "--more-layout takes 0 or 1, not '" + v + "'";
                 return false;
             }
             c.moreLayout = v == "1" ? 1 : 0;
             return true;
         }},
        {"--installed", "PACKAGE", "a game of the maker installed on the device (repeatable)",
         [](C& c, const std::string& v, std::string& e) {
             // Goes through a local string to get the same check for empty text as the other
             // options. The list grows with each use, where a repeated --country replaces the
             // earlier value; a package named twice is kept twice.
             std::string package;
             if (!setText(package, v, e, "--installed")) return false;
             c.installedPackages.push_back(package);
             return true;
         }},
        {"--board", "BASEPATH",
         "open the colouring board at once on this picture: its path without extension, an asset "
         "name such as img/1/1_400_001 or an absolute path (see --type)",
         [](C& c, const std::string& v, std::string& e) {
             if (v.empty() || v.size() > 251) {
                 e = "--board needs a picture path of 1 to 251 characters";
                 return false;
             }
             // The scene can only be replaced once the game is up, so this waits in afterLaunch.
             // The path is written to ex_szGamefile before createScene() is called, so the new
             // board finds it there.
             c.afterLaunch.push_back([v] {
                 snprintf(ex_szGamefile, sizeof ex_szGamefile, "%s", v.c_str());
                 eng::Director::getInstance()->replaceScene(GameLayer::createScene());
             });
             return true;
         }},
        {"--type", "C",
         "the kind of the --board picture: its category 0 to 5 (image BASEPATH.webp, the default 0), "
         "or 6 for an imported picture (image BASEPATH.png)",
         [](C& c, const std::string& v, std::string& e) {
             // Exactly one character: "10" fails on its length and "7" on its range.
             if (v.size() != 1 || v[0] < '0' || v[0] > '6') {
                 e = "--type needs a picture kind from 0 to 6, not '" + v + "'";
                 return false;
             }
             // The digits follow each other in the character set, so '6' - '0' gives 6.
             const signed char type = static_cast<signed char>(v[0] - '0');
             // Kept in beforeLaunch while the board's scene change is in afterLaunch, so --board
             // and --type may come in either order.
             c.beforeLaunch.push_back([type] { ex_cGameType = type; });
             return true;
         }},
        {"--help", nullptr, "show this help",
         [](C& c, const std::string&, std::string&) { return c.help = true; }},
    };
    return options;
}

// Applies the options from left to right as they are read, so for a single-valued field the last
// one wins: "--frames 10 --frames 20" runs 20. On false the config may be partly filled and is not
// to be used.
bool parseOptions(int argc, char** argv, RunnerConfig& config, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        const RunnerOption* option = nullptr;
        for (const RunnerOption& o : runnerOptions()) {
            // Names must match in full; a shortened "--head" is unknown.
            if (arg == o.name) option = &o;
        }
        if (!option) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        // An inline value counts even when it is empty, so "--script=" does not take the next
        // argument but reaches the option's own check.
        if (option->valueName && !inlineValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value (" + option->valueName + ")";
                return false;
            }
            // The next argument is taken as it stands, even if it begins with "--". The increment
            // keeps the loop from reading it again as an option.
            value = argv[++i];
        } else if (!option->valueName && inlineValue) {
            error = arg + " takes no value";
            return false;
        }
        if (!option->apply(config, value, error)) return false;
    }
    return true;
}

std::string usage() {
    std::string text =
        "Usage: quillora [OPTION]...\n"
        "Plays Quillora in a desktop window, or runs it headless for tests and scripts.\n\n";
    for (const RunnerOption& o : runnerOptions()) {
        std::string left = std::string("  ") + o.name + (o.valueName ? std::string(" ") + o.valueName : "");
        // The help texts start in column 24. "  --headless" has 12 characters and is padded; "
        // --device-language CODE" has exactly 24, which leaves no gap, so its help goes on the
        // next line behind 24 spaces.
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "\n" + std::string(24, ' ');
        text += left + o.help + "\n";
    }
    text += "\n" + scriptUsage() + "\n";
    text +=
        "Host log: one line per call the game makes to the host, in call order: the method, then its\n"
        "arguments (texts as JSON strings), e.g.  doGoldItemChanges 1234 56 0  or  doToastMessage \"No "
        "Reward\".\n"
        "Headless, the host answers ump_getConsentProcessEnd true and ump_getConsentOn false unless told.\n";
    return text;
}

}  // namespace runner
