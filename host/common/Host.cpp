/*
 * Each registered static method gets a handler that leads into handle(), which records the call,
 * writes its log line, runs the observer and then returns an answer. A doGalleryCall with a photo
 * waiting is the exception: the photo goes to the host thread and respond() is skipped. Answers,
 * records, the method list and the waiting photo are shared under m_lock, which is released before
 * the observer, respond() or the registration code runs.
 */
#include "host/common/Host.h"

#include <algorithm>

#include "game/app/Platform.h"
#include "host/common/Gallery.h"

namespace host {

Host::Host() : m_methods(hostMethods()), m_thread(std::make_unique<HostThread>()) {}

// Repeats the shutdown() a subclass has already made without effect: the thread pointer is null by
// then and the class list empty.
Host::~Host() {
    shutdown();
}

void Host::sendLanguage(const std::string& language) {
    // "en_US" splits at index 2 and gives the country "US". At most three characters are taken,
    // and a text without a separator, such as "en", gives an empty country.
    const size_t sep = language.find_first_of("_-");
    const std::string country = sep == std::string::npos ? "" : language.substr(sep + 1, 3);
    const std::string version = QUILLORA_VERSION;
    // The lambda captures the local strings by reference, so this has to wait for it to run before
    // they go out of scope.
    thread().runAndWait([&] {
        setCountryLangVername(reinterpret_cast<const uint8_t*>(country.data()), int(country.size()),
                              reinterpret_cast<const uint8_t*>(language.data()), int(language.size()),
                              reinterpret_cast<const uint8_t*>(version.data()), int(version.size()));
    });
}

void Host::shutdown() {
    m_thread.reset();
    uninstall();
}

void Host::install() {
    // Starting from nothing lets install() be called again after the method list has grown.
    uninstall();
    std::vector<MethodSpec> methods;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Registration works from a copy, so m_lock is not held while calling into StaticCall.
        methods = m_methods;
    }
    for (const MethodSpec& spec : methods) {
        eng::StaticCall::registerMethod(
            spec.cls, spec.name, spec.signature,
            [this, spec](const eng::CallArgs& args) { return handle(spec, args); });
        // Each class is listed once, however many of its methods are registered, because
        // uninstall() works by class.
        if (std::find(m_installedClasses.begin(), m_installedClasses.end(), spec.cls) ==
            m_installedClasses.end())
            m_installedClasses.push_back(spec.cls);
    }
}

void Host::uninstall() {
    for (const std::string& cls : m_installedClasses) eng::StaticCall::unregisterClass(cls);
    m_installedClasses.clear();
}

void Host::addMethod(const MethodSpec& method) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_methods.push_back(method);
    }
    // A non-empty class list doubles as the "installed" flag. Before install() the method is only
    // stored and gets registered later with the rest.
    if (!m_installedClasses.empty()) install();
}

bool Host::findMethod(const std::string& name, MethodSpec& out) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const MethodSpec& m : m_methods) {
        if (m.name == name) {
            // Copied out, since a reference into m_methods could dangle once addMethod() grows the
            // vector.
            out = m;
            return true;
        }
    }
    return false;
}

void Host::setAnswer(const std::string& method, bool value) {
    eng::CallResult r;
    r.boolValue = value;
    // Both fields are filled so the answer suits a boolean or an integer query: true also reads as
    // 1, and in the integer overload 5 also reads as true.
    r.intValue = value ? 1 : 0;
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers[method] = r;
}

void Host::setAnswer(const std::string& method, int32_t value) {
    eng::CallResult r;
    r.intValue = value;
    r.boolValue = value != 0;
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers[method] = r;
}

void Host::setAnswer(const std::string& method, const std::string& value) {
    eng::CallResult r;
    r.stringValue = value;
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers[method] = r;
}

void Host::clearAnswer(const std::string& method) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.erase(method);
}

bool Host::answerFor(const std::string& method, eng::CallResult& out) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_answers.find(method);
    if (it == m_answers.end()) return false;
    // Written only when an answer is set; otherwise `out` keeps what the caller put there, which
    // respond() relies on for its default result.
    out = it->second;
    return true;
}

std::vector<RecordedCall> Host::calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

std::vector<std::string> Host::logLines() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> lines;
    for (const RecordedCall& c : m_calls) lines.push_back(c.line());
    return lines;
}

size_t Host::callCount(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return size_t(std::count_if(m_calls.begin(), m_calls.end(),
                                [&](const RecordedCall& c) { return c.method == method; }));
}

void Host::clearCalls() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

bool Host::openLogFile(const std::string& path) {
    // Mode "w" empties an existing file. If opening fails, the log already in use stays open; on
    // success reset() closes it.
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_logFile.reset(f);
    return true;
}

void Host::setCallObserver(std::function<void(const RecordedCall&)> observer) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_observer = std::move(observer);
}

void Host::answerNextGallery(const std::string& photoFile) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nextGalleryPhoto = photoFile;
}

eng::CallResult Host::respond(const RecordedCall& call) {
    eng::CallResult result;
    answerFor(call.method, result);
    return result;
}

eng::CallResult Host::handle(const MethodSpec& spec, const eng::CallArgs& args) {
    RecordedCall call{spec.cls, spec.name, spec.signature, args};
    std::function<void(const RecordedCall&)> observer;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
        if (m_logFile) {
            const std::string line = call.line() + "\n";
            std::fwrite(line.data(), 1, line.size(), m_logFile.get());
            std::fflush(m_logFile.get());
        }
        // Copied under the lock but called after it is released: m_lock is not recursive, so an
        // observer that calls calls() or setAnswer() would otherwise deadlock.
        observer = m_observer;
    }
    if (observer) observer(call);
    if (const int32_t* slotArg = args.empty() ? nullptr : std::get_if<int32_t>(&args.front());
        slotArg && call.method == "doGalleryCall") {
        std::string photo;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The swap leaves the member empty, so one photo serves one call. An empty path means
            // none is waiting.
            photo.swap(m_nextGalleryPhoto);
        }
        if (!photo.empty()) {
            const int slot = *slotArg;
            // Captured by value because the task may run after this call has returned.
            m_thread->post([slot, photo] { deliverGalleryPhoto(slot, photo); });
            return {};
        }
    }
    return respond(call);
}

}  // namespace host
