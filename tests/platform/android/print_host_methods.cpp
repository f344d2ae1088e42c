// Prints every Java method the JNI glue calls, one "class name signature"
// line each, for the release shrinking test: the host methods' table it
// registers, the engine class's frame request and the sound class's methods;
// then the native methods it registers at load (the activity's inbound
// callbacks), one "native class name signature" line each.
#include <cstdio>
#include <vector>

#include "game/app/Platform.h"
#include "host/common/HostMethods.h"
#include "host/common/Inbound.h"
#include "platform/android/JavaSoundBackend.h"

int main() {
    std::vector<host::MethodSpec> called = host::hostMethods();
    called.push_back(host::requestFrameMethod());
    for (const auto& m : eng::android::JavaSoundBackend::methods())
        called.push_back({eng::android::JavaSoundBackend::kClass, m.name, m.signature});
    for (const host::MethodSpec& m : called)
        std::printf("%s %s %s\n", m.cls.c_str(), m.name.c_str(), m.signature.c_str());
    for (const host::InboundCallback& cb : host::inboundCallbacks())
        std::printf("native %s %s %s\n", kHostClass, cb.name.c_str(), host::jniSignature(cb).c_str());
    return 0;
}
