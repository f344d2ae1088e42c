// The host methods are listed once, in the native table (HostMethods.cpp),
// and the Java side an app ships must declare the same ones: the host
// interface, the activity's and the agreement class's static methods (looked
// up by name and signature, so a drift makes a call a silent no-op) and the
// activity's native callbacks (the inbound table). Each Java file is read
// here and its declarations turned into JNI signatures.
#include "host/common/HostMethods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/Inbound.h"

namespace {

const std::string kJavaDir = std::string(QUILLORA_SOURCE_DIR) + "/platform/android/java/com/vantrel/";

// The JNI descriptor of a Java type as these files use them.
std::string descriptorOf(const std::string& type) {
    static const std::map<std::string, std::string> kinds = {
        {"void", "V"}, {"int", "I"}, {"byte", "B"}, {"boolean", "Z"}, {"String", "Ljava/lang/String;"},
    };
    if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0)
        return "[" + descriptorOf(type.substr(0, type.size() - 2));
    const auto found = kinds.find(type);
    return found == kinds.end() ? "?" + type : found->second;
}

struct JavaMethod {
    std::string name, signature, doc;  // doc: the Javadoc right before the declaration, if any
    bool isStatic = false, isNative = false;
};

// Every method declaration of a Java file (one a line, "int x(byte[] a, int
// b);" with or without a body), with its signature worked out from the
// parameter types and the Javadoc just before it.
std::vector<JavaMethod> declaredMethods(const std::string& path) {
    const std::regex declaration(
        R"(^\s*((?:(?:public|private|static|native|final|synchronized)\s+)*)([A-Za-z]+(?:\[\])?)\s+(\w+)\s*\(([^)]*)\)\s*[;{])");
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<JavaMethod> methods;
    std::string line, doc;
    bool inDoc = false;
    while (std::getline(in, line)) {
        if (line.find("/**") != std::string::npos) {
            inDoc = true;
            doc.clear();
        }
        if (inDoc) {
            doc += line + "\n";
            if (line.find("*/") != std::string::npos) inDoc = false;
            continue;
        }
        std::smatch m;
        if (!std::regex_search(line, m, declaration)) {
            if (line.find_first_not_of(" \t") != std::string::npos && line.find('@') == std::string::npos)
                doc.clear();
            continue;
        }
        const std::string modifiers = m.str(1), type = m.str(2);
        if (type == "return" || type == "new" || type == "else") continue;
        JavaMethod method;
        method.name = m.str(3);
        method.doc = doc;
        method.isStatic = modifiers.find("static") != std::string::npos;
        method.isNative = modifiers.find("native") != std::string::npos;
        std::string params = "(";
        std::stringstream list(m.str(4));
        std::string param;
        while (std::getline(list, param, ',')) {
            std::stringstream words(param);
            std::string paramType;
            if (words >> paramType) params += descriptorOf(paramType);
        }
        method.signature = params + ")" + descriptorOf(type);
        methods.push_back(method);
        doc.clear();
    }
    return methods;
}

// "name signature" lines, sorted, for a readable difference.
template <class Range, class Line>
std::vector<std::string> linesOf(const Range& range, Line line) {
    std::vector<std::string> out;
    for (const auto& item : range) out.push_back(line(item));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> specLines(const std::vector<host::MethodSpec>& specs) {
    return linesOf(specs, [](const host::MethodSpec& m) { return m.name + " " + m.signature; });
}

std::vector<std::string> javaLines(const std::vector<JavaMethod>& methods) {
    return linesOf(methods, [](const JavaMethod& m) { return m.name + " " + m.signature; });
}

std::vector<JavaMethod> where(const std::vector<JavaMethod>& methods, bool (*keep)(const JavaMethod&)) {
    std::vector<JavaMethod> out;
    std::copy_if(methods.begin(), methods.end(), std::back_inserter(out), keep);
    return out;
}

TEST(HostMethods, TheHostInterfaceDeclaresEveryMethodOfTheTableWithItsSignature) {
    const std::vector<JavaMethod> declared = declaredMethods(kJavaDir + "quillora/QuilloraHost.java");
    EXPECT_EQ(javaLines(declared), specLines(host::hostMethods()));
    // Each method's documentation opens with the signature the library looks it up by.
    for (const JavaMethod& m : declared) {
        const size_t start = m.doc.find('(');
        ASSERT_NE(start, std::string::npos) << m.name << " has no documented signature";
        const std::string documented = m.doc.substr(start, m.doc.find_first_of(" :", start) - start);
        EXPECT_EQ(documented, m.signature) << m.name;
    }
}

TEST(HostMethods, TheJavaClassesHaveAStaticMethodForEveryMethodTheLibraryCalls) {
    const struct {
        const char* file;
        const std::vector<host::MethodSpec>& table;
    } cases[] = {
        {"quillora/QuilloraActivity.java", host::activityMethods()},
        {"util/AgreeManager.java", host::agreementMethods()},
    };
    for (const auto& c : cases) {
        // The activity's own setHost and getHost are the app's, not the library's.
        const std::vector<JavaMethod> called =
            where(declaredMethods(kJavaDir + c.file), [](const JavaMethod& m) {
                return m.isStatic && !m.isNative && m.name != "setHost" && m.name != "getHost";
            });
        EXPECT_EQ(javaLines(called), specLines(c.table)) << c.file;
    }
}

TEST(HostMethods, TheActivityDeclaresEveryInboundCallbackAsANativeMethod) {
    const std::vector<JavaMethod> natives =
        where(declaredMethods(kJavaDir + "quillora/QuilloraActivity.java"),
              [](const JavaMethod& m) { return m.isStatic && m.isNative; });
    const std::vector<std::string> table =
        linesOf(host::inboundCallbacks(),
                [](const host::InboundCallback& cb) { return cb.name + " " + host::jniSignature(cb); });
    EXPECT_EQ(javaLines(natives), table);
}

}  // namespace
