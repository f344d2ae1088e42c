// Runner scripts without the game: each command reaches the backend as the
// call it names with its arguments in order, a failing command stops the rest
// with its line number, and a script stops where the app has ended.
#include "host/runner/Script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/test/TestHost.h"

namespace {

// Writes each call as one line ("drag 2 (0,1) (5,6) 3"); ends after `endAfterSteps` steps.
class RecordingTarget : public runner::ScriptTarget {
public:
    std::vector<std::string> calls;
    // Negative means the app never ends; 0 would make it ended before any step.
    int endAfterSteps = -1;
    bool contextLost = true;

    // Counts calls, not frames: "frames 7" arrives as one step(7) and moves m_steps by 1, so
    // endAfterSteps is a number of step calls whatever their lengths.
    void step(int frames) override {
        record("step " + std::to_string(frames));
        ++m_steps;
    }
    void touchDown(int id, const eng::Vec2& p) override {
        record("down " + std::to_string(id) + " " + at(p));
    }
    void touchMove(int id, const eng::Vec2& p) override {
        record("move " + std::to_string(id) + " " + at(p));
    }
    void touchUp(int id, const eng::Vec2& p) override { record("up " + std::to_string(id) + " " + at(p)); }
    void tap(const eng::Vec2& p) override { record("tap " + at(p)); }
    void drag(int id, const eng::Vec2& from, const eng::Vec2& to, int steps) override {
        record("drag " + std::to_string(id) + " " + at(from) + " " + at(to) + " " + std::to_string(steps));
    }
    void backKey() override { record("back"); }
    // Leaves no entry in calls. The empty image stands for a backend that draws nothing, which
    // makes the screenshot command fail.
    eng::Image screenshot() override { return eng::Image(); }
    bool ended() const override { return endAfterSteps >= 0 && m_steps >= endAfterSteps; }
    // Recorded before the outcome is known, so a refused call still shows in calls. The reason set
    // here becomes the script's error text, after the line number.
    bool loseContext(std::string& reason) override {
        record("lose-context");
        if (!contextLost) reason = "no context to lose here";
        return contextLost;
    }
    void trimMemory() override { record("trim-memory"); }

private:
    void record(const std::string& call) { calls.push_back(call); }
    // A stream prints 10 as "10" and 20.5 as "20.5"; std::to_string would pad both to six decimals
    // and the expected strings would not match.
    static std::string at(const eng::Vec2& p) {
        std::ostringstream s;
        s << "(" << p.x << "," << p.y << ")";
        return s.str();
    }
    int m_steps = 0;
};

// The using-declaration makes answerFor public, so a test can ask for an answer directly.
class AnsweringHost : public host::TestHost {
public:
    using host::Host::answerFor;
};

struct ScriptRun {
    bool ok = false;
    std::string error;
};

// A parse error returns with ok still false before anything runs, so target.calls stays empty.
// Parse and run errors share the one error field. The caller owns target and host and can inspect
// both afterwards.
ScriptRun parseAndRun(const std::string& script, RecordingTarget& target, AnsweringHost& host) {
    ScriptRun run;
    std::vector<runner::ScriptCommand> commands;
    if (!runner::parseScript(script, ".", host, commands, run.error)) return run;
    run.ok = runner::runScript(commands, target, host, "", run.error);
    return run;
}

TEST(Script, EachCommandReachesTheBackendAsTheCallItNames) {
    const struct {
        const char* line;
        const char* call;
    } cases[] = {
        {"frames 7", "step 7"},
        {"tap 10 20.5", "tap (10,20.5)"},
        {"down 1 3 4", "down 1 (3,4)"},
        {"move 2 5 6", "move 2 (5,6)"},
        {"up 3 -7 8", "up 3 (-7,8)"},
        {"drag 4 0 1 5 6 9", "drag 4 (0,1) (5,6) 9"},
        {"back", "back"},
        {"lose-context", "lose-context"},
        {"trim-memory", "trim-memory"},
    };
    // A fresh target for each case keeps calls to that line's own; comparing the whole vector also
    // catches an extra call.
    for (const auto& c : cases) {
        RecordingTarget target;
        AnsweringHost host;
        const ScriptRun run = parseAndRun(std::string(c.line) + "  # and a comment\n", target, host);
        EXPECT_TRUE(run.ok) << c.line << ": " << run.error;
        EXPECT_EQ(target.calls, std::vector<std::string>{c.call}) << c.line;
    }
}

TEST(Script, AnAnswerIsWhatTheHostAnswersFromThenOn) {
    RecordingTarget target;
    AnsweringHost host;
    const ScriptRun run =
        parseAndRun("answer ump_getConsentOn true\nanswer agm_getLanguage \"ko\"\n", target, host);
    ASSERT_TRUE(run.ok) << run.error;
    eng::CallResult consent, language;
    ASSERT_TRUE(host.answerFor("ump_getConsentOn", consent));
    EXPECT_TRUE(consent.boolValue);
    ASSERT_TRUE(host.answerFor("agm_getLanguage", language));
    EXPECT_EQ(language.stringValue, "ko");
    // Answers go to the host alone; the target sees nothing of them.
    EXPECT_TRUE(target.calls.empty());
}

TEST(Script, AFailingCommandStopsTheRestWithItsLine) {
    const struct {
        const char* script;
        const char* error;
        std::vector<std::string> calls;
    } cases[] = {
        {"frames 1\nscreenshot shot\nframes 2\n",
         "2: no frame to capture (nothing is drawn without GL)",
         {"step 1"}},
        {"back\n\nlose-context\nback\n", "3: no context to lose here", {"back", "lose-context"}},
    };
    for (const auto& c : cases) {
        RecordingTarget target;
        // Matters to the second script only; the first fails at its screenshot.
        target.contextLost = false;
        AnsweringHost host;
        const ScriptRun run = parseAndRun(c.script, target, host);
        EXPECT_FALSE(run.ok) << c.script;
        EXPECT_EQ(run.error, c.error) << c.script;
        EXPECT_EQ(target.calls, c.calls) << c.script;
    }
}

TEST(Script, TheScriptStopsWhereTheAppHasEnded) {
    RecordingTarget target;
    // The second "frames 1" brings m_steps to 2 and ended() turns true, so the last back and
    // frames are dropped. That early stop counts as success, not as an error.
    target.endAfterSteps = 2;
    AnsweringHost host;
    const ScriptRun run = parseAndRun("frames 1\nback\nframes 1\nback\nframes 1\n", target, host);
    EXPECT_TRUE(run.ok) << run.error;
    EXPECT_EQ(target.calls, (std::vector<std::string>{"step 1", "back", "step 1"}));
}

}  // namespace
