// StaticCall: the engine's facility for calling static methods of platform
// classes, looked up by class name, method name and JNI-style signature on
// every call. Hosts register handlers in an in-process registry (the desktop
// host, the test host; on Android the JNI glue forwards to Java). A missing
// class or method makes the call a silent no-op; boolean and string queries
// then answer false and "".
//
//     StaticCall::registerMethod("com/x/Activity", "doExit", "()V", [](const CallArgs&) { return
//     CallResult{}; }); StaticCall::callVoid("com/x/Activity", "doExit", "()V", {});
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

// One argument: int (I), signed byte (B), boolean (Z) or string (Ljava/lang/String;).
using CallArg = std::variant<int32_t, int8_t, bool, std::string>;
using CallArgs = std::vector<CallArg>;

struct CallResult {
    bool boolValue = false;
    int32_t intValue = 0;
    std::string stringValue;
};

using StaticMethod = std::function<CallResult(const CallArgs&)>;

class StaticCall {
public:
    static void registerMethod(const std::string& cls, const std::string& method,
                               const std::string& signature, StaticMethod handler);
    static void unregisterClass(const std::string& cls);
    static void clear();
    static bool hasMethod(const std::string& cls, const std::string& method, const std::string& signature);

    // Each returns immediately (no-op) when the method is not registered.
    static void callVoid(const std::string& cls, const std::string& method, const std::string& signature,
                         const CallArgs& args);
    static bool callBool(const std::string& cls, const std::string& method, const std::string& signature,
                         const CallArgs& args);
    static std::string callString(const std::string& cls, const std::string& method,
                                  const std::string& signature, const CallArgs& args);
};

}  // namespace eng
