#include "host/common/Inbound.h"

#include <algorithm>

#include "game/app/Platform.h"

namespace host {

namespace {

using Values = std::vector<InboundValue>;

int byteLength(const InboundValue& v) {
    return int(std::min<size_t>(v.bytes.size(), 0x7fffffff));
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
             // A length left out is the array's.
             passPicPngData(v[0].number, v[1].bytes, v.size() > 2 ? v[2].number : byteLength(v[1]));
         }},
        {"galleryCancel", {}, [](const Values&) { galleryCancel(); }},
        {"setGooPlayMessage",
         {A::Bytes},
         [](const Values& v) { setServiceMessage(v[0].bytes.data(), byteLength(v[0])); }},
    };
    return callbacks;
}

void passPicPngData(int slot, const std::vector<uint8_t>& photo, int length) {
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
