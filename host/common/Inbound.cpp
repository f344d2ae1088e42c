#include "host/common/Inbound.h"

#include <algorithm>

#include "game/app/Platform.h"

namespace host {

namespace {

using Values = std::vector<InboundValue>;

int byteLength(const InboundValue& v) {
    return int(std::min<size_t>(v.bytes.size(), 0x7fffffff));
}

// The length argument after a byte array: the array's length when left out,
// and never more than the array holds.
int lengthArg(const Values& v, size_t index) {
    const int have = byteLength(v[index - 1]);
    if (v.size() <= index) return have;
    return std::min(v[index].number, have);
}

}  // namespace

const std::vector<InboundCallback>& inboundCallbacks() {
    using A = InboundArg;
    static const std::vector<InboundCallback> callbacks = {
        {"setCountryLangVername",
         {A::Bytes, A::Bytes, A::Bytes},
         [](const Values& v) {
             setCountryLangVername(v[0].bytes.data(), byteLength(v[0]), v[1].bytes.data(), byteLength(v[1]),
                                   v[2].bytes.data(), byteLength(v[2]));
         }},
        {"setCharge", {A::Int}, [](const Values& v) { setChargeGold(v[0].number); }},
        {"setChargePrices",
         {A::Bytes},
         [](const Values& v) { setChargePrices(v[0].bytes.data(), byteLength(v[0])); }},
        {"setReward", {A::Int}, [](const Values& v) { setRewardGold(v[0].number); }},
        {"setRewardAdGold", {A::Int}, [](const Values& v) { setRewardAdGold(v[0].number); }},
        {"setRewardAdLoaded", {}, [](const Values&) { setRewardAdLoaded(); }},
        {"setSavedData",
         {A::Int, A::Int, A::Byte},
         [](const Values& v) {
             setSavedData(v[0].number, v[1].number, static_cast<signed char>(v[2].number));
         }},
        {"picPngData",
         {A::Int, A::Bytes, A::Length},
         [](const Values& v) {
             // The bytes go through only with a positive length.
             const int length = lengthArg(v, 2);
             setPicImage(v[0].number, length > 0 ? v[1].bytes.data() : nullptr, length);
         }},
        {"galleryCancel", {}, [](const Values&) { galleryCancel(); }},
        {"setGooPlayMessage",
         {A::Bytes},
         [](const Values& v) { setServiceMessage(v[0].bytes.data(), byteLength(v[0])); }},
    };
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

const InboundCallback* findInbound(const std::string& name) {
    for (const InboundCallback& cb : inboundCallbacks()) {
        if (cb.name == name) return &cb;
    }
    return nullptr;
}

}  // namespace host
