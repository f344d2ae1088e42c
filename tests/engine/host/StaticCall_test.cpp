// StaticCall: registered methods are called with their arguments; missing ones are silent no-ops.
#include "engine/host/StaticCall.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

// Checks a registry of callable handlers, looked up by class name, method name and signature
// string together. The tests register lambdas, call them through the void, bool and string entry
// points, and look at the arguments received or the answer returned. The registry is static state
// shared by the tests, so the fixture empties it around each one.
const char* kClass = "com/quillora/app/AppActivity";

class StaticCallTest : public ::testing::Test {
protected:
    void SetUp() override { StaticCall::clear(); }
    // Handlers capture locals of the test body by reference, so they must not stay registered for
    // a later test to call.
    void TearDown() override { StaticCall::clear(); }
};

}  // namespace

TEST_F(StaticCallTest, PresentMethodsGetTheirArgumentsAndAnswer) {
    CallArgs received;
    // The signature is a JNI descriptor: int, String and boolean parameters with a void return,
    // matching the three values passed below.
    StaticCall::registerMethod(kClass, "doPicDone", "(ILjava/lang/String;Z)V", [&](const CallArgs& args) {
        received = args;
        return CallResult{};
    });
    StaticCall::registerMethod(kClass, "isSignedIn", "()Z", [](const CallArgs&) {
        CallResult r;
        r.boolValue = true;
        return r;
    });
    StaticCall::registerMethod(kClass, "getVersion", "()Ljava/lang/String;", [](const CallArgs&) {
        CallResult r;
        r.stringValue = "1.0.3";
        return r;
    });

    // The explicit int32_t and std::string fix which alternative is stored; std::get below throws
    // if asked for another type.
    StaticCall::callVoid(kClass, "doPicDone", "(ILjava/lang/String;Z)V",
                         {int32_t(7), std::string("a_1"), true});
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(std::get<int32_t>(received[0]), 7);
    EXPECT_EQ(std::get<std::string>(received[1]), "a_1");
    EXPECT_TRUE(std::get<bool>(received[2]));
    EXPECT_TRUE(StaticCall::callBool(kClass, "isSignedIn", "()Z", {}));
    EXPECT_EQ(StaticCall::callString(kClass, "getVersion", "()Ljava/lang/String;", {}), "1.0.3");
    EXPECT_TRUE(StaticCall::hasMethod(kClass, "isSignedIn", "()Z"));
}

TEST_F(StaticCallTest, MissingClassesMethodsOrSignaturesAreNoOpsThatAnswerFalse) {
    int calls = 0;
    StaticCall::registerMethod(kClass, "isSignedIn", "()Z", [&](const CallArgs&) {
        ++calls;
        CallResult r;
        // The answers differ from the defaults, so a lookup that matched too loosely would show up
        // as true or "x".
        r.boolValue = true;
        r.stringValue = "x";
        return r;
    });
    struct Case {
        const char* cls;
        const char* method;
        const char* signature;
    };
    // Each row differs from the registered method in one part only: class, name or signature.
    const Case missing[] = {{"com/other/Activity", "isSignedIn", "()Z"},
                            {kClass, "isLoggedIn", "()Z"},
                            {kClass, "isSignedIn", "(I)Z"}};
    for (const auto& c : missing) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.method + c.signature);
        EXPECT_FALSE(StaticCall::hasMethod(c.cls, c.method, c.signature));
        EXPECT_FALSE(StaticCall::callBool(c.cls, c.method, c.signature, {}));
        EXPECT_EQ(StaticCall::callString(c.cls, c.method, c.signature, {}), "");
        StaticCall::callVoid(c.cls, c.method, c.signature, {int32_t(1)});
    }
    EXPECT_EQ(calls, 0);

    StaticCall::unregisterClass(kClass);
    // The exact method that was registered is now missing too, since its whole class was removed.
    EXPECT_FALSE(StaticCall::callBool(kClass, "isSignedIn", "()Z", {}));
    EXPECT_EQ(calls, 0);
}

TEST_F(StaticCallTest, AHandlerMayCallOrRegisterOtherMethods) {
    StaticCall::registerMethod(kClass, "inner", "()V", [](const CallArgs&) { return CallResult{}; });
    bool reached = false;
    StaticCall::registerMethod(kClass, "outer", "()V", [&](const CallArgs&) {
        StaticCall::callVoid(kClass, "inner", "()V", {});
        // Registers while "outer" is still running. The reference to reached stays valid after
        // "outer" returns, because the variable lives in the test body.
        StaticCall::registerMethod(kClass, "late", "()V", [&](const CallArgs&) {
            reached = true;
            return CallResult{};
        });
        return CallResult{};
    });
    StaticCall::callVoid(kClass, "outer", "()V", {});
    StaticCall::callVoid(kClass, "late", "()V", {});
    EXPECT_TRUE(reached);
}
