// The native methods of com.vantrel.quillora.QuilloraEngine, the class an
// activity's GL view calls (docs/android.md): each hands over to the engine's
// Android entry points (AndroidEngine.h).
#include <jni.h>

#include <string>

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

QUILLORA_ENGINE(void, nativeTouch)(JNIEnv*, jclass, jint action, jint pointerId, jfloat x, jfloat y) {
    eng::android::touch(action, pointerId, x, y);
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
