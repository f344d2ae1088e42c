// The host activity's side of the boundary, shared by every host: the static
// methods of the activity class (name and JNI-style signature), and the host
// log's line format for one outbound call. These tables are the one list of
// the host methods: the Java side an app ships (QuilloraHost, the static
// methods of QuilloraActivity and AgreeManager) is checked against them by
// tests/host/common/HostMethods_test.cpp.
//
//     for (const MethodSpec& m : hostMethods()) ...
//     formatCall("doGoldItemChanges", {1234, 56, int8_t(0)})  ->  doGoldItemChanges 1234 56 0
#pragma once

#include <string>
#include <vector>

#include "engine/host/StaticCall.h"

namespace host {

struct MethodSpec {
    std::string cls;
    std::string name;
    std::string signature;  // "(IIB)V", "()Z", "(Ljava/lang/String;)V"
};

// Every static method the game calls on "com/vantrel/quillora/QuilloraActivity".
const std::vector<MethodSpec>& activityMethods();
// The static methods of the agreement class "com/vantrel/util/AgreeManager".
const std::vector<MethodSpec>& agreementMethods();
// Both lists in one, the activity's first: every method a host installs.
const std::vector<MethodSpec>& hostMethods();
// The engine class's static method the JNI glue calls, from any thread, when
// the view should draw a frame ("com/vantrel/quillora/QuilloraEngine").
const MethodSpec& requestFrameMethod();
// The package name the hosts report for this game.
inline constexpr const char* kOwnPackage = "com.vantrel.quillora";

// What a method gives back, from the end of its signature.
enum class ReturnKind { Void, Bool, Int, String };
ReturnKind returnKindOf(const std::string& signature);

// A text as a JSON string literal (quotes, backslash and control bytes escaped; UTF-8 kept).
std::string jsonQuote(const std::string& text);
// One host-log line: the method name, then its arguments separated by spaces
// (numbers in decimal, booleans as true/false, texts as JSON strings).
std::string formatCall(const std::string& method, const eng::CallArgs& args);

}  // namespace host
