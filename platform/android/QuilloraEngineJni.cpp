// The native methods of com.vantrel.quillora.QuilloraEngine, the class an
// activity's GL view calls (docs/android.md): each hands over to the engine's
// Android entry points (AndroidEngine.h).
#include <jni.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/net/CaCertificates.h"
#include "platform/android/AndroidEngine.h"

namespace {

// The text of a Java string; false when it is null or cannot be read.
bool textOf(JNIEnv* env, jstring value, std::string& out) {
    if (!value) return false;
    const char* chars = env->GetStringUTFChars(value, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return false;
    }
    out = chars;
    env->ReleaseStringUTFChars(value, chars);
    return true;
}

}  // namespace

#define QUILLORA_ENGINE(ret, name) JNIEXPORT ret JNICALL Java_com_vantrel_quillora_QuilloraEngine_##name

extern "C" {

QUILLORA_ENGINE(jboolean, nativeInit)(JNIEnv* env, jclass, jstring writableDir, jstring contentSource) {
    std::string writable, content;
    if (!textOf(env, writableDir, writable) || !textOf(env, contentSource, content)) {
        eng::logLine(eng::LogLevel::Error, "android", "nativeInit: a directory is null or unreadable");
        return JNI_FALSE;
    }
    return eng::android::init(writable, content) ? JNI_TRUE : JNI_FALSE;
}

QUILLORA_ENGINE(void, nativeSurfaceCreated)(JNIEnv*, jclass) {
    eng::android::surfaceCreated();
}

QUILLORA_ENGINE(void, nativeSurfaceChanged)(JNIEnv*, jclass, jint width, jint height) {
    eng::android::surfaceChanged(width, height);
}

QUILLORA_ENGINE(void, nativeDrawFrame)(JNIEnv*, jclass) {
    eng::android::drawFrame();
}

QUILLORA_ENGINE(jint, nativeNextFrameMillis)(JNIEnv*, jclass) {
    return eng::android::nextFrameMillis();
}

QUILLORA_ENGINE(void, nativeTouch)(JNIEnv*, jclass, jint action, jint pointerId, jfloat x, jfloat y) {
    eng::android::touch(action, pointerId, x, y);
}

// The arrays are copied out; pointers beyond the shortest array are not taken.
QUILLORA_ENGINE(void, nativeTouches)
(JNIEnv* env, jclass, jint action, jintArray ids, jfloatArray xs, jfloatArray ys) {
    if (!ids || !xs || !ys) return;
    const jsize count =
        std::min({env->GetArrayLength(ids), env->GetArrayLength(xs), env->GetArrayLength(ys)});
    if (count <= 0) return;
    const auto n = static_cast<size_t>(count);
    std::vector<jint> idValues(n);
    std::vector<jfloat> xValues(n), yValues(n);
    env->GetIntArrayRegion(ids, 0, count, idValues.data());
    env->GetFloatArrayRegion(xs, 0, count, xValues.data());
    env->GetFloatArrayRegion(ys, 0, count, yValues.data());
    static_assert(sizeof(jint) == sizeof(int) && sizeof(jfloat) == sizeof(float), "JNI types are C's");
    eng::android::touches(action, int(count), idValues.data(), xValues.data(), yValues.data());
}

QUILLORA_ENGINE(void, nativeBackKey)(JNIEnv*, jclass) {
    eng::android::backKey();
}

QUILLORA_ENGINE(void, nativePause)(JNIEnv*, jclass) {
    eng::android::pause();
}

QUILLORA_ENGINE(void, nativeResume)(JNIEnv*, jclass) {
    eng::android::resume();
}

QUILLORA_ENGINE(void, nativeTrimMemory)(JNIEnv*, jclass, jint level) {
    eng::android::trimMemory(level);
}

QUILLORA_ENGINE(void, nativeDestroy)(JNIEnv*, jclass) {
    eng::android::destroy();
}

// Any thread: a PEM bundle of CA certificates for HTTPS instead of the
// system's store; null or "" goes back to the system's.
QUILLORA_ENGINE(void, nativeSetCaBundle)(JNIEnv* env, jclass, jstring pemFile) {
    std::string bundle;
    if (pemFile && !textOf(env, pemFile, bundle)) return;
    eng::setCaCertificates({bundle, ""});
}

}  // extern "C"

#undef QUILLORA_ENGINE
