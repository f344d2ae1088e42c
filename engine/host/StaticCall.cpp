// StaticCall: the in-process registry of host methods (see StaticCall.h).
// The registry is locked because hosts register from their own threads; a
// handler runs outside the lock so it may call or register methods itself.
#include "engine/host/StaticCall.h"

#include <map>
#include <mutex>
#include <tuple>

namespace eng {

namespace {

using Key = std::tuple<std::string, std::string, std::string>;

struct Registry {
    std::mutex lock;
    std::map<Key, StaticMethod> methods;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The handler for the exact (class, method, signature), or an empty function.
StaticMethod find(const std::string& cls, const std::string& method, const std::string& signature) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.methods.find(Key(cls, method, signature));
    return it == r.methods.end() ? StaticMethod() : it->second;
}

}  // namespace

void StaticCall::registerMethod(const std::string& cls, const std::string& method,
                                const std::string& signature, StaticMethod handler) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (handler)
        r.methods[Key(cls, method, signature)] = std::move(handler);
    else
        r.methods.erase(Key(cls, method, signature));
}

void StaticCall::unregisterClass(const std::string& cls) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.methods.begin(); it != r.methods.end();) {
        if (std::get<0>(it->first) == cls)
            it = r.methods.erase(it);
        else
            ++it;
    }
}

void StaticCall::clear() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.methods.clear();
}

bool StaticCall::hasMethod(const std::string& cls, const std::string& method, const std::string& signature) {
    return bool(find(cls, method, signature));
}

void StaticCall::callVoid(const std::string& cls, const std::string& method, const std::string& signature,
                          const CallArgs& args) {
    if (StaticMethod fn = find(cls, method, signature)) fn(args);
}

bool StaticCall::callBool(const std::string& cls, const std::string& method, const std::string& signature,
                          const CallArgs& args) {
    StaticMethod fn = find(cls, method, signature);
    return fn ? fn(args).boolValue : false;
}

std::string StaticCall::callString(const std::string& cls, const std::string& method,
                                   const std::string& signature, const CallArgs& args) {
    StaticMethod fn = find(cls, method, signature);
    return fn ? fn(args).stringValue : std::string();
}

}  // namespace eng
