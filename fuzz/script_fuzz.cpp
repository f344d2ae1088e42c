// The runner's script parser: any text is parsed into commands or refused
// with "LINE: reason".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "host/runner/Script.h"
#include "host/test/TestHost.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept until the process ends, so every later parse is given the
    // same host object.
    static const std::unique_ptr<host::TestHost> host = std::make_unique<host::TestHost>();
    std::vector<runner::ScriptCommand> commands;
    std::string error;
    // Only parsing is under test: the commands of an accepted script are dropped, not run. The
    // error text is checked only when the parser returns false.
    if (!runner::parseScript(std::string(reinterpret_cast<const char*>(data), size), fuzz::scratchDir(),
                             *host, commands, error))
        fuzz::require(!error.empty(), "a refused script says why");
    return 0;
}
