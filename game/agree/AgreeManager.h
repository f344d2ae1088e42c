// AgreeManager: decides at start-up whether the terms-and-privacy agreement
// scene is shown (Korean-language devices only), fetches the published policy
// document from the content-delivery host and keeps the policy state in the
// engine's stored settings ("AGREE_SAVETIME", "POLICY_VER", "CDN_CHKDAY").
//
// The content-delivery address and the policy-site address are deployment
// settings: both are empty until the runner sets them, and with an empty
// address no request is made (the same as a launch without network).
//
//     if (AgreeManager::getInstance()->is_AgreeSceneView()) run(AgreeLayer::scene());
//     ...
//     AgreeManager::getInstance()->cdn_data_save();  // the player agreed
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"

inline constexpr const char* kAgreeHostClass = "com/vantrel/util/AgreeManager";

// Host calls on kAgreeHostClass; a missing method answers "" (or does nothing).
std::string agm_getDeviceLanguage();
std::string agm_getPackageName();
void agm_openUrl(const std::string& url);

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~
std::string agm_urlEncode(const std::string& text);

class AgreeManager : public eng::Ref {
public:
    // Download state of this launch.
    enum : char { kDownNone = 0, kDownProcessed = 1, kDownFallback = 2 };

    static AgreeManager* getInstance();
    static void closeInstance();

    // Deployment settings. The CDN base is a scheme and host ("https://cdn.example.com"),
    // the policy-site base the prefix of the pages ("https://policy.example.com/").
    static void setCdnAddress(const std::string& base);
    static void setPolicySiteAddress(const std::string& base);
    static const std::string& getCdnAddress();
    static const std::string& getPolicySiteAddress();

    bool is_AgreeSceneView();
    void cdn_connect();
    void json_proc(const std::string& document);
    void cdn_data_save();
    std::string get_nowTimeString() const;
    // Open the terms or the privacy page; without a policy site they tell the player it cannot be opened.
    void click_service_policy();
    void click_personal_policy();

    // Read-only views for the scene and for tests.
    bool isShowScene() const { return m_bShow; }
    char getDownState() const { return m_cDownState; }
    int32_t getReceivedVersion() const { return m_nRecvVersion; }
    int32_t getReceivedInterval() const { return m_nRecvChkDay; }
    int64_t getCheckTime() const { return m_nCheckTime; }

    AgreeManager() = default;
    ~AgreeManager() override;

private:
    // Opens the policy site's page; without a site, toasts `unavailable` instead.
    void open_policy_page(const char* page, const char* unavailable);

    std::string m_strPackageName;
    std::string m_strOsName = "aos";
    bool m_bShow = false;
    int32_t m_nPolicyVer = 0;
    int32_t m_nChkDay = 0;
    int32_t m_nRecvVersion = 0;
    int32_t m_nRecvChkDay = 7;
    int64_t m_nCheckTime = 0;
    char m_cDownState = kDownNone;

    static AgreeManager* m_pInstance;
};
