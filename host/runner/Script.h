// Runner scripts: one command a line, '#' starts a comment. Points are design
// points (720 x 1280, y upwards). Texts and byte arrays are JSON strings
// ("g\u0001", UTF-8) or @PATH (a file's bytes, relative to the script's
// folder). The whole script is parsed before it runs, so a bad line stops the
// run before anything happens.
//
// The commands (frames, tap, host, screenshot, settle, ...) are the rows of the
// command table in Script.cpp: each row holds a command's word, its arguments,
// its help, how they are read and what the command does. `quillora --help`
// lists them from that table (scriptUsage).
//
//     std::vector<ScriptCommand> commands;
//     if (!parseScript(text, dir, host, commands, error)) ...   // error: "12: unknown command 'tapp'"
//     runScript(commands, target, host, screenshotDir, error);
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/host/StaticCall.h"
#include "engine/image/Image.h"
#include "host/common/HostMethods.h"
#include "host/common/Inbound.h"

namespace host {
class Host;
}

namespace runner {

// What a script drives: frames and input of a backend.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    virtual void step(int frames) = 0;
    virtual void touchDown(int id, const eng::Vec2& p) = 0;
    virtual void touchMove(int id, const eng::Vec2& p) = 0;
    virtual void touchUp(int id, const eng::Vec2& p) = 0;
    virtual void tap(const eng::Vec2& p) = 0;
    virtual void drag(int id, const eng::Vec2& from, const eng::Vec2& to, int steps) = 0;
    virtual void backKey() = 0;
    // The last frame, 720 x 1280; empty when nothing is drawn.
    virtual eng::Image screenshot() = 0;
    // True once the app has ended; the script stops there.
    virtual bool ended() const = 0;
    // Replaces the GL context by a new one; false with a reason when the backend cannot.
    virtual bool loseContext(std::string& reason) = 0;
    virtual void trimMemory() = 0;
};

// A row of the command table: one kind of command.
struct ScriptCommandType;

// One parsed line of a script.
struct ScriptCommand {
    const ScriptCommandType* type = nullptr;
    int line = 0;
    std::vector<double> numbers;             // in the order the command takes them
    std::string name;                        // callback, answered method or screenshot name
    std::vector<host::InboundValue> values;  // host: the callback's arguments
    eng::CallResult answer;                  // answer: the value
    host::ReturnKind answerKind = host::ReturnKind::Bool;
};

bool parseScript(const std::string& text, const std::string& baseDir, const host::Host& host,
                 std::vector<ScriptCommand>& out, std::string& error);

// Runs the commands in order; false with "LINE: reason" when one fails.
bool runScript(const std::vector<ScriptCommand>& commands, ScriptTarget& target, host::Host& host,
               const std::string& screenshotDir, std::string& error);

// The script commands for --help, one a line (or more) with their arguments and help.
std::string scriptUsage();

}  // namespace runner
