// A fresh temporary directory per test, removed with its contents afterwards.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Ends with '/'.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The generated content pack of this build.
inline std::string contentDir() {
    return QUILLORA_CONTENT_DIR;
}
// The same pack as one zip archive.
inline std::string contentZip() {
    return QUILLORA_CONTENT_ZIP;
}
// The command that runs this build's quillora executable: under the emulator
// (qemu-user) in a cross build, as CTest runs the tests there.
inline std::string quilloraCommand() {
    const std::string emulator = QUILLORA_EMULATOR;
    return (emulator.empty() ? "" : emulator + " ") + QUILLORA_BINARY_DIR + "/quillora";
}

}  // namespace testsupport
