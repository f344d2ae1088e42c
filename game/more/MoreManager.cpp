/*
 * Downloads the more-games catalogue with its images and reports it ready once every listed image
 * is stored and decodes. NativeMoreSet posts connect_cdn, which resets the state and requests an
 * index document; the index leads to a category document, which names the decorations and the
 * games. m_nEtcOnDisk and m_nIconOnDisk count the stored images, and when both are complete
 * package_install_check sets m_bReady. Response callbacks compare start serials, so answers to an
 * earlier start are dropped. The screens then ask isMoreViewOk and getIconlist.
 */
#include "game/more/MoreManager.h"

#include <json/json.h>  // Required for: Json::Value
#include <strings.h>    // Required for: strcasecmp, strncasecmp

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/JsonDocument.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "game/app/GameData.h"

// One record per decoration, shared by all steps of a start. strImage begins as the address from
// the document, gains the image extension in setEtcProc, and ends as a local path; nState becomes
// 1 together with the local path.
std::array<_EtcImgInfo, kMoreEtcCount> g_etcInfo;

namespace {

constexpr const char* kIndexPath = "/moregame/main.json";

// Request limits: the documents are small, images a few hundred kilobytes at most.
constexpr size_t kMaxDocumentBytes = 1u << 20;
constexpr size_t kMaxImageBytes = 4u << 20;
constexpr long kConnectTimeoutMs = 5000;
constexpr long kDocumentTimeoutMs = 10000;
constexpr long kImageTimeoutMs = 20000;

std::string g_strMoreMainUrl;  // the catalogue index, empty when no content-delivery host is set
// Kept outside the manager, so a manager created after closeInstance() continues the numbering and
// does not reuse the serial of a request still under way.
unsigned g_nLastStartSerial = 0;

// The order has to follow the MORE_ETC_ indices, because setMoreJson uses one index for both the
// key and the g_etcInfo slot. The background key here serves the row layout; kEtcKeyBgCol replaces
// it for columns.
const char* const kEtcKeys[kMoreEtcCount] = {"BG_IMG_URL_ROW", "GOTIT_IMG_URL", "ICONBACK_IMG_URL",
                                             "MORE_IMG_URL",   "START_IMG_URL", "X_IMG_URL"};
constexpr const char* kEtcKeyBgCol = "BG_IMG_URL_COL";

bool equalsNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}
bool equalsNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}
// Compares four characters only, so "None" and "nonesuch" both count as none.
bool beginsWithNone(const std::string& s) {
    return strncasecmp(s.c_str(), "none", 4) == 0;
}
bool isEmptyWord(const std::string& s) {
    return s.empty() || equalsNoCase(s, "empty");
}
// For a country list, a blank text, "empty" and "all" mean the same: no restriction.
bool isEverywhere(const std::string& s) {
    return isEmptyWord(s) || equalsNoCase(s, "all");
}
// Country codes match on their first two characters.
bool sameCountry(const std::string& code, const std::string& country) {
    // "USA" therefore matches "us". An empty code does not match a two-letter country.
    return strncasecmp(code.c_str(), country.c_str(), 2) == 0;
}

bool parseJson(const std::string& document, Json::Value* root) {
    std::string errors;
    if (!eng::parseJsonDocument(document.data(), document.data() + document.size(), root, &errors))
        return false;
    // An array or a bare value is valid JSON too, but the readers look up keys, so only an object
    // at the root is accepted.
    return root->isObject();
}

// A member of an object, or null when `obj` is no object or lacks the key.
const Json::Value& member(const Json::Value& obj, const std::string& key) {
    // The static null gives the function something to refer to when nothing is found. Otherwise
    // the reference points into `obj` and lasts no longer than it does.
    static const Json::Value kNull;
    if (!obj.isObject()) return kNull;
    const Json::Value* v = obj.find(key.data(), key.data() + key.size());
    return v ? *v : kNull;
}

// A text member; `fallback` when absent or not a text.
std::string textMember(const Json::Value& obj, const std::string& key, const char* fallback) {
    const Json::Value& v = member(obj, key);
    return v.isString() ? v.asString() : std::string(fallback);
}

std::string bodyText(const std::vector<uint8_t>& data) {
    const char* body = reinterpret_cast<const char*>(data.data());
    // The text ends at the first NUL byte or at the end of the data, so the body needs no
    // terminator.
    return std::string(body, strnlen(body, data.size()));
}

bool isOk(const eng::HttpResponse& response) {
    return response.succeed && response.responseCode == 200;
}

void sendGet(const std::string& url, size_t maxBytes, long timeoutMs,
             std::function<void(const eng::HttpResponse&)> callback) {
    eng::HttpRequest request;
    request.url = url;
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.totalTimeoutMs = timeoutMs;
    request.maxBodyBytes = maxBytes;
    request.callback = std::move(callback);
    eng::HttpClient::getInstance()->send(std::move(request));
}

}  // namespace

// Takes the part after the last slash: "a/b/icon.png" gives "icon.png". Empty names, "." and ".."
// name no file in the writable directory, a backslash can act as a separator, and a NUL would cut
// the path short in C file calls. `name` may be null when only the check is wanted, and it is left
// unchanged on failure.
bool more_fileNameOf(const std::string& address, std::string* name) {
    size_t slash = address.rfind('/');
    std::string file = slash == std::string::npos ? address : address.substr(slash + 1);
    if (file.empty() || file == "." || file == "..") return false;
    if (file.find('\\') != std::string::npos || file.find('\0') != std::string::npos) return false;
    if (name) *name = std::move(file);
    return true;
}

// ---- singleton and deployment setting

MoreManager* MoreManager::m_Instance = nullptr;

MoreManager* MoreManager::getInstance() {
    return eng::refSingleton(m_Instance);
}

void MoreManager::closeInstance() {
    eng::closeRefSingleton(m_Instance);
}

MoreManager::~MoreManager() {
    // Clears the shared pointer when the object is destroyed by some way other than closeInstance,
    // so getInstance does not return a dead manager.
    if (m_Instance == this) m_Instance = nullptr;
}

void MoreManager::setCdnAddress(const std::string& base) {
    std::string host = base;
    while (!host.empty() && host.back() == '/') host.pop_back();
    // Trailing slashes are gone by now, so "host//" and "host" give the same index address. An
    // empty base switches the catalogue off: connect_cdn then resets the state but sends nothing.
    g_strMoreMainUrl = host.empty() ? std::string() : host + kIndexPath;
}

const std::string& MoreManager::getIndexAddress() {
    return g_strMoreMainUrl;
}

// ---- start and documents

void MoreManager::connect_cdn(VANTREL_OS os, VANTREL_IMGTYPE imageType, VANTREL_SCREEN screen,
                              const std::string& ownAppId, const std::string& country,
                              const std::string& /*extra*/, bool suppress) {
    // Everything a former start left behind is reset before the new request, because the counters
    // have to match the list and g_etcInfo they describe. m_vPackageList is kept, so package names
    // may arrive before the start.
    m_bNoLaunch = suppress;
    m_nRate = 10;
    m_bReady = false;
    m_bFirstCheck = true;
    m_nIconOnDisk = 0;
    m_nEtcOnDisk = 0;
    m_vIconList.clear();
    for (_EtcImgInfo& etc : g_etcInfo) etc = _EtcImgInfo{};

    m_cOs = os;
    m_cScreen = screen;
    m_strImgExt = imageType == VANTREL_IMGTYPE_WEBP ? ".webp" : ".png";
    m_strAppId = ownAppId;
    m_strCountry = country;
    m_nStartSerial = ++g_nLastStartSerial;

    if (g_strMoreMainUrl.empty()) return;  // no content-delivery host configured
    const unsigned serial = m_nStartSerial;
    // The callback captures the serial and not `this`, and looks the manager up again, since the
    // manager may have been closed or restarted before the response comes.
    sendGet(g_strMoreMainUrl, kMaxDocumentBytes, kDocumentTimeoutMs, [serial](const eng::HttpResponse& r) {
        MoreManager* manager = MoreManager::getInstance();
        if (manager->m_nStartSerial != serial || !isOk(r)) return;
        manager->setMoreJson_main(bodyText(r.data));
    });
}

void MoreManager::setMoreJson_main(const std::string& document) {
    Json::Value root;
    if (!parseJson(document, &root)) return;
    // Two lookups: APPS maps this game's id to a category, and CATEGORYS maps the category to a
    // document address. A missing entry falls back to "none", which ends the start without a
    // catalogue.
    std::string category = textMember(member(root, "APPS"), m_strAppId, "none");
    if (beginsWithNone(category)) return;
    std::string address = textMember(member(root, "CATEGORYS"), category, "none");
    if (beginsWithNone(address)) return;
    connect_cdn_new(address);
}

void MoreManager::connect_cdn_new(const std::string& address) {
    const unsigned serial = m_nStartSerial;
    sendGet(address, kMaxDocumentBytes, kDocumentTimeoutMs, [serial](const eng::HttpResponse& r) {
        MoreManager* manager = MoreManager::getInstance();
        if (manager->m_nStartSerial != serial || !isOk(r)) return;
        manager->setMoreJson(bodyText(r.data));
    });
}

void MoreManager::setMoreJson(const std::string& document) {
    Json::Value root;
    if (!parseJson(document, &root)) return;

    std::string deny = textMember(root, "DENY_APPID", "empty");
    if (!isEmptyWord(deny)) {
        std::vector<std::string> ids;
        parse(ids, deny, '|');
        // One match ends the start before any image is requested, so m_bReady stays false.
        for (const std::string& id : ids) {
            if (equalsNoCase(id, m_strAppId)) return;  // this game shows no catalogue
        }
    }

    const Json::Value& rate = member(root, "RATE");
    // The percentage used by isMoreViewOk; 10 when the member is absent or no integer.
    m_nRate = int16_t(rate.isInt() ? rate.asInt() : 10);

    for (int i = 0; i < kMoreEtcCount; ++i) {
        const char* key = (i == MORE_ETC_BG && m_cScreen == VANTREL_SCREEN_COL) ? kEtcKeyBgCol : kEtcKeys[i];
        std::string address = textMember(root, key, "empty");
        // A blank address cannot be fetched either; both leave the screen without its images.
        if (isEmptyWord(address)) return;
        g_etcInfo[i].strImage = address;
        if (!more_fileNameOf(address + m_strImgExt, nullptr)) return;
        setEtcProc(static_cast<signed char>(i));
    }

    const bool ios = m_cOs == VANTREL_OS_IOS;
    const char* idKey = ios ? "iOS_APPID" : "AOS_PACKAGE";
    const char* allowKey = ios ? "IOS_ALLOW_CONTRY_CODE" : "AOS_ALLOW_CONTRY_CODE";
    const char* denyKey = ios ? "IOS_DENY_CONTRY_CODE" : "AOS_DENY_CONTRY_CODE";
    const Json::Value& games = member(root, "PACKAGE");
    if (games.isArray()) {
        for (const Json::Value& game : games) {
            std::string appId = textMember(game, idKey, "empty");
            std::string imageUrl = textMember(game, "IMG_URL", "empty");
            if (isEmptyWord(appId) || isEmptyWord(imageUrl)) continue;
            std::string allow = textMember(game, allowKey, "empty");
            std::string denyList = textMember(game, denyKey, "empty");
            const bool allowAll = isEverywhere(allow);
            const bool denyNone = isEverywhere(denyList);
            // A game with any country restriction is left out when the player's country is
            // unknown; unrestricted games pass.
            if (!(allowAll && denyNone) && m_strCountry.empty()) continue;
            if (equalsNoCase(appId, m_strAppId)) continue;

            bool show = true;
            // An allow list takes precedence, and the deny list is then not read. With allow
            // "KR|US", deny "US" and country "us", the game is shown. The deny list decides only
            // when the allow list is open to everyone.
            if (!allowAll) {
                std::vector<std::string> codes;
                parse(codes, allow, '|');
                show = false;
                for (const std::string& code : codes) show = show || sameCountry(code, m_strCountry);
            } else if (!denyNone) {
                std::vector<std::string> codes;
                parse(codes, denyList, '|');
                for (const std::string& code : codes) show = show && !sameCountry(code, m_strCountry);
            }
            if (show) add_game(imageUrl, appId);
        }
    }

    const unsigned serial = m_nStartSerial;
    for (const _IconInfo& icon : m_vIconList) {
        // Until package_install_check runs, state 1 means the icon file is on disk and state 0
        // that strImage is still an address to fetch.
        if (icon.nState == 1) {
            ++m_nIconOnDisk;
            continue;
        }
        const std::string address = icon.strImage;
        sendGet(address, kMaxImageBytes, kImageTimeoutMs, [serial, address](const eng::HttpResponse& r) {
            MoreManager* manager = MoreManager::getInstance();
            if (manager->m_nStartSerial != serial || !isOk(r)) return;
            manager->on_icon_downloaded(address, r.data);
        });
    }
    // With every icon already on disk no icon callback will come, so the check starts here. If
    // decorations are still loading it returns early, and on_etc_downloaded calls it again.
    if (m_nIconOnDisk >= kMoreIconCount && m_nIconOnDisk == int(m_vIconList.size())) package_install_check();
}

// Adds a record whose strImage is a local path when the file exists, and the download address
// otherwise. An address that yields no usable file name adds nothing and returns false.
bool MoreManager::add_game(const std::string& imageUrl, const std::string& appId) {
    const std::string address = imageUrl + m_strImgExt;
    if (!more_fileNameOf(address, nullptr)) return false;  // no safe file to keep the icon in
    const std::string local = local_path_of(address);
    if (is_exist_file(local)) {
        m_vIconList.push_back({1, local, appId});
    } else {
        m_vIconList.push_back({0, address, appId});
    }
    return true;
}

// Appends to `out` without clearing it. "a||b" gives "a", an empty piece and "b"; a trailing
// delimiter adds no piece, and an empty text gives none.
void MoreManager::parse(std::vector<std::string>& out, const std::string& text, char delimiter) {
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) out.push_back(piece);
}

// Only the file name of the address survives, so two addresses ending in the same name share one
// local file.
std::string MoreManager::local_path_of(const std::string& address) const {
    std::string name;
    if (!more_fileNameOf(address, &name)) return std::string();
    return eng::FileUtils::getInstance()->getWritablePath() + name;
}

// ---- images

void MoreManager::setEtcProc(signed char index) {
    if (index < 0 || index >= kMoreEtcCount) return;
    _EtcImgInfo& etc = g_etcInfo[size_t(index)];
    etc.strImage += m_strImgExt;
    const std::string local = local_path_of(etc.strImage);
    if (local.empty()) return;
    if (is_exist_file(local)) {
        ++m_nEtcOnDisk;
        etc.strImage = local;
        etc.nState = 1;
        return;
    }
    const unsigned serial = m_nStartSerial;
    const std::string address = etc.strImage;
    sendGet(address, kMaxImageBytes, kImageTimeoutMs, [serial, address](const eng::HttpResponse& r) {
        MoreManager* manager = MoreManager::getInstance();
        if (manager->m_nStartSerial != serial || !isOk(r)) return;
        manager->on_etc_downloaded(address, r.data);
    });
}

void MoreManager::on_icon_downloaded(const std::string& address, const std::vector<uint8_t>& body) {
    const std::string local = local_path_of(address);
    if (local.empty() || !eng::FileUtils::writeFileAtomically(local, body.data(), body.size())) return;
    // Records are matched by address, so one response settles every record that shares it. Settled
    // records hold a local path and no longer match.
    for (_IconInfo& icon : m_vIconList) {
        if (icon.strImage != address) continue;
        icon.strImage = local;
        icon.nState = 1;
        ++m_nIconOnDisk;
    }
    // Twelve icons are not enough by themselves: the whole list has to be stored. With 15 games
    // listed, a single failed download leaves the count at 14 and the screen off for this start.
    if (m_nIconOnDisk == int(m_vIconList.size()) && m_nIconOnDisk > kMoreIconCount - 1)
        package_install_check();
}

void MoreManager::on_etc_downloaded(const std::string& address, const std::vector<uint8_t>& body) {
    const std::string local = local_path_of(address);
    if (local.empty() || !eng::FileUtils::writeFileAtomically(local, body.data(), body.size())) return;
    for (_EtcImgInfo& etc : g_etcInfo) {
        if (etc.strImage != address) continue;
        etc.strImage = local;
        etc.nState = 1;
        ++m_nEtcOnDisk;
    }
    if (m_nEtcOnDisk >= kMoreEtcCount) package_install_check();
}

bool MoreManager::is_exist_file(const std::string& path) {
    // Only a regular file counts (a FIFO in its place would block the game).
    return eng::FileUtils::openRegularFile(path) != nullptr;
}

// The last gate before m_bReady. It decodes every stored image, because the download handlers
// write the bytes unexamined, and the first bad one ends the check with the catalogue not ready.
void MoreManager::package_install_check() {
    if (m_nEtcOnDisk != kMoreEtcCount || m_nIconOnDisk < kMoreIconCount ||
        m_nIconOnDisk != int(m_vIconList.size())) {
        return;
    }

    bool allEtc = true;
    for (_EtcImgInfo& etc : g_etcInfo) {
        if (etc.strImage.empty()) return;
        eng::Image image;
        if (!image.initWithImageFile(etc.strImage)) {
            // Deleted so that the next start downloads it again.
            eng::FileUtils::getInstance()->removeFile(etc.strImage);
            etc.strImage.clear();
            etc.nState = 0;
            return;
        }
        allEtc = allEtc && etc.nState == 1;
    }

    bool allIcons = true;
    for (_IconInfo& icon : m_vIconList) {
        allIcons = allIcons && icon.nState == 1;
        // From here nState changes meaning, from "file on disk" to "game installed". The old value
        // is gathered in allIcons first, and the loop over m_vPackageList sets the new one.
        icon.nState = 0;
        if (icon.strImage.empty()) return;
        eng::Image image;
        if (!image.initWithImageFile(icon.strImage)) {
            eng::FileUtils::getInstance()->removeFile(icon.strImage);
            icon.strImage.clear();
            return;
        }
    }
    if (!allIcons || !allEtc) return;

    for (const std::string& package : m_vPackageList) {
        for (_IconInfo& icon : m_vIconList) {
            // Only names recorded by this point are marked; setPackagename itself changes no icon.
            if (equalsNoCase(icon.strAppId, package)) icon.nState = 1;
        }
    }
    m_bReady = true;
}

void MoreManager::setPackagename(const std::string& name) {
    m_vPackageList.push_back(name);
}

// ---- questions from the screens

bool MoreManager::isMoreViewOk() {
    // The first question after a start is a draw: with m_nRate 10, rand() % 100 yields 0 to 9 in
    // ten cases of a hundred and the screen opens. A rate of 0 or less refuses and 100 or more
    // accepts. The flag is used up even when the catalogue is not ready, and later questions skip
    // both the draw and m_bNoLaunch.
    if (m_bFirstCheck) {
        m_bFirstCheck = false;
        if (m_bNoLaunch || !m_bReady) return false;
        std::srand(unsigned(ex_clock_now().sec));
        return std::rand() % 100 < m_nRate;
    }
    return m_bReady;
}

// Fills both arguments, or leaves them alone when the catalogue is not ready. The caller receives
// copies of the records, so its buttons do not depend on the manager's list.
void MoreManager::getIconlist(std::array<_IconInfo, kMoreIconCount>& icons, _MoreEtcImgInfo& decorations) {
    if (!m_bReady || m_vIconList.size() < size_t(kMoreIconCount)) return;
    for (int i = 0; i < kMoreEtcCount; ++i) decorations.strImage[size_t(i)] = g_etcInfo[size_t(i)].strImage;

    std::srand(unsigned(ex_clock_now().sec));
    std::vector<size_t> remaining(m_vIconList.size());
    for (size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
    std::vector<size_t> order;
    order.reserve(remaining.size());
    // Draws indices without replacement, so no record is shown twice, and a list longer than the
    // grid offers a changing selection. Calls within the same second use the same seed and give
    // the same order for an unchanged list.
    while (!remaining.empty()) {
        size_t pick = size_t(std::rand()) % remaining.size();
        order.push_back(remaining[pick]);
        remaining.erase(remaining.begin() + long(pick));
    }
    for (int i = 0; i < kMoreIconCount; ++i) icons[size_t(i)] = m_vIconList[order[size_t(i)]];
}

// ---- host entries

int NativeMoreSet(const char* platformKey, const char* imageType, const char* country, const char* ownAppId,
                  const char* fifth, int layout, int suppress) {
    if (!platformKey || !imageType || !ownAppId || !fifth) return 0;
    VANTREL_OS os;
    if (std::strcmp(platformKey, "AOS_PACKAGE") == 0) {
        os = VANTREL_OS_AOS;
    } else if (std::strcmp(platformKey, "iOS_APPID") == 0) {
        os = VANTREL_OS_IOS;
    } else {
        return 0;
    }
    VANTREL_IMGTYPE type;
    if (std::strcmp(imageType, "webp") == 0) {
        type = VANTREL_IMGTYPE_WEBP;
    } else if (std::strcmp(imageType, "png") == 0) {
        type = VANTREL_IMGTYPE_PNG;
    } else {
        return 0;
    }
    // Copies of the texts travel to the engine thread; the caller's buffers may be gone by then.
    std::string appId = ownAppId;
    std::string countryCode = country ? country : "";
    std::string extra = fifth;
    // Any nonzero layout means columns, while suppress has to be exactly 1 to count.
    VANTREL_SCREEN screen = layout != 0 ? VANTREL_SCREEN_COL : VANTREL_SCREEN_ROW;
    bool noLaunch = suppress == 1;
    eng::Director::getInstance()->post([=] {
        MoreManager::getInstance()->connect_cdn(os, type, screen, appId, countryCode, extra, noLaunch);
    });
    return 0;
}

int NativeInstallPackage(const char* packageName) {
    if (!packageName) return 0;
    std::string name = packageName;
    // The name is copied before posting, and the list is changed by the posted task, not by the
    // host's call. A repeated name is stored again but only marks the same icon twice.
    eng::Director::getInstance()->post([name] { MoreManager::getInstance()->setPackagename(name); });
    return 0;
}
