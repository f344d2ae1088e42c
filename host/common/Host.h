// Host: what every stand-in for the platform's activity shares. It registers
// a handler for each static method the game calls (the activity's, and any
// class a test or a screen adds), records every call with its arguments in
// call order, writes the host log, answers the boolean, integer and string
// queries, and owns the host thread on which inbound callbacks are made.
//
// Subclasses give the calls their effect (respond) and their default answers.
// Calls arrive on the engine thread; the record may be read from any thread.
//
//     TestHost host;                                   // installs itself
//     host.setAnswer("ump_getConsentProcessEnd", false);
//     ... run frames ...
//     host.logLines()  ->  {"ump_consentRequest", "ump_getConsentProcessEnd", ...}
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/host/StaticCall.h"
#include "host/common/HostMethods.h"
#include "host/common/HostThread.h"

namespace host {

struct RecordedCall {
    std::string cls;
    std::string method;
    std::string signature;
    eng::CallArgs args;
    // The host-log line of the call.
    std::string line() const { return formatCall(method, args); }
};

class Host {
public:
    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Registers every activity method (and those added) with the static-call facility.
    void install();
    // Unregisters them; calls become no-ops again.
    void uninstall();
    // Another static method to record and answer (another host class, say).
    void addMethod(const MethodSpec& method);
    // The first method of that name (any class); false when the host has none.
    bool findMethod(const std::string& name, MethodSpec& out) const;

    // Answers for queries, by method name (any class), from now on.
    void setAnswer(const std::string& method, bool value);
    void setAnswer(const std::string& method, int32_t value);
    void setAnswer(const std::string& method, const std::string& value);
    void setAnswer(const std::string& method, const char* value) { setAnswer(method, std::string(value)); }
    void clearAnswer(const std::string& method);

    // The record, in call order.
    std::vector<RecordedCall> calls() const;
    std::vector<std::string> logLines() const;
    size_t callCount(const std::string& method) const;
    void clearCalls();
    // Also writes each log line to `path` as it happens (flushed per line). False when it cannot be opened.
    bool openLogFile(const std::string& path);
    // Called on the engine thread after each call was recorded (tests use it to look at the state then).
    void setCallObserver(std::function<void(const RecordedCall&)> observer);

    // The next doGalleryCall is answered with this photo file, fitted to
    // 600 x 600 as a phone's gallery does (Gallery.h), from the host thread.
    // Later calls are answered as the host answers them without one.
    void answerNextGallery(const std::string& photoFile);

    HostThread& thread() { return *m_thread; }
    // The host's start as the activity makes it: the language text
    // ("en_US"), its country ("US") and the project's version sent through
    // setCountryLangVername from the host thread; returns once it has run.
    void sendLanguage(const std::string& language);
    // Stops the host thread (pending callbacks dropped) and uninstalls. Subclasses call it in their
    // destructor.
    void shutdown();

protected:
    // The call's effect, on the engine thread; returns the answer for queries.
    // The default answers from the answer table (false, 0, "" when unset).
    virtual eng::CallResult respond(const RecordedCall& call);
    // The answer set with setAnswer, if any.
    bool answerFor(const std::string& method, eng::CallResult& out) const;

private:
    eng::CallResult handle(const MethodSpec& spec, const eng::CallArgs& args);

    mutable std::mutex m_lock;
    std::vector<MethodSpec> m_methods;
    std::vector<std::string> m_installedClasses;
    std::vector<RecordedCall> m_calls;
    std::map<std::string, eng::CallResult> m_answers;
    std::unique_ptr<FILE, int (*)(FILE*)> m_logFile{nullptr, &std::fclose};
    std::function<void(const RecordedCall&)> m_observer;
    std::string m_nextGalleryPhoto;
    std::unique_ptr<HostThread> m_thread;
};

}  // namespace host
