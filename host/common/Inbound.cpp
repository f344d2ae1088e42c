/*
 * Copies the compile-time callback table into a list searched by name, derives each callback's JNI
 * signature from its argument kinds, and bounds the photo bytes passed to the game.
 */
#include "host/common/Inbound.h"

namespace host {

const std::vector<InboundCallback>& inboundCallbacks() {
    // Built on the first call and kept for the whole run, so pointers from findInbound stay valid.
    static const std::vector<InboundCallback> callbacks = [] {
        std::vector<InboundCallback> out;
        for (const InboundEntry& entry : inbound::kEntries)
            out.push_back({entry.name,
                           std::vector<InboundArg>(entry.args.begin(), entry.args.begin() + entry.argCount),
                           entry.call});
        return out;
    }();
    return callbacks;
}

std::string jniSignature(const InboundCallback& callback) {
    std::string signature = "(";
    for (InboundArg arg : callback.args) {
        switch (arg) {
            case InboundArg::Int:
            case InboundArg::Length:
                signature += "I";
                break;
            case InboundArg::Byte:
                signature += "B";
                break;
            case InboundArg::Bytes:
                signature += "[B";
                break;
        }
    }
    return signature + ")V";
}

void passPicPngData(int slot, const std::vector<uint8_t>& photo, int length) {
    // Compared in 64 bits so that a huge array size cannot wrap; 10 bytes with length 50 give 10,
    // and length 0 gives a null pointer.
    const int n = int(std::min<int64_t>(length, int64_t(photo.size())));
    setPicImage(slot, n > 0 ? photo.data() : nullptr, n);
}

const InboundCallback* findInbound(const std::string& name) {
    for (const InboundCallback& cb : inboundCallbacks()) {
        if (cb.name == name) return &cb;
    }
    return nullptr;
}

}  // namespace host
