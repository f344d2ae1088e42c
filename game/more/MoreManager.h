// MoreManager: the catalogue of the maker's other games for the more-games
// screen. Started by the host (NativeMoreSet), it fetches the catalogue index
// and this game's category document from the content-delivery host, keeps the
// games that suit the platform and the device's country, downloads their
// icons and the screen's six decoration images into the writable directory
// (files already there are reused), checks that every image loads, marks the
// games installed on the device and then reports itself ready.
//
// Everything here runs on the engine thread: HTTP responses arrive there, and
// the host entries (callable from any thread) post their work there.
// Not here: drawing (MoreLayer), knowing which games are installed (the host).
//
//     NativeMoreSet("AOS_PACKAGE", "webp", "kr", "com.x.game", "", 0, 0);   // host, any thread
//     if (MoreManager::getInstance()->isMoreViewOk()) show(MoreLayer::scene());
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

enum VANTREL_OS : unsigned char { VANTREL_OS_AOS = 0, VANTREL_OS_IOS = 1 };
enum VANTREL_IMGTYPE : unsigned char { VANTREL_IMGTYPE_WEBP = 0, VANTREL_IMGTYPE_PNG = 1 };
enum VANTREL_SCREEN : unsigned char { VANTREL_SCREEN_ROW = 0, VANTREL_SCREEN_COL = 1 };

inline constexpr int kMoreIconCount = 12;
inline constexpr int kMoreEtcCount = 6;

// Decoration indices.
enum {
    MORE_ETC_BG = 0,
    MORE_ETC_GOTIT = 1,
    MORE_ETC_ICONBACK = 2,
    MORE_ETC_MORE = 3,
    MORE_ETC_START = 4,
    MORE_ETC_X = 5
};

// One game. While images load nState is 1 once the icon file is on disk and
// strImage its local path (before: the icon's address); after the readiness
// check nState is 1 for a game installed on this device.
struct _IconInfo {
    int32_t nState = 0;
    std::string strImage;
    std::string strAppId;
};

// One decoration image: nState 1 once the file is on disk; strImage the address, then the local path.
struct _EtcImgInfo {
    int32_t nState = 0;
    std::string strImage;
};
extern std::array<_EtcImgInfo, kMoreEtcCount> g_etcInfo;

// The decoration paths handed to the screen.
struct _MoreEtcImgInfo {
    std::array<std::string, kMoreEtcCount> strImage;
};

// The file name under which an address is stored: the part after its last
// '/'. False for names that could leave the writable directory or are no
// file name at all: empty, ".", "..", or holding '\\' or a NUL.
bool more_fileNameOf(const std::string& address, std::string* name);

class MoreManager : public eng::Ref {
public:
    static MoreManager* getInstance();
    static void closeInstance();
    static MoreManager* m_Instance;

    // Deployment setting: the content-delivery host ("https://cdn.example.com").
    // The catalogue index is its "/moregame/main.json"; empty means no request.
    static void setCdnAddress(const std::string& base);
    static const std::string& getIndexAddress();

    void connect_cdn(VANTREL_OS os, VANTREL_IMGTYPE imageType, VANTREL_SCREEN screen,
                     const std::string& ownAppId, const std::string& country, const std::string& extra,
                     bool suppress);
    void connect_cdn_new(const std::string& address);
    void setMoreJson_main(const std::string& document);
    void setMoreJson(const std::string& document);
    static void parse(std::vector<std::string>& out, const std::string& text, char delimiter);
    void setEtcProc(signed char index);
    void package_install_check();
    static bool is_exist_file(const std::string& path);
    bool isMoreViewOk();
    void getIconlist(std::array<_IconInfo, kMoreIconCount>& icons, _MoreEtcImgInfo& decorations);
    void setPackagename(const std::string& name);

    // Read-only views for the screen and tests.
    VANTREL_SCREEN getScreen() const { return m_cScreen; }
    bool isReady() const { return m_bReady; }
    int16_t getRate() const { return m_nRate; }
    const std::vector<_IconInfo>& getIconInfoList() const { return m_vIconList; }
    const std::vector<std::string>& getPackageList() const { return m_vPackageList; }
    int16_t getIconOnDisk() const { return m_nIconOnDisk; }
    int16_t getEtcOnDisk() const { return m_nEtcOnDisk; }

    MoreManager() = default;
    ~MoreManager() override;

private:
    bool add_game(const std::string& imageUrl, const std::string& appId);
    void on_icon_downloaded(const std::string& address, const std::vector<uint8_t>& body);
    void on_etc_downloaded(const std::string& address, const std::vector<uint8_t>& body);
    std::string local_path_of(const std::string& address) const;

    VANTREL_OS m_cOs = VANTREL_OS_AOS;
    VANTREL_SCREEN m_cScreen = VANTREL_SCREEN_ROW;
    int16_t m_nRate = 10;
    bool m_bReady = false;
    bool m_bFirstCheck = true;
    bool m_bNoLaunch = false;
    int16_t m_nIconOnDisk = 0;
    int16_t m_nEtcOnDisk = 0;
    std::string m_strImgExt = ".webp";
    std::string m_strAppId;
    std::string m_strCountry;
    std::vector<_IconInfo> m_vIconList;
    std::vector<std::string> m_vPackageList;
    // Which start the running requests belong to: answers to an earlier start are ignored.
    unsigned m_nStartSerial = 0;
};

// ---- host entries (any thread). Each hands its work to the engine thread and returns 0.
// A null text stands for a missing string argument.
int NativeMoreSet(const char* platformKey, const char* imageType, const char* country, const char* ownAppId,
                  const char* fifth, int layout, int suppress);
int NativeInstallPackage(const char* packageName);
