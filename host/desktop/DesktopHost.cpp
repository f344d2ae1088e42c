/*
 * Answers the game's outbound calls on a desktop: respond() picks a branch by method name, draws
 * what the player should see at once, and posts later replies to the host thread, where they reach
 * the game through the inbound handlers. Replies to store, reward, sign-in and consent calls wait
 * for answerDelay, so the game carries on before they arrive. An open gallery is held as a slot
 * number until photoDropped() or backPressed() closes it. Toasts, ad placeholders and the gallery
 * prompt hang under one overlay node, which is installed as the director's notification node.
 */
#include "host/desktop/DesktopHost.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/DesignSize.h"
#include "engine/scene/Director.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "host/common/Gallery.h"

namespace host {

namespace {

void logHost(const std::string& message) {
    eng::logLine(eng::LogLevel::Info, "host", message);
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The screen less margins and the box's padding.
constexpr float kMaxBadgeText = eng::kDesignWidth - 2 * 20 - 32;

constexpr eng::Color4B kBadgeBox(30, 30, 40, 170);
// The banner's placeholder stands out from the dark strip it lies in.
constexpr eng::Color4B kBannerBox(88, 88, 104, 255);

// A box (dark unless told) with a line of light text, its lower-left corner at (x, y).
eng::Node* makeBadge(const std::string& text, float fontSize, float x, float y, float minWidth = 0,
                     float minHeight = 0, const eng::Color4B& boxColour = kBadgeBox) {
    eng::Label* label = eng::Label::createWithSystemFont(text, "", fontSize);
    if (label) label->setMaxWidth(kMaxBadgeText);  // a long address stays on the screen
    const eng::Size textSize = label ? label->getContentSize() : eng::Size(0, 0);
    // 16 units of padding at each side and 8 above and below: text of 100 x 30 gives a box of 132
    // x 46 unless a minimum is larger.
    const float w = std::max(minWidth, textSize.width + 32), h = std::max(minHeight, textSize.height + 16);
    eng::LayerColor* box = eng::LayerColor::create(boxColour, w, h);
    if (!box) return nullptr;
    box->setPosition(x, y);
    if (label) {
        label->setColor(eng::Color3B(235, 235, 235));
        label->setPosition(w / 2, h / 2);
        box->addChild(label);
    }
    return box;
}

// What a host call that leaves the game would open, for the player's toast; null for other calls.
const char* outsideAction(const std::string& method) {
    static const std::pair<const char*, const char*> kActions[] = {
        {"agm_openUrl", "the page"},
        {"doGameCall", "the store page"},
        {"doHomepageCall", "the maker's homepage"},
        {"doFacebookVantrel", "the maker's social page"},
        {"doYoutubeVantrel", "the maker's video channel"},
        {"doEtcLink", "sharing"},
        {"doHelp", "the help page"},
        {"doLeaderboards", "the leaderboards"},
        {"doAchievement", "the achievements"},
    };
    for (const auto& [name, what] : kActions)
        if (method == name) return what;
    return nullptr;
}

}  // namespace

// Package `index`'s price as the store shows it (kPrices, '|' between packages).
std::string DesktopHost::packagePrice(int index) {
    // For index 1 the loop finds the bar at 5 and starts at 6, and the next bar at 11 ends
    // "$4.99". An index past the last package gives an empty text.
    std::string prices = kPrices;
    size_t start = 0;
    for (int i = 0; i < index && start != std::string::npos; ++i) {
        start = prices.find('|', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    // For the last package no bar follows; the count is then far larger than the text, and substr
    // stops at the end.
    return prices.substr(start, prices.find('|', start) - start);
}

DesktopHost::DesktopHost(Options options) : m_options(std::move(options)) {
    // The language is settled before the country, which may be cut from it. A country given in the
    // options is kept, even when the language comes from the environment.
    if (m_options.language.empty()) {
        std::string country;
        localeFromEnvironment(m_options.language, country);
        if (m_options.country.empty()) m_options.country = country;
    }
    if (m_options.country.empty()) {
        // "ko_KR" and "ko-KR" both give "KR"; at most three characters are taken. A language
        // without a separator leaves the country empty.
        const size_t sep = m_options.language.find_first_of("_-");
        if (sep != std::string::npos) m_options.country = m_options.language.substr(sep + 1, 3);
    }
    if (m_options.version.empty()) m_options.version = QUILLORA_VERSION;
    if (m_options.shareDir.empty()) {
        const char* home = std::getenv("HOME");
        std::error_code ec;
        // The error code form keeps a failed lookup from throwing; shareDir then stays empty and
        // shareImage leaves the image where it is.
        if (home && *home && std::filesystem::is_directory(std::string(home) + "/Pictures", ec))
            m_options.shareDir = std::string(home) + "/Pictures";
    }
    if (m_options.deviceLanguage.empty()) {
        std::string locale, country;
        localeFromEnvironment(locale, country);
        m_options.deviceLanguage = locale.substr(0, locale.find('_'));  // "ko_KR" -> "ko"
    }
    install();
}

DesktopHost::~DesktopHost() {
    shutdown();
    // Only this host's own overlay is taken down; a notification node that someone else has set
    // since then stays.
    if (m_overlay && eng::Director::hasInstance() &&
        eng::Director::getInstance()->getNotificationNode() == m_overlay.get())
        eng::Director::getInstance()->setNotificationNode(nullptr);
}

void DesktopHost::localeFromEnvironment(std::string& language, std::string& country) {
    std::string locale;
    // The first variable that is set and not empty wins, so LC_ALL overrides LANG.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    locale = locale.substr(0, locale.find_first_of(".@"));  // "ko_KR.UTF-8" -> "ko_KR"
    // Tested after the encoding is cut off, so "C.UTF-8" also becomes "en_US".
    if (locale.empty() || locale == "C" || locale == "POSIX") locale = "en_US";
    language = locale;
    const size_t sep = locale.find('_');
    country = sep == std::string::npos ? "" : locale.substr(sep + 1, 3);
}

void DesktopHost::start() {
    // The task runs later on the host thread, so it owns copies of the texts, and the pointers it
    // passes last for the call. One task sends both messages, which fixes their order: locale and
    // version before prices.
    const std::vector<uint8_t> country = bytesOf(m_options.country), language = bytesOf(m_options.language),
                               version = bytesOf(m_options.version);
    thread().post([country, language, version] {
        setCountryLangVername(country.data(), int(country.size()), language.data(), int(language.size()),
                              version.data(), int(version.size()));
        setChargePrices(reinterpret_cast<const uint8_t*>(kPrices), int(std::strlen(kPrices)));
    });
}

eng::CallResult DesktopHost::respond(const RecordedCall& call) {
    const std::string& m = call.method;
    const double delay = m_options.answerDelay;
    eng::CallResult result;

    if (m == "doCharge") {
        const int index = std::get<int32_t>(call.args.at(0));
        if (index >= 0 && index < 6) {
            const int gold = kPackageGold[index];
            logHost("store: package " + std::to_string(index) + " bought, " + std::to_string(gold) + " gold");
            char amount[16];
            ex_getCommaNumberString(gold, amount);
            showToast(std::string("Store: ") + amount + " gold bought for " + packagePrice(index), 2.0f);
            thread().post([gold] { setChargeGold(gold); }, delay);
        }
    } else if (m == "doReward") {
        // Later requests are answered too, with 0 gold, so each one gets a reply. The flag is set
        // at the request, so a second one made within the delay also gets 0.
        const int gold = m_rewardGiven ? 0 : kRewardGold;
        m_rewardGiven = true;
        logHost("reward for player " + std::get<std::string>(call.args.at(0)) + ": " + std::to_string(gold) +
                " gold");
        thread().post([gold] { setRewardGold(gold); }, delay);
    } else if (m == "doToastMessage") {
        showToast(std::get<std::string>(call.args.at(0)), 2.0f);
    } else if (m == "ump_consentRequest") {
        // Set on the host thread and read by the consent queries below, which is why the flag is
        // atomic.
        thread().post([this] { m_consentEnded = true; }, delay);
    } else if (m == "ump_showPrivacyOptions") {
        showToast("Privacy options", 2.0f);
    } else if (m == "doLogin" || m == "doLogout") {
        const uint8_t message[2] = {'g', uint8_t(m == "doLogin" ? 1 : 0)};
        thread().post([message] { setServiceMessage(message, 2); }, delay);
    } else if (m == "doBannerAdOn") {
        showBanner(true);
    } else if (m == "doMiddleAdOn") {
        showMiddleAd(true);
    } else if (m == "doMiddleAdOff") {
        showMiddleAd(false);
    } else if (m == "doAllAdOff") {
        showBanner(false);
        showMiddleAd(false);
    } else if (m == "doFullAdOn") {
        showToast("Full-screen ad", 1.5f);
    } else if (m == "doGalleryCall") {
        const int slot = std::get<int32_t>(call.args.at(0));
        // A photo file takes precedence over the window, and without either the call is answered
        // by a cancel after the delay.
        if (!m_options.photoFile.empty()) {
            // Copied, so a later setPhotoFile() does not change a request already posted.
            const std::string photo = m_options.photoFile;
            thread().post([slot, photo] { deliverGalleryPhoto(slot, photo); }, delay);
        } else if (m_galleryWindow) {
            logHost("gallery: drop a photo onto the window, or press Escape");
            m_gallerySlot = slot;
            showGalleryPrompt(true);
        } else {
            logHost("gallery: no photo picked");
            thread().post([] { galleryCancel(); }, delay);
        }
    } else if (m == "doShareImage") {
        shareImage(std::get<std::string>(call.args.at(0)));
    } else if (m == "doExit") {
        eng::Director::getInstance()->end();
    } else if (m == "doVibrator") {
        logHost("vibrate");
    } else if (m == "agm_getLanguage") {
        result.stringValue = m_options.deviceLanguage;
    } else if (m == "agm_getPackage") {
        result.stringValue = kOwnPackage;
    } else if (const char* what = outsideAction(m)) {
        // Nothing here opens pages or services: log the call and tell the player.
        logHost("would open: " + call.line());
        std::string text = std::string("Would open ") + what;
        if (!call.args.empty()) {
            if (const auto* arg = std::get_if<std::string>(&call.args.at(0))) text += ": " + *arg;
        }
        showToast(text, 2.0f);
    }

    // Queries: what a test or script set, else the state of the consent flow.
    if (!answerFor(m, result)) {
        // Both queries stay false until the task posted for ump_consentRequest has run.
        if (m == "ump_getConsentProcessEnd" || m == "ump_getConsentOn") result.boolValue = m_consentEnded;
    }
    return result;
}

// A phone would open its share sheet; here the image is saved where the
// player can find it, and a toast says where.
void DesktopHost::shareImage(const std::string& path) {
    std::string saved = path;
    if (!m_options.shareDir.empty()) {
        // Only the file name is kept: "/tmp/out/a.png" goes to shareDir as "a.png", replacing a
        // file of that name there.
        const std::filesystem::path target =
            std::filesystem::path(m_options.shareDir) / std::filesystem::path(path).filename();
        std::error_code ec;
        std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            logHost("share: cannot save " + path + " to " + target.string() + ": " + ec.message());
            showToast("Could not save the image", 2.0f);
            return;
        }
        saved = target.string();
    }
    logHost("share: image saved to " + saved);
    showToast("Image saved: " + saved, 3.0f);
}

bool DesktopHost::photoDropped(const std::string& path) {
    if (m_gallerySlot < 0) return false;
    // Read here, so that a file that is no photo leaves the gallery open for another drop.
    std::vector<uint8_t> png;
    std::string why;
    if (!loadPhoto(path, png, why)) {
        logHost("gallery: " + path + " is not a photo (" + why + ")");
        showToast("Not a photo (" + why + "): drop another", 3.0f);
        // Still true, as the drop was the gallery's; m_gallerySlot is unchanged, so the next drop
        // is for the same slot.
        return true;
    }
    logHost("gallery: picked " + path);
    // The slot is copied out and the gallery closed before the photo is posted, so a second drop
    // finds it closed and one request gets one photo.
    const int slot = m_gallerySlot;
    m_gallerySlot = -1;
    showGalleryPrompt(false);
    // The image bytes move into the task, which owns them until setPicImage returns. No delay is
    // added, since the player's drop is the answer.
    thread().post([slot, png = std::move(png)] { setPicImage(slot, png.data(), int(png.size())); });
    return true;
}

bool DesktopHost::backPressed() {
    if (m_gallerySlot < 0) return false;
    m_gallerySlot = -1;
    showGalleryPrompt(false);
    logHost("gallery: cancelled");
    thread().post([] { galleryCancel(); });
    return true;
}

eng::Node* DesktopHost::overlay() {
    eng::Director* director = eng::Director::getInstance();
    // Another node may have taken the notification place, or it may have been cleared; a fresh
    // overlay is then installed, without the badges of the old one.
    if (!m_overlay || director->getNotificationNode() != m_overlay.get()) {
        m_overlay = eng::Node::create();
        director->setNotificationNode(m_overlay.get());
    }
    return m_overlay.get();
}

void DesktopHost::showToast(const std::string& text, float seconds) {
    // One toast at a time: a new one replaces the old even before its time is up.
    if (m_toast) m_toast->removeFromParent();
    m_toast = makeBadge(text, 30, 0, 0);
    if (!m_toast) return;
    const eng::Size size = m_toast->getContentSize();
    // The width is known only once the text is laid out, so the box is made at (0, 0) and then
    // moved: a width of 300 puts its left edge at 210, centred on 360.
    m_toast->setPosition(360 - size.width / 2, 200);
    m_toast->runAction(eng::Sequence::create({eng::DelayTime::create(seconds), eng::RemoveSelf::create()}));
    // Order 2 draws over the ads at 1 and under the gallery prompt at 3.
    overlay()->addChild(m_toast.get(), 2);
}

void DesktopHost::showBanner(bool on) {
    // Removed first even when turning on, so repeated calls leave one banner.
    if (m_banner) m_banner->removeFromParent();
    m_banner.reset();
    if (!on) return;
    // In the strip along the top that the game leaves free for the banner,
    // so that it hides none of the game's controls.
    const eng::Director* director = eng::Director::getInstance();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const eng::Size visible = director->getVisibleSize();
    m_banner = makeBadge("Ad banner", 28, origin.x, origin.y + visible.height - kBannerStripHeight,
                         visible.width, kBannerStripHeight, kBannerBox);
    if (m_banner) overlay()->addChild(m_banner.get(), 1);
}

void DesktopHost::showMiddleAd(bool on) {
    if (m_middle) m_middle->removeFromParent();
    m_middle.reset();
    if (!on) return;
    // A medium rectangle between the banner's strip and the exit dialogs it
    // comes with (both centred below the middle of the screen), over neither.
    const eng::Director* director = eng::Director::getInstance();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const eng::Size visible = director->getVisibleSize();
    const eng::Size box(600, 300);
    // With a visible width of 720 the box starts 60 from the left; it spans 620 to 920 above the
    // visible bottom.
    m_middle = makeBadge("Ad", 28, origin.x + (visible.width - box.width) / 2, origin.y + 620, box.width,
                         box.height, kBannerBox);
    if (m_middle) overlay()->addChild(m_middle.get(), 1);
}

void DesktopHost::showGalleryPrompt(bool on) {
    if (m_galleryPrompt) m_galleryPrompt->removeFromParent();
    m_galleryPrompt.reset();
    if (!on) return;
    m_galleryPrompt = makeBadge("Drop a photo here (PNG, JPEG, WebP) - Esc cancels", 24, 0, 0);
    if (!m_galleryPrompt) return;
    const eng::Size size = m_galleryPrompt->getContentSize();
    // Centred on (360, 780): a box 40 high has its lower edge at 760.
    m_galleryPrompt->setPosition(360 - size.width / 2, 780 - size.height / 2);  // above the loading sprite
    overlay()->addChild(m_galleryPrompt.get(), 3);
}

}  // namespace host
