// JavaSoundBackend: the engine's effects on a phone, played by the app's Java
// side (com.vantrel.quillora.QuilloraSound, which hands them to the
// platform's SoundPool: it decodes short effects once and mixes them on every
// device). Each call is a static method of that class, reached through the
// engine's static-call facility (the JNI glue registers them), so a build or
// an app without the class plays nothing and nothing fails.
//
//     load (Ljava/lang/String;)Z      preload: the full path of the effect
//     play (Ljava/lang/String;I)V     one play, the volume in thousandths
//     unload (Ljava/lang/String;)V
//     pauseAll ()V, resumeAll ()V     background / foreground
//     release ()V                     the backend goes (the engine's shut-down)
//
// Not here: music, looping, pan and pitch (the game plays neither).
#pragma once

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/host/StaticCall.h"

namespace eng::android {

class JavaSoundBackend : public AudioBackend {
public:
    static constexpr const char* kClass = "com/vantrel/quillora/QuilloraSound";
    struct Method {
        const char* name;
        const char* signature;
    };
    // The class's static methods the backend calls (for the glue to register).
    static const std::vector<Method>& methods();

    ~JavaSoundBackend() override;
    bool preload(const std::string& fullPath) override;
    void play(const std::string& fullPath, float volume, float pitch, float pan, float gain) override;
    void unload(const std::string& fullPath) override;
    void pauseAll() override;
    void resumeAll() override;
};

}  // namespace eng::android
