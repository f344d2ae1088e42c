// Prints every Java method the JNI glue calls, one "class name signature"
// line each, for the release shrinking test: the host methods' table it
// registers, the engine class's frame request and the sound class's methods.
#include <cstdio>
#include <vector>

#include "host/common/HostMethods.h"
#include "platform/android/JavaSoundBackend.h"

int main() {
    std::vector<host::MethodSpec> called = host::hostMethods();
    called.push_back(host::requestFrameMethod());
    for (const auto& m : eng::android::JavaSoundBackend::methods())
        called.push_back({eng::android::JavaSoundBackend::kClass, m.name, m.signature});
    for (const host::MethodSpec& m : called)
        std::printf("%s %s %s\n", m.cls.c_str(), m.name.c_str(), m.signature.c_str());
    return 0;
}
