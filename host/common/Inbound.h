// The ten callbacks the host activity calls into the game, by their exported
// method names ("setCharge", "picPngData", ...), with their argument kinds, so
// that a host or a script can call any of them from a list of values. Each
// entry forwards to the game's handler (game/app/Platform.h).
//
//     const InboundCallback* cb = findInbound("setCharge");
//     cb->call({InboundValue::num(500)});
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
// Null for an unknown name.
const InboundCallback* findInbound(const std::string& name);

// picPngData as every host delivers it (the table's row, the JNI glue): the
// first `length` bytes of the photo, never more than the array holds, and no
// bytes at all unless the length is positive.
void passPicPngData(int slot, const std::vector<uint8_t>& photo, int length);

}  // namespace host
