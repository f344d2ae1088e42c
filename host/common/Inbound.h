// The ten callbacks the host activity calls into the game, by their exported
// method names ("setCharge", "picPngData", ...), with their argument kinds, so
// that a host or a script can call any of them from a list of values. Each
// entry forwards to the game's handler (game/app/Platform.h); on Android the
// JNI glue registers each entry as the activity's native method of that name.
//
//     const InboundCallback* cb = findInbound("setCharge");
//     cb->call({InboundValue::num(500)});
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/app/Platform.h"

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

using InboundValues = std::vector<InboundValue>;

// The table itself, one entry a callback, known at compile time so that the
// JNI glue makes exactly one native method for each entry (by its name and
// argument kinds). Hosts and scripts use inboundCallbacks() below.
struct InboundEntry {
    static constexpr size_t kMaxArgs = 3;
    const char* name;
    size_t argCount;
    std::array<InboundArg, kMaxArgs> args;
    void (*call)(const InboundValues&);  // values match `args` (a trailing Length may be missing)
};

// picPngData as every host delivers it (the table's row): the first
// `length` bytes of the photo, never more than the array holds, and no bytes
// at all unless the length is positive.
void passPicPngData(int slot, const std::vector<uint8_t>& photo, int length);

namespace inbound {

inline int byteLength(const InboundValue& v) {
    return int(std::min<size_t>(v.bytes.size(), 0x7fffffff));
}

using A = InboundArg;
using V = InboundValues;

template <InboundArg... Kinds>
constexpr InboundEntry entry(const char* name, void (*call)(const V&)) {
    static_assert(sizeof...(Kinds) <= InboundEntry::kMaxArgs, "more arguments than an entry holds");
    return {name, sizeof...(Kinds), {Kinds...}, call};
}

inline constexpr InboundEntry kEntries[] = {
    entry<A::Bytes, A::Bytes, A::Bytes>("setCountryLangVername",
                                        [](const V& v) {
                                            setCountryLangVername(v[0].bytes.data(), byteLength(v[0]),
                                                                  v[1].bytes.data(), byteLength(v[1]),
                                                                  v[2].bytes.data(), byteLength(v[2]));
                                        }),
    entry<A::Int>("setCharge", [](const V& v) { setChargeGold(v[0].number); }),
    entry<A::Bytes>("setChargePrices",
                    [](const V& v) { setChargePrices(v[0].bytes.data(), byteLength(v[0])); }),
    entry<A::Int>("setReward", [](const V& v) { setRewardGold(v[0].number); }),
    entry<A::Int>("setRewardAdGold", [](const V& v) { setRewardAdGold(v[0].number); }),
    entry<>("setRewardAdLoaded", [](const V&) { setRewardAdLoaded(); }),
    entry<A::Int, A::Int, A::Byte>(
        "setSavedData",
        [](const V& v) { setSavedData(v[0].number, v[1].number, static_cast<signed char>(v[2].number)); }),
    entry<A::Int, A::Bytes, A::Length>("picPngData",
                                       [](const V& v) {
                                           // A length left out is the array's.
                                           passPicPngData(v[0].number, v[1].bytes,
                                                          v.size() > 2 ? v[2].number : byteLength(v[1]));
                                       }),
    entry<>("galleryCancel", [](const V&) { galleryCancel(); }),
    entry<A::Bytes>("setGooPlayMessage",
                    [](const V& v) { setServiceMessage(v[0].bytes.data(), byteLength(v[0])); }),
};

}  // namespace inbound

struct InboundCallback {
    std::string name;
    std::vector<InboundArg> args;
    // Calls the handler; values match `args` (a trailing Length may be missing).
    std::function<void(const std::vector<InboundValue>&)> call;
};

// The table's entries, in its order.
const std::vector<InboundCallback>& inboundCallbacks();
// The JNI signature of the activity's native method for `callback`
// ("(I[BI)V" for picPngData): ints and lengths are I, a byte B, an array [B.
std::string jniSignature(const InboundCallback& callback);
// Null for an unknown name.
const InboundCallback* findInbound(const std::string& name);

}  // namespace host
