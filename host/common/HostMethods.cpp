/*
 * Lists the static methods a host answers, as class, name and JNI signature, and turns calls into
 * log text. The activity and agreement tables are joined by hostMethods(), while
 * requestFrameMethod() stands apart from that list. formatCall() builds a log line from a method
 * name and its arguments, passing strings through jsonQuote().
 */
#include "host/common/HostMethods.h"

#include <cstdio>

#include "game/agree/AgreeManager.h"
#include "game/app/Platform.h"

namespace host {

const std::vector<MethodSpec>& activityMethods() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls cost nothing. C++ makes this initialisation happen once even
    // when several threads arrive together.
    static const std::vector<MethodSpec> methods = [] {
        const char* table[][2] = {
            {"doGoldItemChanges", "(IIB)V"},
            {"doPicDone", "(IIB)V"},
            {"doToastMessage", "(Ljava/lang/String;)V"},
            {"doGameCall", "(Ljava/lang/String;)V"},
            {"doHomepageCall", "()V"},
            {"doFacebookVantrel", "()V"},
            {"doYoutubeVantrel", "()V"},
            {"doEtcLink", "()V"},
            {"doHelp", "()V"},
            {"doCharge", "(I)V"},
            {"doReward", "(Ljava/lang/String;)V"},
            {"doLogin", "()V"},
            {"doLogout", "()V"},
            {"doLeaderboards", "()V"},
            {"doAchievement", "()V"},
            {"doGalleryCall", "(I)V"},
            {"doBannerAdOn", "()V"},
            {"doMiddleAdOn", "()V"},
            {"doMiddleAdOff", "()V"},
            {"doAllAdOff", "()V"},
            {"doFullAdOn", "()V"},
            {"doVibrator", "()V"},
            {"doExit", "()V"},
            {"doShareImage", "(Ljava/lang/String;)V"},
            {"ump_consentRequest", "()V"},
            {"ump_showPrivacyOptions", "()V"},
            {"ump_getConsentOn", "()Z"},
            {"ump_getConsentProcessEnd", "()Z"},
        };
        std::vector<MethodSpec> out;
        // Every row belongs to kHostClass, so the table leaves the class out.
        for (const auto& row : table) out.push_back(MethodSpec{kHostClass, row[0], row[1]});
        return out;
    }();
    return methods;
}

const std::vector<MethodSpec>& agreementMethods() {
    static const std::vector<MethodSpec> methods = {
        {kAgreeHostClass, "agm_getLanguage", "()Ljava/lang/String;"},
        {kAgreeHostClass, "agm_getPackage", "()Ljava/lang/String;"},
        {kAgreeHostClass, "agm_openUrl", "(Ljava/lang/String;)V"},
    };
    return methods;
}

const std::vector<MethodSpec>& hostMethods() {
    static const std::vector<MethodSpec> methods = [] {
        // A copy, so that appending the agreement methods leaves the activityMethods() list
        // unchanged.
        std::vector<MethodSpec> all = activityMethods();
        const std::vector<MethodSpec>& agreement = agreementMethods();
        all.insert(all.end(), agreement.begin(), agreement.end());
        return all;
    }();
    return methods;
}

const MethodSpec& requestFrameMethod() {
    static const MethodSpec method{"com/vantrel/quillora/QuilloraEngine", "requestFrame", "()V"};
    return method;
}

// Reads the type after the last ')': "()Z" gives Bool and "(I)V" gives Void. Any other return
// type, or a signature with no ')', also counts as Void.
ReturnKind returnKindOf(const std::string& signature) {
    const size_t close = signature.rfind(')');
    const std::string ret = close == std::string::npos ? "" : signature.substr(close + 1);
    if (ret == "Z") return ReturnKind::Bool;
    if (ret == "I") return ReturnKind::Int;
    if (ret == "Ljava/lang/String;") return ReturnKind::String;
    return ReturnKind::Void;
}

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so bytes of 0x80 and above do not turn negative and pass the c < 0x20 test; the
    // bytes of UTF-8 text are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

// Arguments follow the name, each after one space: doGoldItemChanges with 5, -1 and a byte 1 gives
// doGoldItemChanges 5 -1 1. Without arguments the line is the bare name.
std::string formatCall(const std::string& method, const eng::CallArgs& args) {
    std::string line = method;
    for (const eng::CallArg& arg : args) {
        line += ' ';
        if (const auto* i = std::get_if<int32_t>(&arg)) {
            line += std::to_string(*i);
        } else if (const auto* b = std::get_if<int8_t>(&arg)) {
            // A byte is written as a number, not as the character with that code.
            line += std::to_string(int(*b));
        } else if (const auto* z = std::get_if<bool>(&arg)) {
            line += *z ? "true" : "false";
        } else {
            // Strings are quoted, so the text "5" differs from the number 5, and an escaped
            // newline cannot split the log line. std::get throws if the argument holds a type not
            // tested above, so a new CallArg alternative needs its own branch.
            line += jsonQuote(std::get<std::string>(arg));
        }
    }
    return line;
}

}  // namespace host
