// Prints every Java method the JNI glue calls, one "class name signature"
// line each, for the release shrinking test: the host methods' table it
// registers and the engine class's frame request.
#include <cstdio>
#include <vector>

#include "host/common/HostMethods.h"

int main() {
    std::vector<host::MethodSpec> called = host::hostMethods();
    called.push_back(host::requestFrameMethod());
    for (const host::MethodSpec& m : called)
        std::printf("%s %s %s\n", m.cls.c_str(), m.name.c_str(), m.signature.c_str());
    return 0;
}
