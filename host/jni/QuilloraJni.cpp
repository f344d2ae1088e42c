// JNI glue for Android: the library's load hook starts the game, the
// activity's and the more-games class's exported native methods forward to
// the game's handlers, and the static methods of the activity and of the
// agreement class are registered with the static-call facility as
// forwarders into Java, looked up by name and signature on every call (a
// missing class or method is a silent no-op). Byte arrays are copied out;
// a length argument never reaches past its array.
#include <jni.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/host/StaticCall.h"
#include "engine/scene/Director.h"
#include "game/app/AppDelegate.h"
#include "game/app/Platform.h"
#include "game/more/MoreManager.h"
#include "host/common/HostMethods.h"

namespace {

JavaVM* g_vm = nullptr;

JNIEnv* engineEnv() {
    JNIEnv* env = nullptr;
    if (!g_vm) return nullptr;
    if (g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_EDETACHED) {
        if (g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
    }
    return env;
}

std::vector<uint8_t> bytesOf(JNIEnv* env, jbyteArray array) {
    std::vector<uint8_t> out;
    if (!array) return out;
    const jsize n = env->GetArrayLength(array);
    out.resize(size_t(n));
    if (n > 0) env->GetByteArrayRegion(array, 0, n, reinterpret_cast<jbyte*>(out.data()));
    return out;
}

// Calls the Java static method; false results, 0 and "" when it cannot be found.
eng::CallResult callJava(const host::MethodSpec& spec, const eng::CallArgs& args) {
    eng::CallResult result;
    JNIEnv* env = engineEnv();
    if (!env) return result;
    jclass cls = env->FindClass(spec.cls.c_str());
    if (!cls) {
        env->ExceptionClear();
        return result;
    }
    jmethodID method = env->GetStaticMethodID(cls, spec.name.c_str(), spec.signature.c_str());
    if (!method) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return result;
    }
    std::vector<jvalue> values(args.size());
    std::vector<jstring> strings;
    for (size_t i = 0; i < args.size(); ++i) {
        if (const auto* n = std::get_if<int32_t>(&args[i])) {
            values[i].i = *n;
        } else if (const auto* b = std::get_if<int8_t>(&args[i])) {
            values[i].b = *b;
        } else if (const auto* z = std::get_if<bool>(&args[i])) {
            values[i].z = *z ? JNI_TRUE : JNI_FALSE;
        } else {
            jstring s = env->NewStringUTF(std::get<std::string>(args[i]).c_str());
            strings.push_back(s);
            values[i].l = s;
        }
    }
    switch (host::returnKindOf(spec.signature)) {
        case host::ReturnKind::Void:
            env->CallStaticVoidMethodA(cls, method, values.data());
            break;
        case host::ReturnKind::Bool:
            result.boolValue = env->CallStaticBooleanMethodA(cls, method, values.data()) != JNI_FALSE;
            break;
        case host::ReturnKind::Int:
            result.intValue = env->CallStaticIntMethodA(cls, method, values.data());
            break;
        case host::ReturnKind::String: {
            auto s = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, values.data()));
            if (s) {
                const char* chars = env->GetStringUTFChars(s, nullptr);
                if (chars) result.stringValue = chars;
                env->ReleaseStringUTFChars(s, chars);
                env->DeleteLocalRef(s);
            }
            break;
        }
    }
    if (env->ExceptionCheck()) env->ExceptionClear();
    for (jstring s : strings) env->DeleteLocalRef(s);
    env->DeleteLocalRef(cls);
    return result;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    g_vm = vm;
    std::vector<host::MethodSpec> methods = host::activityMethods();
    const std::vector<host::MethodSpec>& agreement = host::agreementMethods();
    methods.insert(methods.end(), agreement.begin(), agreement.end());
    for (const host::MethodSpec& spec : methods) {
        eng::StaticCall::registerMethod(spec.cls, spec.name, spec.signature,
                                        [spec](const eng::CallArgs& args) { return callJava(spec, args); });
    }
    // The callbacks hand their effects to the director's queue from the
    // activity's threads: the director must exist before the first of them.
    eng::Director::getInstance();
    app_native_start();
    return JNI_VERSION_1_6;
}

#define QUILLORA_NATIVE(name) JNIEXPORT void JNICALL Java_com_vantrel_quillora_QuilloraActivity_##name

QUILLORA_NATIVE(setCountryLangVername)
(JNIEnv* env, jobject, jbyteArray country, jbyteArray language, jbyteArray version) {
    const std::vector<uint8_t> c = bytesOf(env, country), l = bytesOf(env, language),
                               v = bytesOf(env, version);
    setCountryLangVername(c.data(), int(c.size()), l.data(), int(l.size()), v.data(), int(v.size()));
}

QUILLORA_NATIVE(setCharge)(JNIEnv*, jobject, jint gold) {
    setChargeGold(gold);
}

QUILLORA_NATIVE(setChargePrices)(JNIEnv* env, jobject, jbyteArray prices) {
    const std::vector<uint8_t> p = bytesOf(env, prices);
    setChargePrices(p.data(), int(p.size()));
}

QUILLORA_NATIVE(setReward)(JNIEnv*, jobject, jint gold) {
    setRewardGold(gold);
}

QUILLORA_NATIVE(setRewardAdGold)(JNIEnv*, jobject, jint gold) {
    setRewardAdGold(gold);
}

QUILLORA_NATIVE(setRewardAdLoaded)(JNIEnv*, jobject) {
    setRewardAdLoaded();
}

QUILLORA_NATIVE(setSavedData)(JNIEnv*, jobject, jint gold, jint items, jbyte review) {
    setSavedData(gold, items, static_cast<signed char>(review));
}

QUILLORA_NATIVE(picPngData)(JNIEnv* env, jobject, jint slot, jbyteArray picture, jint length) {
    const std::vector<uint8_t> bytes = length > 0 ? bytesOf(env, picture) : std::vector<uint8_t>();
    const int n = std::min<int>(length, int(bytes.size()));
    setPicImage(slot, n > 0 ? bytes.data() : nullptr, n);
}

QUILLORA_NATIVE(galleryCancel)(JNIEnv*, jobject) {
    galleryCancel();
}

QUILLORA_NATIVE(setGooPlayMessage)(JNIEnv* env, jobject, jbyteArray message) {
    const std::vector<uint8_t> m = bytesOf(env, message);
    setServiceMessage(m.data(), int(m.size()));
}

#undef QUILLORA_NATIVE

// The more-games class's static native methods. A null string stays null: the
// handler treats it as a missing argument.
JNIEXPORT jint JNICALL Java_com_vantrel_util_MoreManager_NativeMoreSet(JNIEnv* env, jclass, jstring platformKey,
                                                                        jstring imageType, jstring country,
                                                                        jstring ownAppId, jstring fifth,
                                                                        jint layout, jint suppress) {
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
    const char* chars = packageName ? env->GetStringUTFChars(packageName, nullptr) : nullptr;
    const jint result = NativeInstallPackage(chars);
    if (chars) env->ReleaseStringUTFChars(packageName, chars);
    return result;
}

}  // extern "C"
