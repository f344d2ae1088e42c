// JNI glue for Android: the library's load hook, the activity's native
// callbacks (registered at load from the inbound table, host/common/Inbound.h,
// whose entries forward to the game's handlers), the more-games class's
// exported native methods, and the static methods of the activity and of the
// agreement class registered with the static-call facility as calls into Java.
//
// The load hook looks the host classes up once and keeps global references:
// a thread attached later sees only the system class loader, so a lookup by
// name there would miss classes of the app's own loader. The methods are
// looked up on those classes at every call; a missing class or method makes
// the call a silent no-op. A thread that is not attached yet is attached as
// a daemon, so the JVM can always exit, and detached when it ends. After
// every call into Java a pending exception is logged and cleared before the
// next JNI call: a throwing host method costs its answer (false, 0, ""), and
// the game goes on.
//
// Inbound callbacks hold the engine's inbound scope (AndroidEngine.h): before
// nativeInit or after nativeDestroy they are dropped. Byte arrays are copied
// out; a length argument never reaches past its array.
#include <jni.h>
#include <pthread.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/host/StaticCall.h"
#include "game/app/AppDelegate.h"
#include "game/app/Platform.h"
#include "game/more/MoreManager.h"
#include "host/common/HostMethods.h"
#include "host/common/Inbound.h"
#include "platform/android/AndroidEngine.h"
#include "platform/android/JavaSoundBackend.h"

namespace {

constexpr const char* kTag = "jni";

JavaVM* g_vm = nullptr;
// Global references of the host classes found at load, by JNI class name.
std::map<std::string, jclass> g_classes;
// The engine class, whose static requestFrame() asks the view for a frame.
jclass g_engineClass = nullptr;

// Threads the glue attached are detached when they end (the key's destructor).
pthread_key_t g_attachedKey;
pthread_once_t g_attachedKeyOnce = PTHREAD_ONCE_INIT;

void makeAttachedKey() {
    pthread_key_create(&g_attachedKey, [](void*) {
        if (g_vm) g_vm->DetachCurrentThread();
    });
}

JNIEnv* engineEnv() {
    JNIEnv* env = nullptr;
    if (!g_vm) return nullptr;
    const jint state = g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) return env;
    if (state != JNI_EDETACHED) return nullptr;
    // A daemon, so the JVM never waits for it; detached when it ends.
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("quillora-native"), nullptr};
    if (g_vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    pthread_once(&g_attachedKeyOnce, makeAttachedKey);
    pthread_setspecific(g_attachedKey, env);
    return env;
}

// The pending exception's text, cleared; "" when there is none.
std::string takeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return "";
    env->ExceptionClear();
    std::string text = "an exception";
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID toString =
        throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    jstring description = toString ? static_cast<jstring>(env->CallObjectMethod(thrown, toString)) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (description) {
        if (const char* chars = env->GetStringUTFChars(description, nullptr)) {
            text = chars;
            env->ReleaseStringUTFChars(description, chars);
        } else {
            env->ExceptionClear();
        }
    }
    if (description) env->DeleteLocalRef(description);
    if (throwable) env->DeleteLocalRef(throwable);
    env->DeleteLocalRef(thrown);
    return text;
}

// True when a call left an exception (logged and cleared).
bool threw(JNIEnv* env, const host::MethodSpec& spec) {
    if (!env->ExceptionCheck()) return false;
    const std::string text = takeException(env);
    eng::logf(eng::LogLevel::Error, kTag, "%s.%s%s threw %s", spec.cls.c_str(), spec.name.c_str(),
              spec.signature.c_str(), text.c_str());
    return true;
}

std::vector<uint8_t> bytesOf(JNIEnv* env, jbyteArray array) {
    std::vector<uint8_t> out;
    if (!array) return out;
    const jsize n = env->GetArrayLength(array);
    out.resize(size_t(n));
    if (n > 0) env->GetByteArrayRegion(array, 0, n, reinterpret_cast<jbyte*>(out.data()));
    return out;
}

// Calls the Java static method; false results, 0 and "" when it cannot be found or throws.
eng::CallResult callJava(const host::MethodSpec& spec, const eng::CallArgs& args) {
    eng::CallResult result;
    const auto found = g_classes.find(spec.cls);
    if (found == g_classes.end()) return result;
    jclass cls = found->second;
    JNIEnv* env = engineEnv();
    if (!env) return result;
    jmethodID method = env->GetStaticMethodID(cls, spec.name.c_str(), spec.signature.c_str());
    if (!method) {
        env->ExceptionClear();
        return result;
    }
    std::vector<jvalue> values(args.size());
    std::vector<jstring> strings;
    bool ready = true;
    for (size_t i = 0; i < args.size() && ready; ++i) {
        if (const auto* n = std::get_if<int32_t>(&args[i])) {
            values[i].i = *n;
        } else if (const auto* b = std::get_if<int8_t>(&args[i])) {
            values[i].b = *b;
        } else if (const auto* z = std::get_if<bool>(&args[i])) {
            values[i].z = *z ? JNI_TRUE : JNI_FALSE;
        } else {
            jstring text = env->NewStringUTF(std::get<std::string>(args[i]).c_str());
            ready = text && !threw(env, spec);
            if (text) strings.push_back(text);
            values[i].l = text;
        }
    }
    if (ready) {
        switch (host::returnKindOf(spec.signature)) {
            case host::ReturnKind::Void:
                env->CallStaticVoidMethodA(cls, method, values.data());
                threw(env, spec);
                break;
            case host::ReturnKind::Bool: {
                const jboolean answer = env->CallStaticBooleanMethodA(cls, method, values.data());
                if (!threw(env, spec)) result.boolValue = answer != JNI_FALSE;
                break;
            }
            case host::ReturnKind::Int: {
                const jint answer = env->CallStaticIntMethodA(cls, method, values.data());
                if (!threw(env, spec)) result.intValue = answer;
                break;
            }
            case host::ReturnKind::String: {
                auto answer = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, values.data()));
                if (!threw(env, spec) && answer) {
                    if (const char* chars = env->GetStringUTFChars(answer, nullptr)) {
                        result.stringValue = chars;
                        env->ReleaseStringUTFChars(answer, chars);
                    } else {
                        env->ExceptionClear();
                    }
                }
                if (answer) env->DeleteLocalRef(answer);
                break;
            }
        }
    }
    for (jstring text : strings) env->DeleteLocalRef(text);
    return result;
}

// Any thread: QuilloraEngine.requestFrame(), which asks the view that draws
// on demand for a frame. Without the method nothing happens.
void requestViewFrame() {
    JNIEnv* env = g_engineClass ? engineEnv() : nullptr;
    if (!env) return;
    const host::MethodSpec& spec = host::requestFrameMethod();
    jmethodID method = env->GetStaticMethodID(g_engineClass, spec.name.c_str(), spec.signature.c_str());
    if (!method) {
        env->ExceptionClear();
        return;
    }
    env->CallStaticVoidMethod(g_engineClass, method);
    if (env->ExceptionCheck()) {
        const std::string text = takeException(env);
        eng::logf(eng::LogLevel::Error, kTag, "QuilloraEngine.requestFrame threw %s", text.c_str());
    }
}

// ---- the activity's native callbacks, registered from the inbound table

// A JNI argument as the inbound table's value; arrays are copied out.
host::InboundValue valueOf(JNIEnv*, jint n) {
    return host::InboundValue::num(n);
}
host::InboundValue valueOf(JNIEnv*, jbyte b) {
    return host::InboundValue::num(b);
}
host::InboundValue valueOf(JNIEnv* env, jbyteArray bytes) {
    return host::InboundValue::data(bytesOf(env, bytes));
}

// The JNI type of each argument kind.
template <host::InboundArg Kind>
struct JniTypeOf {
    using type = jint;  // Int, Length
};
template <>
struct JniTypeOf<host::InboundArg::Byte> {
    using type = jbyte;
};
template <>
struct JniTypeOf<host::InboundArg::Bytes> {
    using type = jbyteArray;
};

// The native method of table entry `Index`, with the JNI parameters of its
// argument kinds: the values made, then the entry's handler inside the
// inbound scope.
template <size_t Index, class... J>
void JNICALL inboundNative([[maybe_unused]] JNIEnv* env, jclass, J... args) {
    const host::InboundEntry& entry = host::inbound::kEntries[Index];
    eng::android::InboundScope scope(entry.name);
    if (!scope.open()) return;
    entry.call({valueOf(env, args)...});
}

// The native of entry `Index`, its parameter types read from the entry's argument kinds.
template <size_t Index, size_t... Arg>
void* inboundNativeOf(std::index_sequence<Arg...>) {
    constexpr const host::InboundEntry& entry = host::inbound::kEntries[Index];
    return reinterpret_cast<void*>(&inboundNative<Index, typename JniTypeOf<entry.args[Arg]>::type...>);
}

// Registers every entry of the inbound table as a native method of the
// activity class, by its name and signature. One that cannot be registered
// (the class lacks it) is logged; the others still are.
template <size_t... Index>
void registerInbound(JNIEnv* env, jclass activity, std::index_sequence<Index...>) {
    const JNINativeMethod methods[] = {
        {const_cast<char*>(host::inbound::kEntries[Index].name), nullptr,
         inboundNativeOf<Index>(std::make_index_sequence<host::inbound::kEntries[Index].argCount>())}...};
    const std::vector<host::InboundCallback>& callbacks = host::inboundCallbacks();
    for (size_t i = 0; i < sizeof...(Index); ++i) {
        JNINativeMethod method = methods[i];
        const std::string signature = host::jniSignature(callbacks[i]);
        method.signature = const_cast<char*>(signature.c_str());
        if (env->RegisterNatives(activity, &method, 1) != JNI_OK) {
            env->ExceptionClear();
            eng::logf(eng::LogLevel::Warn, kTag, "native %s%s of %s not registered", method.name,
                      method.signature, kHostClass);
        }
    }
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    g_vm = vm;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    // The host's methods, and the sound class's, which plays the engine's effects.
    std::vector<host::MethodSpec> methods = host::hostMethods();
    for (const auto& m : eng::android::JavaSoundBackend::methods())
        methods.push_back({eng::android::JavaSoundBackend::kClass, m.name, m.signature});
    std::vector<std::string> looked;
    for (const host::MethodSpec& spec : methods) {
        if (std::find(looked.begin(), looked.end(), spec.cls) != looked.end()) continue;
        looked.push_back(spec.cls);
        // Called from System.load: the lookup sees the loader of the class that loads the library.
        jclass local = env->FindClass(spec.cls.c_str());
        if (!local) {
            env->ExceptionClear();
            eng::logf(eng::LogLevel::Warn, kTag, "host class %s not found: its calls do nothing",
                      spec.cls.c_str());
            continue;
        }
        g_classes[spec.cls] = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    if (jclass engine = env->FindClass(host::requestFrameMethod().cls.c_str())) {
        g_engineClass = static_cast<jclass>(env->NewGlobalRef(engine));
        env->DeleteLocalRef(engine);
    } else {
        env->ExceptionClear();
    }
    for (const host::MethodSpec& spec : methods) {
        eng::StaticCall::registerMethod(spec.cls, spec.name, spec.signature,
                                        [spec](const eng::CallArgs& args) { return callJava(spec, args); });
    }
    if (const auto activity = g_classes.find(kHostClass); activity != g_classes.end())
        registerInbound(env, activity->second,
                        std::make_index_sequence<std::size(host::inbound::kEntries)>());
    eng::android::setApp(quilloraApp(), requestViewFrame);
    return JNI_VERSION_1_6;
}

// The more-games class's static native methods. A null string stays null: the
// handler treats it as a missing argument.
JNIEXPORT jint JNICALL Java_com_vantrel_util_MoreManager_NativeMoreSet(JNIEnv* env, jclass,
                                                                       jstring platformKey, jstring imageType,
                                                                       jstring country, jstring ownAppId,
                                                                       jstring fifth, jint layout,
                                                                       jint suppress) {
    eng::android::InboundScope scope("NativeMoreSet");
    if (!scope.open()) return 0;
    jstring strings[5] = {platformKey, imageType, country, ownAppId, fifth};
    const char* chars[5] = {};
    for (int i = 0; i < 5; ++i) {
        if (strings[i]) chars[i] = env->GetStringUTFChars(strings[i], nullptr);
    }
    const jint result = NativeMoreSet(chars[0], chars[1], chars[2], chars[3], chars[4], layout, suppress);
    for (int i = 0; i < 5; ++i) {
        if (chars[i]) env->ReleaseStringUTFChars(strings[i], chars[i]);
    }
    return result;
}

JNIEXPORT jint JNICALL Java_com_vantrel_util_MoreManager_NativeInstallPackage(JNIEnv* env, jclass,
                                                                              jstring packageName) {
    eng::android::InboundScope scope("NativeInstallPackage");
    if (!scope.open()) return 0;
    const char* chars = packageName ? env->GetStringUTFChars(packageName, nullptr) : nullptr;
    const jint result = NativeInstallPackage(chars);
    if (chars) env->ReleaseStringUTFChars(packageName, chars);
    return result;
}

}  // extern "C"
