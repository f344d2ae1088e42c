// The store's price text ("p0|p1|...|p5") as the host sends it: whatever the
// bytes, each of the six price slots ends up a terminated text of 0 to 31
// characters.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/scene/Director.h"
#include "fuzz/FuzzSupport.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::memset(ex_szChargeMoney, 'x', sizeof ex_szChargeMoney);
    setChargePrices(data, int(size));
    eng::Director::getInstance()->mainLoop(0);  // the prices reach the globals on the engine thread
    for (const char* price : ex_szChargeMoney) {
        if (price[0] == 'x') continue;  // not set by this input
        fuzz::require(std::memchr(price, 0, 32) != nullptr, "a price is a terminated text");
    }
    return 0;
}
