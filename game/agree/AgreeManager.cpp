/*
 * Decides whether a device set to Korean must show the agreement scene, and keeps the stored
 * policy version up to date. is_AgreeSceneView comes first: it resets the state, reads the
 * settings and may start a download, whose answer reaches json_proc through the HTTP callback. The
 * answer never changes the decision already returned; a new policy version zeroes the stored one,
 * so the scene appears at the next check. cdn_data_save records an agreement, using the received
 * values if a document was processed and fixed ones otherwise.
 */
#include "game/agree/AgreeManager.h"

#include <json/json.h>  // Required for: Json::Value

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/Log.h"
#include "engine/host/StaticCall.h"
#include "engine/io/JsonDocument.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"

namespace {

constexpr const char* kKeySaveTime = "AGREE_SAVETIME";
// 0, which also stands for a missing entry, means that no agreement is in force, and the scene is
// shown.
constexpr const char* kKeyPolicyVer = "POLICY_VER";
constexpr const char* kKeyChkDay = "CDN_CHKDAY";
constexpr const char* kPolicyPath = "/policy_ver_check/policy.json";

// Stored when the player agrees before any policy document has arrived.
constexpr int32_t kFallbackVersion = 20220101;
constexpr int32_t kFallbackChkDay = 7;

// The policy document is a few dozen bytes; anything far larger is not one.
constexpr size_t kMaxDocumentBytes = 64u << 10;
constexpr long kConnectTimeoutMs = 5000;
constexpr long kTotalTimeoutMs = 10000;

// Both addresses live outside the instance, so they outlast closeInstance.
std::string g_strCdnAddress;
std::string g_strPolicySiteAddress;

// Lets the path, which starts with a slash, be appended without doubling it. A base made only of
// slashes becomes empty, which cdn_connect takes as not configured.
std::string withoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// An integer member, or `fallback` when it is absent or not an integer.
int32_t intMember(const Json::Value& root, const char* key, int32_t fallback) {
    // The const lookup yields a null value for a missing key and adds nothing, but root must be an
    // object. A string "5" or a number beyond 32 bits, such as 3000000000, gives the fallback.
    const Json::Value& v = root[key];
    return v.isInt() ? v.asInt() : fallback;
}

}  // namespace

// ---- host calls

std::string agm_getDeviceLanguage() {
    return eng::StaticCall::callString(kAgreeHostClass, "agm_getLanguage", "()Ljava/lang/String;", {});
}

std::string agm_getPackageName() {
    return eng::StaticCall::callString(kAgreeHostClass, "agm_getPackage", "()Ljava/lang/String;", {});
}

void agm_openUrl(const std::string& url) {
    eng::StaticCall::callVoid(kAgreeHostClass, "agm_openUrl", "(Ljava/lang/String;)V", {url});
}

std::string agm_urlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Works byte by byte, so a UTF-8 letter becomes several escapes: byte 0xEA gives %EA and a
    // space %20. The unsigned type keeps the table index within 0 to 15.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// ---- singleton and deployment settings

AgreeManager* AgreeManager::m_pInstance = nullptr;

AgreeManager* AgreeManager::getInstance() {
    return eng::refSingleton(m_pInstance);
}

void AgreeManager::closeInstance() {
    eng::closeRefSingleton(m_pInstance);
}

AgreeManager::~AgreeManager() {
    // Clears the pointer only if it refers to this object, so destroying another instance doesn't
    // lose the current one.
    if (m_pInstance == this) m_pInstance = nullptr;
}

void AgreeManager::setCdnAddress(const std::string& base) {
    g_strCdnAddress = withoutTrailingSlash(base);
}
void AgreeManager::setPolicySiteAddress(const std::string& base) {
    g_strPolicySiteAddress = base;
}
const std::string& AgreeManager::getCdnAddress() {
    return g_strCdnAddress;
}
const std::string& AgreeManager::getPolicySiteAddress() {
    return g_strPolicySiteAddress;
}

// ---- decision

bool AgreeManager::is_AgreeSceneView() {
    std::string language = agm_getDeviceLanguage();
    // Compares just the first two letters, in either case, so "ko", "KO" and "ko-KR" all pass. For
    // other languages no state changes and no download starts.
    if (language.size() < 2 || std::tolower((unsigned char)language[0]) != 'k' ||
        std::tolower((unsigned char)language[1]) != 'o') {
        return false;
    }

    m_strPackageName = agm_getPackageName();
    m_strOsName = "aos";
    m_bShow = false;
    m_nPolicyVer = 0;
    m_nChkDay = 0;
    m_cDownState = kDownNone;
    // Taken once per check: this moment, not the time of the answer or of the agreement, is what
    // get_nowTimeString later saves.
    m_nCheckTime = ex_clock_now().sec;

    eng::Settings* settings = eng::Settings::getInstance();
    std::string savedTime = settings->getStringForKey(kKeySaveTime);
    m_nPolicyVer = settings->getIntegerForKey(kKeyPolicyVer);
    m_nChkDay = settings->getIntegerForKey(kKeyChkDay);

    if (savedTime.empty() || m_nChkDay == 0 || m_nPolicyVer == 0) {
        m_bShow = true;
        // The scene is shown whatever arrives; the download is for cdn_data_save, which can then
        // store the real version.
        cdn_connect();
        return m_bShow;
    }

    long long saved = std::strtoll(savedTime.c_str(), nullptr, 10);
    if (saved == 0) {
        m_bShow = true;
        cdn_connect();
        return m_bShow;
    }

    // A saved time in the future (the clock was set back since) would put the
    // next check off until the clock passes it again, so it checks now.
    auto elapsedDays = (long long)(double(m_nCheckTime - saved) / 86400.0);
    // Days are cut to whole ones: with an interval of 7, 6.9 days count as 6 and wait, while
    // 604800 seconds count as 7 and check.
    if (m_nCheckTime < saved || elapsedDays >= m_nChkDay) cdn_connect();
    return m_bShow;
}

// ---- download and processing

void AgreeManager::cdn_connect() {
    if (g_strCdnAddress.empty()) return;  // no content-delivery host configured

    eng::HttpRequest request;
    request.url = g_strCdnAddress + kPolicyPath;
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.totalTimeoutMs = kTotalTimeoutMs;
    request.maxBodyBytes = kMaxDocumentBytes;
    // Captures nothing and looks the manager up on arrival, since closeInstance may have destroyed
    // the sender meanwhile.
    request.callback = [](const eng::HttpResponse& response) {
        if (!response.succeed || response.responseCode != 200) return;
        const char* body = reinterpret_cast<const char*>(response.data.data());
        // The body has no terminator of its own, so the search is bounded by its size; text after
        // a zero byte is dropped.
        std::string text(body, strnlen(body, response.data.size()));
        AgreeManager::getInstance()->json_proc(text);
    };
    eng::HttpClient::getInstance()->send(std::move(request));
}

void AgreeManager::json_proc(const std::string& document) {
    Json::Value root;
    std::string errors;
    if (!eng::parseJsonDocument(document.data(), document.data() + document.size(), &root, &errors)) return;
    if (!root.isObject()) return;  // a bare number or array is not a policy document

    m_nRecvVersion = intMember(root, "version", 0);
    m_nRecvChkDay = intMember(root, "chkday", 7);

    eng::Settings* settings = eng::Settings::getInstance();
    // Only the first document after a check is compared with the stored values. Later ones still
    // replace the received values and the saved time.
    if (m_cDownState == kDownNone) {
        m_cDownState = kDownProcessed;
        if (!m_bShow) {
            if (m_nRecvVersion != m_nPolicyVer) {
                // With 5 stored and 6 received, 0 is written rather than 6: the player hasn't
                // agreed to 6 yet, and the 0 brings up the scene next time.
                settings->setIntegerForKey(kKeyPolicyVer, 0);
                settings->flush();
            } else if (m_nRecvChkDay != m_nChkDay) {
                settings->setIntegerForKey(kKeyChkDay, m_nRecvChkDay);
                settings->flush();
            }
        }
    }
    // Restarts the interval. On a first run this is no agreement yet, because the version and
    // interval are still 0 until cdn_data_save.
    settings->setStringForKey(kKeySaveTime, get_nowTimeString());
    settings->flush();
}

void AgreeManager::cdn_data_save() {
    eng::Settings* settings = eng::Settings::getInstance();
    // json_proc has already saved the time in this case, so only version and interval are written.
    if (m_cDownState == kDownProcessed) {
        settings->setIntegerForKey(kKeyPolicyVer, m_nRecvVersion);
        settings->setIntegerForKey(kKeyChkDay, m_nRecvChkDay);
        settings->flush();
        return;
    }
    settings->setStringForKey(kKeySaveTime, get_nowTimeString());
    settings->setIntegerForKey(kKeyPolicyVer, kFallbackVersion);
    settings->setIntegerForKey(kKeyChkDay, kFallbackChkDay);
    settings->flush();
    // Keeps a document that arrives after this from being compared in json_proc, which would zero
    // the version just agreed to. The next check compares it instead.
    m_cDownState = kDownFallback;
}

std::string AgreeManager::get_nowTimeString() const {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", (long long)m_nCheckTime);
    return text;
}

// ---- policy pages

void AgreeManager::click_service_policy() {
    open_policy_page("terms", "지금은 서비스 이용약관을 열 수 없습니다");
}
void AgreeManager::click_personal_policy() {
    open_policy_page("personal", "지금은 개인정보 처리방침을 열 수 없습니다");
}

void AgreeManager::open_policy_page(const char* page, const char* unavailable) {
    // Without a policy site there is no page to open (a bare relative address
    // would only confuse the host): the player is told, not left with a dead button.
    if (g_strPolicySiteAddress.empty()) {
        eng::logf(eng::LogLevel::Warn, "agree", "no policy site is set: the %s page cannot be opened", page);
        doToastMessage(unavailable);
        return;
    }
    // The site address is used as given, so it must end in whatever separates it from the page
    // name. The package and system names come from is_AgreeSceneView, which has to get past its
    // language test first.
    std::string url = g_strPolicySiteAddress + page + "?game=" + agm_urlEncode(m_strPackageName) +
                      "&lang=ko&os=" + agm_urlEncode(m_strOsName);
    agm_openUrl(url);
}
