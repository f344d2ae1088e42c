// JavaSoundBackend: effects through the app's Java side (see JavaSoundBackend.h).
#include "platform/android/JavaSoundBackend.h"

#include <algorithm>
#include <cmath>

namespace eng::android {

// The calls below repeat these names and signatures instead of reading them from here, so a change
// to one must be made in both places.
const std::vector<JavaSoundBackend::Method>& JavaSoundBackend::methods() {
    static const std::vector<Method> list = {
        {"load", "(Ljava/lang/String;)Z"},
        {"play", "(Ljava/lang/String;I)V"},
        {"unload", "(Ljava/lang/String;)V"},
        {"pauseAll", "()V"},
        {"resumeAll", "()V"},
        {"release", "()V"},
    };
    return list;
}

// The Java side is told to let go when the engine drops or replaces this backend.
JavaSoundBackend::~JavaSoundBackend() {
    StaticCall::callVoid(kClass, "release", "()V", {});
}

bool JavaSoundBackend::preload(const std::string& fullPath) {
    return StaticCall::callBool(kClass, "load", "(Ljava/lang/String;)Z", {fullPath});
}

void JavaSoundBackend::play(const std::string& fullPath, float volume, float /*pitch*/, float /*pan*/,
                            float gain) {
    // The product is clamped before it is scaled: volume 0.5 with gain 0.5 gives 250, while 0.8
    // with 1.5 makes 1.2 and is sent as 1000. Pitch and pan are not passed on.
    const int thousandths = int(std::lround(std::clamp(volume * gain, 0.0f, 1.0f) * 1000));
    StaticCall::callVoid(kClass, "play", "(Ljava/lang/String;I)V", {fullPath, int32_t(thousandths)});
}

void JavaSoundBackend::unload(const std::string& fullPath) {
    StaticCall::callVoid(kClass, "unload", "(Ljava/lang/String;)V", {fullPath});
}

void JavaSoundBackend::pauseAll() {
    StaticCall::callVoid(kClass, "pauseAll", "()V", {});
}

void JavaSoundBackend::resumeAll() {
    StaticCall::callVoid(kClass, "resumeAll", "()V", {});
}

}  // namespace eng::android
