#include "host/runner/Script.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/app/GameData.h"
#include "game/import/ImportWorker.h"
#include "host/common/Host.h"

namespace runner {

namespace {

// A photo the host handed over is imported on the game's worker threads:
// steps frames (waiting in real time while a worker runs) until the import
// has ended, so what a script does next does not depend on the machine's speed.
void settleImport(ScriptTarget& target) {
    constexpr int kFrameLimit = 1000;  // beyond the import's own limit of 900 frames
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frames = 0; frames < kFrameLimit && !target.ended(); ++frames) {
        const signed char state = ex_cImgproc.load(std::memory_order_acquire);
        if (state < 0) return;  // idle, or the gallery is still open
        while (ex_cImgproc.load(std::memory_order_acquire) == 1 && ex_importWorkersRunning() > 0 &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        target.step(1);
    }
}

struct Token {
    std::string text;
    bool quoted = false;  // a JSON string, decoded into text (UTF-8)
};

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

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

// Splits a line into tokens: bare words and JSON strings; '#' outside a string ends the line.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (static_cast<unsigned char>(d) < 0x20) {
                    error = "control character inside a string";
                    return false;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                if (i >= line.size()) break;
                const char e = line[i++];
                switch (e) {
                    case '"':
                        t.text += '"';
                        break;
                    case '\\':
                        t.text += '\\';
                        break;
                    case '/':
                        t.text += '/';
                        break;
                    case 'b':
                        t.text += '\b';
                        break;
                    case 'f':
                        t.text += '\f';
                        break;
                    case 'n':
                        t.text += '\n';
                        break;
                    case 'r':
                        t.text += '\r';
                        break;
                    case 't':
                        t.text += '\t';
                        break;
                    case 'u': {
                        uint32_t cp = 0;
                        if (!readHex4(line, i, cp)) {
                            error = "bad \\u escape in a string";
                            return false;
                        }
                        i += 4;
                        if (cp >= 0xD800 && cp <= 0xDBFF) {  // a surrogate pair
                            uint32_t low = 0;
                            if (i + 6 > line.size() || line[i] != '\\' || line[i + 1] != 'u' ||
                                !readHex4(line, i + 2, low) || low < 0xDC00 || low > 0xDFFF) {
                                error = "unpaired surrogate in a string";
                                return false;
                            }
                            i += 6;
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            error = "unpaired surrogate in a string";
                            return false;
                        }
                        appendUtf8(t.text, cp);
                        break;
                    }
                    default:
                        error = std::string("bad escape \\") + e + " in a string";
                        return false;
                }
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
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

bool toInteger(const Token& t, long long lo, long long hi, long long& out) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(t.text.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && out >= lo && out <= hi;
}

bool toCoordinate(const Token& t, double& out) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.text.c_str(), &end);
    return *end == '\0' && std::isfinite(out) && std::fabs(out) < 1e6;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    // A directory or a device is no file to send (reading a directory throws).
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool validScreenshotName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Parses one command (tokens[0] is its name) into cmd; false with a reason.
bool parseCommand(const std::vector<Token>& tokens, const std::string& baseDir, const host::Host& host,
                  ScriptCommand& cmd, std::string& error) {
    using K = ScriptCommand::Kind;
    const std::string& word = tokens[0].text;
    const size_t argc = tokens.size() - 1;
    auto wantArgs = [&](size_t n, const char* form) {
        if (argc == n) return true;
        error = std::string("'") + word + "' takes " + form;
        return false;
    };
    auto number = [&](size_t at, const char* what) {
        double v = 0;
        if (!toCoordinate(tokens[at], v)) {
            error = "bad " + std::string(what) + " '" + tokens[at].text + "' for '" + word + "'";
            return false;
        }
        cmd.numbers.push_back(v);
        return true;
    };
    auto whole = [&](size_t at, long long lo, long long hi, const char* what) {
        long long v = 0;
        if (!toInteger(tokens[at], lo, hi, v)) {
            error = "bad " + std::string(what) + " '" + tokens[at].text + "' for '" + word +
                    "' (a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ")";
            return false;
        }
        cmd.numbers.push_back(double(v));
        return true;
    };

    if (word == "frames") {
        cmd.kind = K::Frames;
        return wantArgs(1, "N") && whole(1, 0, 100000000, "frame count");
    }
    if (word == "tap") {
        cmd.kind = K::Tap;
        return wantArgs(2, "X Y") && number(1, "x") && number(2, "y");
    }
    if (word == "down" || word == "move" || word == "up") {
        cmd.kind = word == "down" ? K::Down : word == "move" ? K::Move : K::Up;
        return wantArgs(3, "ID X Y") && whole(1, 0, 63, "touch id") && number(2, "x") && number(3, "y");
    }
    if (word == "drag") {
        cmd.kind = K::Drag;
        return wantArgs(6, "ID X0 Y0 X1 Y1 STEPS") && whole(1, 0, 63, "touch id") && number(2, "x0") &&
               number(3, "y0") && number(4, "x1") && number(5, "y1") && whole(6, 1, 100000, "step count");
    }
    if (word == "back") {
        cmd.kind = K::Back;
        return wantArgs(0, "no arguments");
    }
    if (word == "settle") {
        cmd.kind = K::Settle;
        return wantArgs(0, "no arguments");
    }
    if (word == "screenshot") {
        cmd.kind = K::Screenshot;
        if (!wantArgs(1, "NAME")) return false;
        cmd.name = tokens[1].text;
        if (tokens[1].quoted || !validScreenshotName(cmd.name)) {
            error = "bad screenshot name '" + cmd.name + "' (letters, digits, '_', '-' and '.')";
            return false;
        }
        return true;
    }
    if (word == "answer") {
        cmd.kind = K::Answer;
        if (!wantArgs(2, "METHOD VALUE")) return false;
        cmd.name = tokens[1].text;
        host::MethodSpec spec;
        if (!host.findMethod(cmd.name, spec)) {
            error = "the host has no method '" + cmd.name + "'";
            return false;
        }
        const Token& v = tokens[2];
        cmd.answerKind = host::returnKindOf(spec.signature);
        switch (cmd.answerKind) {
            case host::ReturnKind::Bool:
                if (v.quoted || (v.text != "true" && v.text != "false")) {
                    error = "'" + cmd.name + "' answers true or false, not '" + v.text + "'";
                    return false;
                }
                cmd.answer.boolValue = v.text == "true";
                cmd.answer.intValue = cmd.answer.boolValue ? 1 : 0;
                return true;
            case host::ReturnKind::Int: {
                long long n = 0;
                if (!toInteger(v, INT32_MIN, INT32_MAX, n)) {
                    error = "'" + cmd.name + "' answers a whole number, not '" + v.text + "'";
                    return false;
                }
                cmd.answer.intValue = int32_t(n);
                cmd.answer.boolValue = n != 0;
                return true;
            }
            case host::ReturnKind::String:
                if (!v.quoted) {
                    error = "'" + cmd.name + "' answers a text, written as a JSON string";
                    return false;
                }
                cmd.answer.stringValue = v.text;
                return true;
            case host::ReturnKind::Void:
                error = "'" + cmd.name + "' answers nothing";
                return false;
        }
        return false;
    }
    if (word == "host") {
        cmd.kind = K::Host;
        if (argc < 1) {
            error = "'host' takes NAME ARG...";
            return false;
        }
        cmd.name = tokens[1].text;
        const host::InboundCallback* cb = host::findInbound(cmd.name);
        if (!cb) {
            error = "the game has no callback '" + cmd.name + "'";
            return false;
        }
        const size_t given = argc - 1;
        const size_t wanted = cb->args.size();
        const bool lengthOptional = wanted > 0 && cb->args.back() == host::InboundArg::Length;
        if (given > wanted || given < wanted - (lengthOptional ? 1 : 0)) {
            error = "'" + cmd.name + "' takes " + std::to_string(wanted) + " argument" +
                    (wanted == 1 ? "" : "s") +
                    (lengthOptional ? " (the last, a length, may be left out)" : "") + ", not " +
                    std::to_string(given);
            return false;
        }
        for (size_t a = 0; a < given; ++a) {
            const Token& t = tokens[2 + a];
            host::InboundValue value;
            long long n = 0;
            switch (cb->args[a]) {
                case host::InboundArg::Int:
                case host::InboundArg::Length:
                    if (!toInteger(t, INT32_MIN, INT32_MAX, n)) {
                        error = "argument " + std::to_string(a + 1) + " of '" + cmd.name +
                                "' must be a whole number, not '" + t.text + "'";
                        return false;
                    }
                    value.number = int32_t(n);
                    break;
                case host::InboundArg::Byte:
                    if (!toInteger(t, -128, 255, n)) {
                        error = "argument " + std::to_string(a + 1) + " of '" + cmd.name +
                                "' must be a byte (-128 to 255), not '" + t.text + "'";
                        return false;
                    }
                    value.number = int32_t(static_cast<signed char>(n));
                    break;
                case host::InboundArg::Bytes:
                    if (t.quoted) {
                        value.bytes.assign(t.text.begin(), t.text.end());
                    } else if (t.text.size() > 1 && t.text[0] == '@') {
                        std::filesystem::path path(t.text.substr(1));
                        if (path.is_relative()) path = std::filesystem::path(baseDir) / path;
                        if (!readFileBytes(path.string(), value.bytes)) {
                            error = "cannot read '" + path.string() + "'";
                            return false;
                        }
                    } else {
                        error = "argument " + std::to_string(a + 1) + " of '" + cmd.name +
                                "' must be a JSON string or @PATH, not '" + t.text + "'";
                        return false;
                    }
                    break;
            }
            cmd.values.push_back(std::move(value));
        }
        return true;
    }
    error = "unknown command '" + word + "'";
    return false;
}

}  // namespace

bool parseScript(const std::string& text, const std::string& baseDir, const host::Host& host,
                 std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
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
    using K = ScriptCommand::Kind;
    for (const ScriptCommand& cmd : commands) {
        if (target.ended()) return true;
        const auto& n = cmd.numbers;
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
                const host::InboundCallback* cb = host::findInbound(cmd.name);
                const std::vector<host::InboundValue> values = cmd.values;
                host.thread().runAndWait([cb, &values] { cb->call(values); });
                break;
            }
            case K::Answer:
                if (cmd.answerKind == host::ReturnKind::String)
                    host.setAnswer(cmd.name, cmd.answer.stringValue);
                else if (cmd.answerKind == host::ReturnKind::Int)
                    host.setAnswer(cmd.name, cmd.answer.intValue);
                else
                    host.setAnswer(cmd.name, cmd.answer.boolValue);
                break;
            case K::Screenshot: {
                const eng::Image frame = target.screenshot();
                if (frame.empty()) {
                    error = std::to_string(cmd.line) + ": no frame to capture (nothing is drawn without GL)";
                    return false;
                }
                const std::filesystem::path dir(screenshotDir.empty() ? "." : screenshotDir);
                std::error_code ec;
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
