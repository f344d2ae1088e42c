// The more-games documents (catalogue index and category): any answer of the
// content server is taken or ignored. Requests the documents lead to go to a
// proxy on a closed local port, so they fail at once and nothing leaves the
// machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/net/HttpClient.h"
#include "fuzz/FuzzSupport.h"
#include "game/more/MoreManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
        setenv(name, "http://127.0.0.1:9", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    eng::FileUtils::getInstance()->setWritablePath(fuzz::scratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the document; the rest is its text.
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    MoreManager* manager = MoreManager::getInstance();
    if (data[0] & 1) {
        manager->setMoreJson(text);
    } else {
        manager->setMoreJson_main(text);
    }
    MoreManager::closeInstance();
    eng::AutoreleasePool::instance().drain();  // what a frame would release
    eng::HttpClient::destroyInstance();
    return 0;
}
