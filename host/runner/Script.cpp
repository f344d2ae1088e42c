/*
 * Turns the text of a runner script into a list of commands, then plays that list against a
 * running app. Parsing goes line by line: the text is cut into tokens, the first token picks a row
 * of the command table, and that row's reader checks the rest and stores them in a ScriptCommand.
 * The host is consulted already at this stage, so method names, callback names and value types are
 * settled before the first frame. Running is then a plain switch that trusts the order in which
 * the readers stored the numbers, so a reader and its case in runScript have to change together.
 */
#include "host/runner/Script.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

#include "engine/io/JsonDocument.h"
#include "game/app/GameData.h"
#include "game/import/ImportWorker.h"
#include "host/common/Host.h"

namespace runner {

namespace {

// A photo the host handed over is imported on the game's worker threads:
// steps frames (waiting in real time while a worker runs) until the import
// has ended, so what a script does next does not depend on the machine's speed.
void settleImport(ScriptTarget& target) {
    // The bound counts frames stepped here, so an import that never reports an end still lets the
    // script go on.
    constexpr int kFrameLimit = 1000;  // beyond the import's own limit of 900 frames
    // One deadline covers the whole call, not each wait. Once it has passed, the inner loop no
    // longer sleeps and the remaining frames are stepped without pause.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frames = 0; frames < kFrameLimit && !target.ended(); ++frames) {
        const signed char state = ex_cImgproc.load(std::memory_order_acquire);
        if (state < 0) return;  // idle, or the gallery is still open
        // No frame is stepped while the state is 1 and a worker is still busy, so a slow machine
        // uses up real time here instead of the frame limit. The state is loaded again on each
        // turn because it can change during the sleep.
        while (ex_cImgproc.load(std::memory_order_acquire) == 1 && ex_importWorkersRunning() > 0 &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        target.step(1);
    }
}

// The quoted flag outlives decoding because the readers depend on it: 5 is a number while "5" is a
// text, and a quoted word is never taken as a command.
struct Token {
    std::string text;
    bool quoted = false;  // a JSON string, decoded into text (UTF-8)
};

// Reads exactly four hex digits, most significant first, by shifting four bits per digit: 00e9
// gives 0, 0, 0xe, then 0xe9. False when the line ends too early or a character is no hex digit;
// out is then not to be used.
bool readHex4(const std::string& s, size_t at, uint32_t& out) {
    if (at + 4 > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        out <<= 4;
        if (c >= '0' && c <= '9')
            out |= uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            out |= uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            out |= uint32_t(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

// Moves i from a string's opening quote past its closing one. The JSON parser
// lets raw control characters and unpaired surrogates through, so they are
// refused here, with every other fault, at the first one on the line.
bool scanString(const std::string& line, size_t& i, std::string& error) {
    // Step over the opening quote, which would otherwise be taken for the closing one.
    ++i;
    while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') return true;
        // The cast matters where char is signed: bytes of a UTF-8 sequence, 0x80 and up, would be
        // negative there and count as control characters.
        if (static_cast<unsigned char>(d) < 0x20) {
            error = "control character inside a string";
            return false;
        }
        if (d != '\\') continue;
        // A backslash as the last character of the line has nothing to escape, so it ends as an
        // unterminated string.
        if (i >= line.size()) break;
        const char e = line[i++];
        if (e != 'u') {
            if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                error = std::string("bad escape \\") + e + " in a string";
                return false;
            }
            continue;
        }
        uint32_t cp = 0;
        if (!readHex4(line, i, cp)) {
            error = "bad \\u escape in a string";
            return false;
        }
        i += 4;
        // Code units outside D800 to DFFF stand for themselves. The rest count as unpaired until a
        // partner is found, so a low surrogate that comes first falls through to the error.
        bool paired = cp < 0xD800 || cp > 0xDFFF;
        if (cp <= 0xDBFF && !paired) {  // a high surrogate: its low one must follow
            uint32_t low = 0;
            paired = i + 6 <= line.size() && line[i] == '\\' && line[i + 1] == 'u' &&
                     readHex4(line, i + 2, low) && low >= 0xDC00 && low <= 0xDFFF;
            i += 6;
        }
        if (!paired) {
            error = "unpaired surrogate in a string";
            return false;
        }
    }
    error = "unterminated string";
    return false;
}

// A string scanString accepted, decoded by the JSON parser into UTF-8.
bool decodeString(const std::string& literal, std::string& out, std::string& error) {
    Json::Value value;
    std::string why;
    // The literal still has its quotes, which makes it a complete JSON document by itself.
    if (!eng::parseJsonDocument(literal.data(), literal.data() + literal.size(), &value, &why) ||
        !value.isString()) {
        error = "bad string: " + why;
        return false;
    }
    out = value.asString();
    return true;
}

// Splits a line into tokens: bare words and JSON strings; '#' outside a string ends the line.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Carriage return counts as a blank, so scripts with Windows line ends parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Reached only where a new token would start. Inside a bare word '#' is an ordinary
            // character, so a#b stays one word.
            break;
        } else if (c == '"') {
            const size_t start = i;
            if (!scanString(line, i, error)) return false;
            Token t;
            t.quoted = true;
            // On success scanString left i just past the closing quote, so this slice is the
            // literal with both quotes. Text that follows it without a blank becomes a token of
            // its own.
            if (!decodeString(line.substr(start, i - start), t.text, error)) return false;
            tokens.push_back(std::move(t));
        } else {
            Token t;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
            tokens.push_back(std::move(t));
        }
    }
    return true;
}

// Accepts a bare decimal number from lo to hi, both included. The whole token must be used up, so
// 12x fails at the x.
bool toInteger(const Token& t, long long lo, long long hi, long long& out) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an old error would make
    // a good number fail.
    errno = 0;
    out = std::strtoll(t.text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && out >= lo && out <= hi;
}

// strtod also reads words such as inf and nan, and turns 1e999 into infinity; the finite test
// refuses them. The size must stay below one million in either direction.
bool toCoordinate(const Token& t, double& out) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.text.c_str(), &end);
    return *end == '\0' && std::isfinite(out) && std::fabs(out) < 1e6;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    // A directory or a device is no file to send (reading a directory throws).
    std::error_code ec;
    // With the error code argument a missing or unreachable path gives false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The name becomes a file name in runScript. Without slashes it cannot name another directory, and
// a leading dot is refused, which also rules out "." and "..".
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
    const std::vector<Token>& tokens;
    const std::string& baseDir;
    const host::Host& host;
    ScriptCommand& cmd;
    std::string& error;

    const std::string& word() const { return tokens[0].text; }

    // Appends to cmd.numbers on success, so the order of the calls in a reader fixes the index at
    // which runScript finds each value.
    bool number(size_t at, const char* what) {
        double v = 0;
        if (!toCoordinate(tokens[at], v)) {
            error = "bad " + std::string(what) + " '" + tokens[at].text + "' for '" + word() + "'";
            return false;
        }
        cmd.numbers.push_back(v);
        return true;
    }

    bool whole(size_t at, long long lo, long long hi, const char* what) {
        long long v = 0;
        if (!toInteger(tokens[at], lo, hi, v)) {
            error = "bad " + std::string(what) + " '" + tokens[at].text + "' for '" + word() +
                    "' (a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ")";
            return false;
        }
        // A double holds these values exactly, as the ranges the readers pass all fit in 32 bits;
        // runScript converts them back to int without loss.
        cmd.numbers.push_back(double(v));
        return true;
    }
};

// Leaves id, x, y at indices 0, 1, 2. The chain stops at the first bad argument, so the message is
// about that one.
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

// The method's signature, not the look of the value, decides how the value is read: 1 is refused
// for a method that returns a boolean, and an unquoted word for one that returns a text.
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
            if (v.quoted || (v.text != "true" && v.text != "false")) {
                a.error = "'" + cmd.name + "' answers true or false, not '" + v.text + "'";
                return false;
            }
            cmd.answer.boolValue = v.text == "true";
            // Both fields are filled, here and in the integer case, so the result reads the same
            // whichever of the two is looked at.
            cmd.answer.intValue = cmd.answer.boolValue ? 1 : 0;
            return true;
        case host::ReturnKind::Int: {
            long long n = 0;
            if (!toInteger(v, INT32_MIN, INT32_MAX, n)) {
                a.error = "'" + cmd.name + "' answers a whole number, not '" + v.text + "'";
                return false;
            }
            cmd.answer.intValue = int32_t(n);
            cmd.answer.boolValue = n != 0;
            return true;
        }
        case host::ReturnKind::String:
            if (!v.quoted) {
                a.error = "'" + cmd.name + "' answers a text, written as a JSON string";
                return false;
            }
            cmd.answer.stringValue = v.text;
            return true;
        // A method without a result has nothing to set, so this kind never gets into a parsed
        // command.
        case host::ReturnKind::Void:
            a.error = "'" + cmd.name + "' answers nothing";
            return false;
    }
    return false;
}

// Argument `index` (from 0) of the callback `name`, of the kind the callback takes.
bool readInboundValue(const CommandArgs& a, size_t index, host::InboundArg kind, host::InboundValue& value) {
    const Token& t = a.tokens[2 + index];
    const std::string& name = a.cmd.name;
    const std::string which = "argument " + std::to_string(index + 1) + " of '" + name + "' must be ";
    long long n = 0;
    switch (kind) {
        case host::InboundArg::Int:
        case host::InboundArg::Length:
            if (!toInteger(t, INT32_MIN, INT32_MAX, n)) {
                a.error = which + "a whole number, not '" + t.text + "'";
                return false;
            }
            value.number = int32_t(n);
            return true;
        case host::InboundArg::Byte:
            if (!toInteger(t, -128, 255, n)) {
                a.error = which + "a byte (-128 to 255), not '" + t.text + "'";
                return false;
            }
            // Both ways of writing a byte are accepted and brought to the signed one: 200 and -56
            // both give -56, and 255 gives -1.
            value.number = int32_t(static_cast<signed char>(n));
            return true;
        case host::InboundArg::Bytes:
            if (t.quoted) {
                value.bytes.assign(t.text.begin(), t.text.end());
                return true;
            }
            // A lone @ names no path and falls through to the error.
            if (t.text.size() > 1 && t.text[0] == '@') {
                std::filesystem::path path(t.text.substr(1));
                if (path.is_relative()) path = std::filesystem::path(a.baseDir) / path;
                // The file is read while parsing, so an unreadable one stops the script before it
                // starts, and the command keeps the contents as they were at that moment.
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
    // The table demands at least one argument for this command, so there are two tokens or more
    // and the subtraction cannot wrap.
    const size_t given = a.tokens.size() - 2;
    const size_t wanted = cb->args.size();
    const bool lengthOptional = wanted > 0 && cb->args.back() == host::InboundArg::Length;
    // For a callback that takes bytes and then a length, wanted is 2 and both one and two
    // arguments pass. When the length is left out, cmd.values is one shorter than the callback's
    // argument list.
    if (given > wanted || given < wanted - (lengthOptional ? 1 : 0)) {
        a.error = "'" + cmd.name + "' takes " + std::to_string(wanted) + " argument" +
                  (wanted == 1 ? "" : "s") +
                  (lengthOptional ? " (the last, a length, may be left out)" : "") + ", not " +
                  std::to_string(given);
        return false;
    }
    for (size_t i = 0; i < given; ++i) {
        host::InboundValue value;
        if (!readInboundValue(a, i, cb->args[i], value)) return false;
        cmd.values.push_back(std::move(value));
    }
    return true;
}

// One row for each script word. The argument count is checked from the row before read runs, so a
// reader deals only with the values.
struct CommandSpec {
    const char* word;
    ScriptCommand::Kind kind;
    size_t argc;
    bool argcIsLeast;            // argc arguments or more
    const char* form;            // the arguments as the error message names them
    bool (*read)(CommandArgs&);  // reads the arguments; none for a command without them
};

const std::vector<CommandSpec>& commandSpecs() {
    using K = ScriptCommand::Kind;
    // Built on the first call and kept. The lambdas capture nothing, which lets them convert to
    // the plain function pointer in the row.
    static const std::vector<CommandSpec> specs = {
        {"frames", K::Frames, 1, false, "N",
         [](CommandArgs& a) { return a.whole(1, 0, 100000000, "frame count"); }},
        {"tap", K::Tap, 2, false, "X Y", [](CommandArgs& a) { return a.number(1, "x") && a.number(2, "y"); }},
        {"down", K::Down, 3, false, "ID X Y", readTouch},
        {"move", K::Move, 3, false, "ID X Y", readTouch},
        {"up", K::Up, 3, false, "ID X Y", readTouch},
        {"drag", K::Drag, 6, false, "ID X0 Y0 X1 Y1 STEPS",
         [](CommandArgs& a) {
             // Fills indices 0 to 5 with id, start x and y, end x and y, and steps; runScript
             // takes its points from 1 and 3. At least one step is required.
             return a.whole(1, 0, 63, "touch id") && a.number(2, "x0") && a.number(3, "y0") &&
                    a.number(4, "x1") && a.number(5, "y1") && a.whole(6, 1, 100000, "step count");
         }},
        {"back", K::Back, 0, false, "no arguments", nullptr},
        {"settle", K::Settle, 0, false, "no arguments", nullptr},
        {"lose-context", K::LoseContext, 0, false, "no arguments", nullptr},
        {"trim-memory", K::TrimMemory, 0, false, "no arguments", nullptr},
        {"screenshot", K::Screenshot, 1, false, "NAME", readScreenshot},
        {"answer", K::Answer, 2, false, "METHOD VALUE", readAnswer},
        {"host", K::Host, 1, true, "NAME ARG...", readHost},
    };
    return specs;
}

// Parses one command (tokens[0] is its name) into cmd; false with a reason.
bool parseCommand(const std::vector<Token>& tokens, const std::string& baseDir, const host::Host& host,
                  ScriptCommand& cmd, std::string& error) {
    const std::string& word = tokens[0].text;
    for (const CommandSpec& spec : commandSpecs()) {
        if (word != spec.word) continue;
        cmd.kind = spec.kind;
        const size_t argc = tokens.size() - 1;
        // tap with three numbers fails because its count is exact, while host accepts any number
        // from one up and leaves the precise count to readHost.
        if (spec.argcIsLeast ? argc < spec.argc : argc != spec.argc) {
            error = "'" + word + "' takes " + spec.form;
            return false;
        }
        CommandArgs args{tokens, baseDir, host, cmd, error};
        // A row without a reader has no arguments left to check and succeeds at once.
        return !spec.read || spec.read(args);
    }
    error = "unknown command '" + word + "'";
    return false;
}

}  // namespace

// Stops at the first bad line. Commands from the lines before it are already in out by then, so
// the caller must not run the list after a false result.
bool parseScript(const std::string& text, const std::string& baseDir, const host::Host& host,
                 std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number matches what an editor shows.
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
        // A quoted first token skips parseCommand and leaves reason empty, which is how the
        // message below tells this case from the others.
        if (tokens[0].quoted || !parseCommand(tokens, baseDir, host, cmd, reason)) {
            error = std::to_string(number) + ": " +
                    (reason.empty() ? "a line must start with a command" : reason);
            return false;
        }
        out.push_back(std::move(cmd));
    }
    return true;
}

// Expects a list from parseScript: indices into numbers and the callback lookup are not checked
// again here. The end of the app counts as success, even with commands left over.
bool runScript(const std::vector<ScriptCommand>& commands, ScriptTarget& target, host::Host& host,
               const std::string& screenshotDir, std::string& error) {
    using K = ScriptCommand::Kind;
    for (const ScriptCommand& cmd : commands) {
        if (target.ended()) return true;
        const auto& n = cmd.numbers;
        // Makes a point from two neighbouring numbers. With id, x, y stored for a touch, at(1) is
        // (x, y); a tap has no id, so its point starts at 0.
        auto at = [&](size_t i) { return eng::Vec2(float(n[i]), float(n[i + 1])); };
        switch (cmd.kind) {
            case K::Frames:
                target.step(int(n[0]));
                break;
            case K::Tap:
                target.tap(at(0));
                break;
            case K::Down:
                target.touchDown(int(n[0]), at(1));
                break;
            case K::Move:
                target.touchMove(int(n[0]), at(1));
                break;
            case K::Up:
                target.touchUp(int(n[0]), at(1));
                break;
            case K::Drag:
                target.drag(int(n[0]), at(1), at(3), int(n[5]));
                break;
            case K::Back:
                target.backKey();
                break;
            case K::Settle:
                // Whatever the host was asked is answered (its thread is idle), and lands in one frame.
                host.thread().waitIdle();
                target.step(1);
                settleImport(target);
                break;
            case K::Host: {
                // Not null for a parsed command, since readHost refuses names that are not found.
                const host::InboundCallback* cb = host::findInbound(cmd.name);
                const std::vector<host::InboundValue> values = cmd.values;
                // The callback runs on the host's thread, not on this one. The lambda refers to
                // the local values, so the script has to wait here until the call is over.
                host.thread().runAndWait([cb, &values] { cb->call(values); });
                break;
            }
            case K::Answer:
                // Picks the setAnswer overload that fits the method's return type. The last branch
                // is the boolean one, as readAnswer lets no other kind through.
                if (cmd.answerKind == host::ReturnKind::String)
                    host.setAnswer(cmd.name, cmd.answer.stringValue);
                else if (cmd.answerKind == host::ReturnKind::Int)
                    host.setAnswer(cmd.name, cmd.answer.intValue);
                else
                    host.setAnswer(cmd.name, cmd.answer.boolValue);
                break;
            case K::LoseContext: {
                std::string reason;
                if (!target.loseContext(reason)) {
                    error = std::to_string(cmd.line) + ": " + reason;
                    return false;
                }
                break;
            }
            case K::TrimMemory:
                target.trimMemory();
                break;
            case K::Screenshot: {
                const eng::Image frame = target.screenshot();
                // Checked before the directory is made, so a run without drawing leaves nothing on
                // disk.
                if (frame.empty()) {
                    error = std::to_string(cmd.line) + ": no frame to capture (nothing is drawn without GL)";
                    return false;
                }
                const std::filesystem::path dir(screenshotDir.empty() ? "." : screenshotDir);
                std::error_code ec;
                // Makes missing parent directories as well. A failure is not reported here; it
                // shows when the picture cannot be written.
                std::filesystem::create_directories(dir, ec);
                const std::string path = (dir / (cmd.name + ".png")).string();
                if (!frame.saveToPNG(path, false)) {
                    error = std::to_string(cmd.line) + ": cannot write '" + path + "'";
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace runner
