// The desktop host: what it sends at start, how it answers purchases,
// rewards, sign-in, consent and the gallery, the overlays it draws over the
// game, and the locale it reads.
#include "host/desktop/DesktopHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/image/Image.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Director.h"
#include "game/agree/AgreeManager.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"

using testsupport::AppHarness;

namespace {

// A launched game whose host is the desktop host (answering within 10 ms).
class Desktop : public ::testing::Test {
protected:
    // The harness's own host is uninstalled and the desktop host takes its place before launch(),
    // so whatever the launch asks of its host already goes to the desktop host. The consent test
    // relies on this.
    Desktop() : app(AppHarness::Options::unlaunched()) {
        app.host().uninstall();
        host::DesktopHost::Options options;
        options.language = "ko_KR";
        options.deviceLanguage = "en";  // not the agreement scene, whatever the machine's locale
        options.answerDelay = 0.01;
        desktop = std::make_unique<host::DesktopHost>(options);
        app.launch();
    }
    ~Desktop() override { desktop.reset(); }

    // Lets the host's delayed answers arrive and take effect.
    void settle() {
        // The order matters: waitIdle() lets the host's thread finish its delayed answers, and the
        // frame after it lets the game act on them. With the two swapped, the frame could pass
        // before an answer had arrived.
        desktop->thread().waitIdle();
        app.step(1);
    }
    // The texts of the labels drawn over the game.
    std::vector<std::string> overlayTexts() {
        std::vector<std::string> texts;
        eng::Node* overlay = eng::Director::getInstance()->getNotificationNode();
        if (!overlay) return texts;
        // A std::function, because the lambda calls itself. A node is visited before its children
        // and siblings in their order, so the texts come out in a fixed order that the tests
        // compare directly.
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (auto* label = dynamic_cast<eng::Label*>(n)) texts.push_back(label->getString());
            for (eng::Node* child : n->getChildren()) walk(child);
        };
        walk(overlay);
        return texts;
    }

    AppHarness app;
    std::unique_ptr<host::DesktopHost> desktop;
};

}  // namespace

TEST_F(Desktop, StartSendsTheLanguageVersionAndPrices) {
    desktop->start();
    settle();
    EXPECT_EQ(ex_cLanguage, 0);
    EXPECT_STREQ(ex_szVername, QUILLORA_VERSION);
    // Packages count from 0, so 0 and 5 are the two ends of the price list; the purchase test uses
    // 6 as a package that does not exist.
    EXPECT_STREQ(ex_szChargeMoney[0], "$0.99");
    EXPECT_STREQ(ex_szChargeMoney[5], "$99.99");
}

TEST_F(Desktop, APurchaseGrantsThePackagesGoldAMomentLater) {
    doCharge(2);
    // Still the starting 100: the call itself grants nothing, the gold comes with the host's later
    // answer.
    EXPECT_EQ(ex_nGold, 100);
    settle();
    EXPECT_EQ(ex_nGold, 100 + host::DesktopHost::kPackageGold[2]);
    EXPECT_EQ(ex_cCharge, 1);
    doCharge(6);  // no such package
    settle();
    EXPECT_EQ(ex_nGold, 100 + host::DesktopHost::kPackageGold[2]);
    // One call over both charges, so the refused package 6 caused none.
    EXPECT_EQ(desktop->callCount("doGoldItemChanges"), 1u);
}

TEST_F(Desktop, PurchasesAndCallsThatWouldLeaveTheGameShowAToast) {
    doCharge(1);
    // No settle() here: the toast is in the overlay as soon as the call returns. Package 1 is the
    // second one.
    EXPECT_EQ(overlayTexts(), (std::vector<std::string>{"Store: 5,500 gold bought for $4.99"}));
    doHelp();
    EXPECT_EQ(overlayTexts(), (std::vector<std::string>{"Would open the help page"}))
        << "one toast at a time";
    doGameCall("com.vantrel.quillora");
    EXPECT_EQ(overlayTexts(), (std::vector<std::string>{"Would open the store page: com.vantrel.quillora"}));
    for (auto call :
         {doHomepageCall, doFacebookVantrel, doYoutubeVantrel, doEtcLink, doLeaderboards, doAchievement}) {
        call();
        // Checked with ASSERT because the next line reads element 0. There, rfind with position 0
        // matches only at the start of the text, so it is a "begins with" test.
        ASSERT_EQ(overlayTexts().size(), 1u);
        EXPECT_EQ(overlayTexts()[0].rfind("Would open ", 0), 0u) << overlayTexts()[0];
    }
    // A long address is drawn smaller so that the toast stays on the screen.
    agm_openUrl("https://policy.example.com/terms?game=com.vantrel.quillora&lang=ko&os=android");
    eng::Node* overlay = eng::Director::getInstance()->getNotificationNode();
    ASSERT_NE(overlay, nullptr);
    float widest = 0;
    for (eng::Node* badge : overlay->getChildren()) widest = std::max(widest, badge->getContentSize().width);
    // The lower bound shows that a wide toast was really measured, since widest stays 0 if there
    // is none. The upper bound is 680, the 720 wide screen less 40.
    EXPECT_GT(widest, 300);
    EXPECT_LE(widest, 720 - 40);
    // Toasts go after about two seconds; vibration shows none.
    app.step(130);
    doVibrator();
    EXPECT_TRUE(overlayTexts().empty());
}

TEST_F(Desktop, TheFirstRewardOfARunIsGrantedAndLaterOnesAreNot) {
    std::strcpy(ex_szUuid, "0123ABCD-4567-1DEF-8123-456789ABCDEF");
    doReward();
    settle();
    EXPECT_EQ(ex_nRewardGold, host::DesktopHost::kRewardGold);
    doReward();
    settle();
    // The total after both requests holds the reward just once: a second grant would make it 100 +
    // 2 * kRewardGold.
    EXPECT_EQ(ex_nGold, 100 + host::DesktopHost::kRewardGold);
    // The refusal is the last thing logged, as the call's name followed by its quoted argument.
    EXPECT_EQ(desktop->logLines().back(), "doToastMessage \"No Reward\"");
    EXPECT_EQ(overlayTexts(), (std::vector<std::string>{"No Reward"}));
    app.step(125);  // about two seconds
    EXPECT_TRUE(overlayTexts().empty());
}

TEST_F(Desktop, TheConsentFlowEndsAMomentAfterItWasRequested) {
    // The launch requested it; once the host's answer is in, the logo may end.
    settle();
    EXPECT_TRUE(ump_getConsentProcessEnd());
    EXPECT_TRUE(ump_getConsentOn());
    desktop->setAnswer("ump_getConsentProcessEnd", false);  // a script's answer wins
    EXPECT_FALSE(ump_getConsentProcessEnd());
}

TEST_F(Desktop, SignInAndOutAnswerWithTheServiceMessage) {
    doLogin();
    settle();
    doLogout();
    settle();
    // Both messages wait in a queue, and each getMessage() puts the next one into ex_cServiceMsg.
    // They come out in the order of the calls: byte 1 is 1 for the sign-in, then 0 for the
    // sign-out.
    ASSERT_EQ(getMessageCount(), 2);
    getMessage();
    EXPECT_EQ(ex_cServiceMsg[0], 'g');
    EXPECT_EQ(ex_cServiceMsg[1], 1);
    getMessage();
    EXPECT_EQ(ex_cServiceMsg[1], 0);
}

TEST_F(Desktop, AdvertisementsShowAsPlaceholdersThatDoNotOverlap) {
    doBannerAdOn();
    doMiddleAdOn();
    EXPECT_EQ(overlayTexts().size(), 2u);
    // Both are on at once while the board's save-and-leave dialog is open.
    eng::Node* overlay = eng::Director::getInstance()->getNotificationNode();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->getChildren().size(), 2u);
    const eng::Node* a = overlay->getChildren()[0];
    const eng::Node* b = overlay->getChildren()[1];
    // Two vertical spans are apart when one's position plus height does not pass the other's
    // position. A placeholder at 0 with height 100 and one at 100 are apart, as touching edges are
    // allowed; at 99 they would overlap. Only the vertical direction is compared.
    const bool apart = a->getPositionY() + a->getContentSize().height <= b->getPositionY() ||
                       b->getPositionY() + b->getContentSize().height <= a->getPositionY();
    EXPECT_TRUE(apart) << "the middle placeholder lies over the banner";
    doMiddleAdOff();
    EXPECT_EQ(overlayTexts(), (std::vector<std::string>{"Ad banner"}));
    doAllAdOff();
    app.step(1);
    EXPECT_TRUE(overlayTexts().empty());
}

// The banner placeholder covers the strip along the top that the board leaves
// free for it, and nothing else: every pixel below the strip stays as it was.
TEST(DesktopBanner, TheBannerPlaceholderFillsTheTopStripAndHidesNothingElse) {
    // GL is needed for the screenshots, and the launch is held back so that the hosts can be
    // exchanged first, as in the fixture.
    testsupport::AppHarness::Options options;
    options.withGL = true;
    options.launch = false;
    AppHarness app(options);
    app.host().uninstall();
    host::DesktopHost::Options hostOptions;
    hostOptions.deviceLanguage = "en";
    host::DesktopHost desktop(hostOptions);
    app.launch();
    // A still screen with something drawn to its very bottom, as the board's page dots are.
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::LayerColor::create(eng::Color4B(200, 60, 60, 255)));
    eng::Director::getInstance()->replaceScene(scene);
    // The new scene has to be on screen before the reference picture is taken, otherwise the
    // change of scene would count as pixels changed by the banner.
    app.step(2);
    const eng::Image without = app.platform().screenshot();

    doBannerAdOn();
    app.step(1);
    const eng::Image with = app.platform().screenshot();
    ASSERT_EQ(with.getWidth(), 720);
    ASSERT_EQ(with.getHeight(), 1280);
    const int stripRows = int(kBannerStripHeight);
    int changedBelow = 0, coveredInStrip = 0;
    for (int y = 0; y < 1280; ++y) {
        for (int x = 0; x < 720; ++x) {
            uint8_t a[4], b[4];
            without.pixelAt(x, y, a);
            with.pixelAt(x, y, b);
            // Alpha is left out of the comparison. The bool adds 0 or 1 to a count, with rows
            // numbered from the top, so y < stripRows is the strip.
            const bool changed = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            if (y < stripRows)
                coveredInStrip += changed;
            else
                changedBelow += changed;
        }
    }
    EXPECT_EQ(changedBelow, 0) << "the banner lies over the game below the strip";
    // Every pixel of the strip must differ from the plain (200, 60, 60) behind it. With a strip of
    // 100 rows that would be 72,000 pixels. A banner pixel of exactly that colour would count as
    // left empty.
    EXPECT_EQ(coveredInStrip, 720 * stripRows) << "the banner leaves part of its strip empty";

    doAllAdOff();
    app.step(1);
    EXPECT_TRUE(app.platform().screenshot().pixels() == without.pixels());
}

TEST_F(Desktop, TheGalleryWithoutAPhotoIsCancelled) {
    doGalleryCall(4);
    settle();
    // No photo file was set on this host. 100 is the cancelled result; a delivered photo leaves 0,
    // as the next test shows.
    EXPECT_EQ(ex_cImgproc.load(), 100);
}

TEST_F(Desktop, TheGalleryReturnsTheChosenPhotoFittedTo600) {
    // A 300 x 200 photo, as a phone's gallery would hand it over: 600 x 600 PNG.
    const std::string photo = app.writablePath("photo.png");
    ASSERT_TRUE(eng::Image(300, 200, 3, apptest::Bytes(300 * 200 * 3, 90)).saveToPNG(photo, false));
    desktop->setPhotoFile(photo);
    doGalleryCall(4);
    settle();
    EXPECT_EQ(ex_cImportIdx, 4);
    EXPECT_EQ(ex_cImgproc.load(), 0);
    eng::Image sent;
    // The slot number is padded to two digits in the file name, so slot 4 gives "04".
    ASSERT_TRUE(sent.initWithImageFile(app.writablePath("importimg_tmp_04.png"))) << sent.error();
    EXPECT_EQ(sent.getWidth(), 600);
    EXPECT_EQ(sent.getHeight(), 600);
    uint8_t p[4];
    // The centre belongs to the photo however it is fitted: doubled to 600 x 400 it lies between
    // the margins, tripled to 900 x 600 it survives the cropping. As every source byte is 90,
    // scaling cannot change the value there.
    sent.pixelAt(300, 300, p);
    EXPECT_EQ(p[0], 90);
}

TEST_F(Desktop, DoExitEndsTheGame) {
    doExit();
    app.step(2);
    EXPECT_TRUE(eng::Director::getInstance()->isEnded());
}

TEST(DesktopLocale, TheLanguageComesFromTheEnvironment) {
    const struct {
        // LC_ALL wins over LANG, and an empty value counts as not set. The encoding after the dot
        // is dropped and the country is what follows the underscore, so "ko_KR.UTF-8" gives
        // "ko_KR" and "KR", while "de" has no country. "C" and nothing at all both fall back to
        // en_US.
        const char *lcAll, *lang, *language, *country;
    } cases[] = {{"", "ko_KR.UTF-8", "ko_KR", "KR"},
                 {"", "zh_TW.UTF-8", "zh_TW", "TW"},
                 {"ja_JP.UTF-8", "ko_KR.UTF-8", "ja_JP", "JP"},
                 {"", "C.UTF-8", "en_US", "US"},
                 {"", "", "en_US", "US"},
                 {"", "de", "de", ""}};
    const char* saved[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string keep[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(names[i]);
        // The text is copied because a later setenv may invalidate the pointer from getenv. After
        // that, saved[i] only tells whether the variable was set.
        if (saved[i]) keep[i] = saved[i];
    }
    // Cleared so that the machine's own value cannot influence the cases, which set just LC_ALL
    // and LANG.
    unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LANG", c.lang, 1);
        std::string language, country;
        host::DesktopHost::localeFromEnvironment(language, country);
        EXPECT_EQ(language, c.language) << c.lang;
        EXPECT_EQ(country, c.country) << c.lang;
    }
    for (int i = 0; i < 3; ++i) {
        // A variable that was not set before is removed again, not left behind as an empty one, so
        // later tests see the environment they started with.
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST_F(Desktop, AnImageToShareIsSavedInTheShareFolderWithAToast) {
    testsupport::TempDir shared;
    // The old host has to be gone first: assigning the new one directly would construct it while
    // the old one was still installed.
    desktop.reset();
    host::DesktopHost::Options options;
    options.deviceLanguage = "en";
    options.answerDelay = 0.01;
    options.shareDir = shared.path();
    desktop = std::make_unique<host::DesktopHost>(options);

    const std::string image = app.writablePath("1_400_001_replay.webp");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is shared. Its 12 bytes are no real picture; the test expects them back unchanged.
    std::ofstream(image, std::ios::binary) << "RIFF....WEBP";
    doShareImage(image.c_str());
    app.step(1);
    std::ifstream saved(shared.path() + "1_400_001_replay.webp", std::ios::binary);
    ASSERT_TRUE(saved.good());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "RIFF....WEBP");
    ASSERT_EQ(overlayTexts().size(), 1u);
    EXPECT_EQ(overlayTexts()[0], "Image saved: " + shared.path() + "1_400_001_replay.webp");

    // An image that cannot be saved says so.
    doShareImage(app.writablePath("missing.webp").c_str());
    // This file was never written, so saving fails, and the failure text replaces the earlier
    // toast.
    app.step(1);
    EXPECT_EQ(overlayTexts(), (std::vector<std::string>{"Could not save the image"}));
}
