/*
 * Turns script text into a list of commands and then carries them out against a target and a host.
 * The static table ties the two halves together: parseScript tokenizes a line, finds the row for
 * its first word, checks the argument count against the row's form and lets the row's reader fill
 * a ScriptCommand. runScript later hands that command to the same row's run function. What a
 * reader stores, and at which index of numbers, must therefore match what run takes out. Errors
 * travel up as text and get their line number in parseScript or runScript.
 */
#include "host/runner/Script.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "game/app/GameData.h"
#include "game/import/ImportWorker.h"
#include "host/common/Host.h"
#include "host/runner/ScriptTokens.h"

namespace runner {

namespace {

// A photo the host handed over is imported on the game's worker threads:
// steps frames (waiting in real time while a worker runs) until the import
// has ended, so what a script does next does not depend on the machine's speed.
void settleImport(ScriptTarget& target) {
    constexpr int kFrameLimit = 1000;  // beyond the import's own limit of 900 frames
    // One real-time budget for the whole call, not for each frame. Once it is spent the inner wait
    // no longer holds, and the remaining frames are stepped without pausing.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frames = 0; frames < kFrameLimit && !target.ended(); ++frames) {
        const signed char state = ex_cImgproc.load(std::memory_order_acquire);
        if (state < 0) return;  // idle, or the gallery is still open
        // The wait holds just while the state is 1 and a worker is running. In other states, time
        // alone is not waited for and the next frame is stepped at once.
        while (ex_cImgproc.load(std::memory_order_acquire) == 1 && ex_importWorkersRunning() > 0 &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        target.step(1);
    }
}

// Replaces what out held. An empty file succeeds and leaves out empty.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    // A directory or a device is no file to send (reading a directory throws).
    std::error_code ec;
    // With the error_code overload, a missing or unreadable path gives false here instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The name becomes a file name in the screenshot folder, so it may hold no path separator, and the
// leading-dot rule refuses "." and "..". For example "menu-1.2" passes and ends up as
// menu-1.2.png.
bool validScreenshotName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// One command's tokens (tokens[0] is its name) and what they are read into.
struct CommandArgs {
    // The members are references to parseCommand's arguments, so the object must not outlive that
    // call.
    const std::vector<Token>& tokens;
    const std::string& baseDir;
    const host::Host& host;
    ScriptCommand& cmd;
    std::string& error;

    const std::string& word() const { return tokens[0].text; }

    // Reads tokens[at] without a bounds check: argumentsFit has to have accepted the count first.
    // The value is appended, so the order in which a reader makes these calls fixes the indexes
    // that the run function uses.
    bool number(size_t at, const char* what) {
        double v = 0;
        if (!toCoordinate(tokens[at], v)) {
            error = "bad " + std::string(what) + " '" + tokens[at].text + "' for '" + word() + "'";
            return false;
        }
        cmd.numbers.push_back(v);
        return true;
    }

    // As number(), for an integer between lo and hi, both included. Keeping it as a double loses
    // nothing with the ranges in the table, since the largest, 100000000, is far below 2^53.
    bool whole(size_t at, long long lo, long long hi, const char* what) {
        long long v = 0;
        if (!toInteger(tokens[at], lo, hi, v)) {
            error = "bad " + std::string(what) + " '" + tokens[at].text + "' for '" + word() +
                    "' (a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ")";
            return false;
        }
        cmd.numbers.push_back(double(v));
        return true;
    }
};

// Leaves numbers as id, x, y, which is why the touch commands take their point from index 1. The
// && chain stops at the first bad argument, and that one is reported.
bool readTouch(CommandArgs& a) {
    return a.whole(1, 0, 63, "touch id") && a.number(2, "x") && a.number(3, "y");
}

bool readScreenshot(CommandArgs& a) {
    a.cmd.name = a.tokens[1].text;
    if (a.tokens[1].quoted || !validScreenshotName(a.cmd.name)) {
        a.error = "bad screenshot name '" + a.cmd.name + "' (letters, digits, '_', '-' and '.')";
        return false;
    }
    return true;
}

// The method's signature, not the look of the value, decides how the value is read. The method
// must therefore be found before the value is examined.
bool readAnswer(CommandArgs& a) {
    ScriptCommand& cmd = a.cmd;
    cmd.name = a.tokens[1].text;
    host::MethodSpec spec;
    if (!a.host.findMethod(cmd.name, spec)) {
        a.error = "the host has no method '" + cmd.name + "'";
        return false;
    }
    const Token& v = a.tokens[2];
    cmd.answerKind = host::returnKindOf(spec.signature);
    switch (cmd.answerKind) {
        case host::ReturnKind::Bool:
            // A quoted "true" is a text and is refused, as is any other spelling such as 1 or
            // TRUE.
            if (v.quoted || (v.text != "true" && v.text != "false")) {
                a.error = "'" + cmd.name + "' answers true or false, not '" + v.text + "'";
                return false;
            }
            cmd.answer.boolValue = v.text == "true";
            cmd.answer.intValue = cmd.answer.boolValue ? 1 : 0;
            return true;
        case host::ReturnKind::Int: {
            long long n = 0;
            if (!toInteger(v, INT32_MIN, INT32_MAX, n)) {
                a.error = "'" + cmd.name + "' answers a whole number, not '" + v.text + "'";
                return false;
            }
            // Both number fields are filled, as for Bool above: an answer of 5 gives intValue 5
            // and boolValue true, an answer of 0 gives 0 and false.
            cmd.answer.intValue = int32_t(n);
            cmd.answer.boolValue = n != 0;
            return true;
        }
        case host::ReturnKind::String:
            // A bare word is refused even when it would do as text, so numbers and names meant as
            // text need their quotes.
            if (!v.quoted) {
                a.error = "'" + cmd.name + "' answers a text, written as a JSON string";
                return false;
            }
            cmd.answer.stringValue = v.text;
            return true;
        case host::ReturnKind::Void:
            a.error = "'" + cmd.name + "' answers nothing";
            return false;
    }
    return false;
}

// Argument `index` (from 0) of the callback `name`, of the kind the callback takes.
bool readInboundValue(const CommandArgs& a, size_t index, host::InboundArg kind, host::InboundValue& value) {
    // Token 0 is the word "host" and token 1 the callback's name, so the arguments start at token
    // 2.
    const Token& t = a.tokens[2 + index];
    const std::string& name = a.cmd.name;
    const std::string which = "argument " + std::to_string(index + 1) + " of '" + name + "' must be ";
    long long n = 0;
    switch (kind) {
        // A length that is written out is read like any other int and is not compared with the
        // array it belongs to. Its kind matters in readHost, where it may be left out.
        case host::InboundArg::Int:
        case host::InboundArg::Length:
            if (!toInteger(t, INT32_MIN, INT32_MAX, n)) {
                a.error = which + "a whole number, not '" + t.text + "'";
                return false;
            }
            value.number = int32_t(n);
            return true;
        case host::InboundArg::Byte:
            // Takes both the signed and the unsigned way of writing a byte. The cast then folds
            // the upper half: 200 is stored as -56 and 255 as -1, while -128 to 127 stay as they
            // are.
            if (!toInteger(t, -128, 255, n)) {
                a.error = which + "a byte (-128 to 255), not '" + t.text + "'";
                return false;
            }
            value.number = int32_t(static_cast<signed char>(n));
            return true;
        case host::InboundArg::Bytes:
            if (t.quoted) {
                value.bytes.assign(t.text.begin(), t.text.end());
                return true;
            }
            // A lone "@" names no file and falls through to the error below. A quoted string that
            // starts with '@' was taken above as plain text.
            if (t.text.size() > 1 && t.text[0] == '@') {
                std::filesystem::path path(t.text.substr(1));
                if (path.is_relative()) path = std::filesystem::path(a.baseDir) / path;
                // The file is read while the script is parsed, before its first command runs. A
                // file that an earlier line of the same script would write is not there yet.
                if (!readFileBytes(path.string(), value.bytes)) {
                    a.error = "cannot read '" + path.string() + "'";
                    return false;
                }
                return true;
            }
            a.error = which + "a JSON string or @PATH, not '" + t.text + "'";
            return false;
    }
    return false;
}

bool readHost(CommandArgs& a) {
    ScriptCommand& cmd = a.cmd;
    cmd.name = a.tokens[1].text;
    const host::InboundCallback* cb = host::findInbound(cmd.name);
    if (!cb) {
        a.error = "the game has no callback '" + cmd.name + "'";
        return false;
    }
    // Cannot wrap below zero: the form "NAME ARG..." made argumentsFit ask for at least the name,
    // so there are two tokens or more.
    const size_t given = a.tokens.size() - 2;
    const size_t wanted = cb->args.size();
    const bool lengthOptional = wanted > 0 && cb->args.back() == host::InboundArg::Length;
    // With three arguments of which the last is a length, two or three may be given. With none
    // wanted, lengthOptional is false, so nothing is subtracted from zero.
    if (given > wanted || given < wanted - (lengthOptional ? 1 : 0)) {
        a.error = "'" + cmd.name + "' takes " + std::to_string(wanted) + " argument" +
                  (wanted == 1 ? "" : "s") +
                  (lengthOptional ? " (the last, a length, may be left out)" : "") + ", not " +
                  std::to_string(given);
        return false;
    }
    // Reads just the arguments that were given. A length left out adds no entry, so values is then
    // one shorter than the callback's argument list.
    for (size_t i = 0; i < given; ++i) {
        host::InboundValue value;
        if (!readInboundValue(a, i, cb->args[i], value)) return false;
        cmd.values.push_back(std::move(value));
    }
    return true;
}

// What the commands run against.
struct RunContext {
    // One context serves a whole run. failed is not reset between commands, because runScript
    // stops at the first failure.
    ScriptTarget& target;
    host::Host& host;
    const std::string& screenshotDir;
    bool failed = false;
    std::string error;  // why the command failed

    // Records the reason but does not leave the calling function, so a command with work left must
    // return after it.
    void fail(std::string why) {
        failed = true;
        error = std::move(why);
    }
};

// Takes x from index i and y from the one after it.
eng::Vec2 pointAt(const ScriptCommand& cmd, size_t i) {
    return eng::Vec2(float(cmd.numbers[i]), float(cmd.numbers[i + 1]));
}

void runScreenshot(const ScriptCommand& cmd, RunContext& r) {
    const eng::Image frame = r.target.screenshot();
    // Checked before the folder is made, so a backend that draws nothing leaves no empty directory
    // behind.
    if (frame.empty()) return r.fail("no frame to capture (nothing is drawn without GL)");
    const std::filesystem::path dir(r.screenshotDir.empty() ? "." : r.screenshotDir);
    std::error_code ec;
    // The error code is not looked at here: if the folder cannot be made, the save below fails and
    // reports the path.
    std::filesystem::create_directories(dir, ec);
    const std::string path = (dir / (cmd.name + ".png")).string();
    if (!frame.saveToPNG(path, false)) r.fail("cannot write '" + path + "'");
}

}  // namespace

struct ScriptCommandType {
    const char* word;
    // The arguments as help and errors name them ("" for none). Their count is
    // the number of words; a last word ending in "..." stands for one or more.
    const char* form;
    // The --help text; '\n' goes on in the help column of the next line. Null
    // for a command told on the line of the one before it (down, move, up).
    const char* help;
    // A plain function pointer, so the table's lambdas can capture nothing. Whatever run needs
    // from the arguments has to be stored in the ScriptCommand.
    bool (*read)(CommandArgs&);  // reads the arguments into the command; null when there are none
    void (*run)(const ScriptCommand&, RunContext&);  // a failure is told to the context (fail)
};

namespace {

using Cmd = const ScriptCommand&;
using Run = RunContext&;

// The commands, in the order --help lists them.
const std::vector<ScriptCommandType>& commandTypes() {
    // Built on the first call and then left unchanged for the life of the program. Parsed commands
    // keep pointers to these rows, so the vector must not be altered or rebuilt.
    static const std::vector<ScriptCommandType> types = {
        {"frames", "N", "step N frames of 1/60 s",
         [](CommandArgs& a) { return a.whole(1, 0, 100000000, "frame count"); },
         [](Cmd c, Run r) { r.target.step(int(c.numbers[0])); }},
        {"tap", "X Y", "touch 0 down, one frame, up",
         [](CommandArgs& a) { return a.number(1, "x") && a.number(2, "y"); },
         [](Cmd c, Run r) { r.target.tap(pointAt(c, 0)); }},
        {"down", "ID X Y", "one touch event, before the next frame", readTouch,
         [](Cmd c, Run r) { r.target.touchDown(int(c.numbers[0]), pointAt(c, 1)); }},
        {"move", "ID X Y", nullptr, readTouch,
         [](Cmd c, Run r) { r.target.touchMove(int(c.numbers[0]), pointAt(c, 1)); }},
        {"up", "ID X Y", nullptr, readTouch,
         [](Cmd c, Run r) { r.target.touchUp(int(c.numbers[0]), pointAt(c, 1)); }},
        {"drag", "ID X0 Y0 X1 Y1 STEPS", "down, one move per frame, up",
         [](CommandArgs& a) {
             // Fills numbers as id, x0, y0, x1, y1, steps, each one place below its token's index.
             // The points below therefore start at 1 and 3, and the step count is at 5. At least
             // one step is required.
             return a.whole(1, 0, 63, "touch id") && a.number(2, "x0") && a.number(3, "y0") &&
                    a.number(4, "x1") && a.number(5, "y1") && a.whole(6, 1, 100000, "step count");
         },
         [](Cmd c, Run r) {
             r.target.drag(int(c.numbers[0]), pointAt(c, 1), pointAt(c, 3), int(c.numbers[5]));
         }},
        {"back", "", "the back key", nullptr, [](Cmd, Run r) { r.target.backKey(); }},
        {"host", "NAME ARG...",
         "call the game's callback NAME (setCharge, setChargePrices,\n"
         "picPngData, ...) from the host thread; texts and byte arrays\n"
         "as JSON strings (\"g\\u0001\") or @PATH for a file's bytes\n"
         "(relative to the script); a length left out is the array's",
         readHost,
         [](Cmd c, Run r) {
             // Parsing kept the name alone, so the callback is looked up again. readHost has
             // already refused names that findInbound does not know, hence no null check.
             const host::InboundCallback* cb = host::findInbound(c.name);
             const std::vector<host::InboundValue> values = c.values;
             // The lambda refers to the local values, so it has to finish before this function
             // returns. Posting it without waiting would leave that reference dangling.
             r.host.thread().runAndWait([cb, &values] { cb->call(values); });
         }},
        {"answer", "METHOD VALUE",
         "what the host answers METHOD from now on (true, false, a\n"
         "number or a JSON string)",
         readAnswer,
         [](Cmd c, Run r) {
             // The stored kind picks the setAnswer overload. The last branch stands for Bool, as
             // readAnswer refuses methods that return nothing.
             if (c.answerKind == host::ReturnKind::String)
                 r.host.setAnswer(c.name, c.answer.stringValue);
             else if (c.answerKind == host::ReturnKind::Int)
                 r.host.setAnswer(c.name, c.answer.intValue);
             else
                 r.host.setAnswer(c.name, c.answer.boolValue);
         }},
        {"screenshot", "NAME", "write NAME.png, the 720 x 1280 frame, to the screenshot folder",
         readScreenshot, runScreenshot},
        {"settle", "",
         "wait until the host has answered what it was asked (a gallery's\n"
         "photo, a purchase), then one frame; a photo's import then runs\n"
         "to its end",
         nullptr,
         [](Cmd, Run r) {
             // Whatever the host was asked is answered (its thread is idle), and lands in one frame.
             r.host.thread().waitIdle();
             // The frame comes between the two waits on purpose of order: settleImport returns at
             // once while the state is negative, so the host's answer must have had its frame
             // first.
             r.target.step(1);
             settleImport(r.target);
         }},
        {"lose-context", "",
         "(headless) destroy the GL context and make a new one, as a\n"
         "phone may in the background; the game draws the same after it",
         nullptr,
         [](Cmd, Run r) {
             std::string why;
             if (!r.target.loseContext(why)) r.fail(why);
         }},
        {"trim-memory", "", "the system asks for memory: drop what is not on screen", nullptr,
         [](Cmd, Run r) { r.target.trimMemory(); }},
    };
    return types;
}

// Whether `given` arguments fit a form: as many as its words, or at least
// that many less one when its last word ends in "...".
bool argumentsFit(const std::string& form, size_t given) {
    // Counts the blank-separated words of the form: "ID X Y" asks for exactly three arguments, ""
    // for none, and "NAME ARG..." for one or more, since its last word may stand for nothing.
    std::istringstream in(form);
    const std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
    const bool more = !words.empty() && words.back().size() > 3 &&
                      words.back().compare(words.back().size() - 3, 3, "...") == 0;
    return more ? given + 1 >= words.size() : given == words.size();
}

// Parses one command (tokens[0] is its name) into cmd; false with a reason.
bool parseCommand(const std::vector<Token>& tokens, const std::string& baseDir, const host::Host& host,
                  ScriptCommand& cmd, std::string& error) {
    const std::string& word = tokens[0].text;
    for (const ScriptCommandType& type : commandTypes()) {
        if (word != type.word) continue;
        cmd.type = &type;
        // Must come before the reader, which indexes the tokens without checking their number.
        if (!argumentsFit(type.form, tokens.size() - 1)) {
            error = "'" + word + "' takes " + (*type.form ? type.form : "no arguments");
            return false;
        }
        CommandArgs args{tokens, baseDir, host, cmd, error};
        // A row without a reader succeeds as it stands, with the command's argument fields left at
        // their defaults.
        return !type.read || type.read(args);
    }
    error = "unknown command '" + word + "'";
    return false;
}

}  // namespace

// Appends to out without clearing it. On false, the commands from the lines before the bad one are
// still in out, so a caller must go by the result and not by what the vector holds.
bool parseScript(const std::string& text, const std::string& baseDir, const host::Host& host,
                 std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        std::vector<Token> tokens;
        std::string reason;
        if (!tokenize(line, tokens, reason)) {
            error = std::to_string(number) + ": " + reason;
            return false;
        }
        if (tokens.empty()) continue;
        ScriptCommand cmd;
        cmd.line = number;
        if (tokens[0].quoted || !parseCommand(tokens, baseDir, host, cmd, reason)) {
            error = std::to_string(number) + ": " +
                    (reason.empty() ? "a line must start with a command" : reason);
            return false;
        }
        out.push_back(std::move(cmd));
    }
    return true;
}

bool runScript(const std::vector<ScriptCommand>& commands, ScriptTarget& target, host::Host& host,
               const std::string& screenshotDir, std::string& error) {
    RunContext context{target, host, screenshotDir, false, {}};
    for (const ScriptCommand& cmd : commands) {
        // Asked before each command. When the app has ended, the remaining commands are skipped
        // and the run still counts as a success.
        if (target.ended()) return true;
        // type is dereferenced unchecked: commands have to come from parseScript, which sets it
        // for each one it adds.
        cmd.type->run(cmd, context);
        if (context.failed) {
            error = std::to_string(cmd.line) + ": " + context.error;
            return false;
        }
    }
    return true;
}

std::string scriptUsage() {
    constexpr size_t kHelpColumn = 33;  // where the help starts, at least three spaces after the command
    std::string text =
        "Script commands, one a line ('#' starts a comment; points are design points of the\n"
        "720 x 1280 screen, y upwards):\n";
    const std::vector<ScriptCommandType>& types = commandTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        // Rows with null help are folded into the row before them, so the table's first row must
        // have a help text.
        const ScriptCommandType& first = types[i];
        auto named = [](const ScriptCommandType& t) {
            return std::string(t.word) + (*t.form ? " " : "") + t.form;
        };
        std::string line = "  " + named(first);
        while (i + 1 < types.size() && !types[i + 1].help) line += " | " + named(types[++i]);
        // Pads short commands to the help column and gives long ones three spaces, never cutting a
        // line. "  tap X Y" has 9 characters and is padded to 33; the joined down, move and up
        // line has 39, so its help starts after 42.
        line.resize(std::max(kHelpColumn, line.size() + 3), ' ');
        for (const char* help = first.help; *help; ++help)
            line += *help == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, *help);
        text += line + "\n";
    }
    return text +
           "An unknown command or a bad argument stops the run with its line number (exit status 1).\n";
}

}  // namespace runner
