// DesktopHost: plays the platform activity's part on a Linux desktop, so the
// game can be played here. It records and logs every call like any Host, and:
//   - at start sends the language, country and version name, then the six
//     store prices;
//   - doCharge(i) grants package i's gold through setCharge a moment later,
//     from the host thread, as a store purchase would; doReward answers
//     through setReward (the first request of a run is granted, later ones
//     get nothing);
//   - toasts are drawn over the game for about two seconds; advertisement
//     calls show placeholders (the banner in the strip along the top that
//     the board leaves free for it); purchases, and links, store pages,
//     sharing, leaderboards and the like (logged, as there is no network
//     here), show a short toast of what a phone would do;
//   - the consent flow ends a moment after it was requested; sign-in and
//     sign-out answer with the service message 'g', 1 or 0;
//   - doGalleryCall opens the gallery: in a window (setGalleryWindow) the
//     player drops a photo file onto it (photoDropped; a file that is no
//     photo is refused with a toast and the gallery stays open) or presses
//     Escape (backPressed) to cancel; the photo is fitted to 600 x 600 and sent
//     from the host thread (Gallery.h). Without a window the gallery is
//     cancelled at once. A photo file set in the options (or with
//     setPhotoFile) answers every call instead;
//   - the agreement class answers the device language (the locale's unless
//     given) and the package "com.vantrel.quillora"; policy pages are logged;
//   - doExit ends the program.
#pragma once

#include <atomic>
#include <string>

#include "engine/base/Ref.h"
#include "host/common/Host.h"

namespace eng {
class Node;
}

namespace host {

class DesktopHost : public Host {
public:
    // Gold granted by the six store packages, and their prices as the store shows them.
    static constexpr int kPackageGold[6] = {1000, 5500, 12000, 25000, 65000, 140000};
    static constexpr const char* kPrices = "$0.99|$4.99|$9.99|$19.99|$49.99|$99.99";
    static constexpr int kRewardGold = 100;
    // Package `index`'s price as the store shows it ("$4.99").
    static std::string packagePrice(int index);

    struct Options {
        std::string language;        // host language text, e.g. "ko_KR"; empty: from the locale
        std::string country;         // e.g. "KR"; empty: from the language text
        std::string version;         // empty: the project's version
        std::string deviceLanguage;  // what the agreement class reports, e.g. "ko"; empty: the locale's
        std::string photoFile;       // answers every gallery call (fitted); empty: the window or a cancel
        double answerDelay = 0.6;    // seconds before the store, rewards, sign-in and consent answer
        // Where doShareImage saves the image it is given; empty: ~/Pictures
        // when it exists, else the image stays where the game wrote it.
        std::string shareDir;
    };

    explicit DesktopHost(Options options);
    ~DesktopHost() override;

    // Sends language, country and version, then the prices, from the host thread.
    void start();
    // What the gallery returns from now on, fitted to 600 x 600; empty: as without one.
    void setPhotoFile(const std::string& path) { m_options.photoFile = path; }

    // Gallery requests are answered by the window: a dropped file or Escape.
    void setGalleryWindow(bool on) { m_galleryWindow = on; }
    // Engine thread, from the window. A photo file dropped while the gallery
    // is open is fitted and sent for its slot; a file that is no photo is
    // refused with a toast, the gallery staying open. True when the gallery
    // was open (the drop was its to handle).
    bool photoDropped(const std::string& path);
    // Engine thread: the back key while the gallery is open cancels it; true when it did.
    bool backPressed();
    bool isGalleryOpen() const { return m_gallerySlot >= 0; }

    // The language text and country of the environment's locale (LC_ALL, LC_MESSAGES, LANG): "ko_KR", "KR".
    static void localeFromEnvironment(std::string& language, std::string& country);

protected:
    eng::CallResult respond(const RecordedCall& call) override;

private:
    eng::Node* overlay();
    void showToast(const std::string& text, float seconds);
    void shareImage(const std::string& path);
    void showBanner(bool on);
    void showMiddleAd(bool on);
    void showGalleryPrompt(bool on);

    Options m_options;
    std::atomic<bool> m_consentEnded{false};
    bool m_rewardGiven = false;
    bool m_galleryWindow = false;
    int m_gallerySlot = -1;  // the slot the open gallery picks for; -1 closed
    eng::RefPtr<eng::Node> m_overlay;
    eng::RefPtr<eng::Node> m_toast, m_banner, m_middle, m_galleryPrompt;
};

}  // namespace host
