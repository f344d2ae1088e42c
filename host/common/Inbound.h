// The ten callbacks the host activity calls into the game, by their exported
// method names ("setCharge", "picPngData", ...), with their argument kinds, so
// that a host or a script can call any of them from a list of values. Each
// entry forwards to the game's handler (game/app/Platform.h).
//
//     const InboundCallback* cb = findInbound("setCharge");
//     cb->call({InboundValue::number(500)});
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Int: a 32-bit integer; Byte: a signed byte; Bytes: a byte array; Length: the
// length of the byte array before it (may be left out: the array's length).
enum class InboundArg { Int, Byte, Bytes, Length };

struct InboundValue {
    int32_t number = 0;
    std::vector<uint8_t> bytes;
    static InboundValue num(int32_t n) {
        InboundValue v;
        v.number = n;
        return v;
    }
    static InboundValue data(std::vector<uint8_t> b) {
        InboundValue v;
        v.bytes = std::move(b);
        return v;
    }
};

struct InboundCallback {
    std::string name;
    std::vector<InboundArg> args;
    // Calls the handler; values match `args` (a trailing Length may be missing).
    std::function<void(const std::vector<InboundValue>&)> call;
};

const std::vector<InboundCallback>& inboundCallbacks();
// The JNI signature of the activity's native method for `callback`
// ("(I[BI)V" for picPngData): ints and lengths are I, a byte B, an array [B.
std::string jniSignature(const InboundCallback& callback);
// Null for an unknown name.
const InboundCallback* findInbound(const std::string& name);

}  // namespace host
