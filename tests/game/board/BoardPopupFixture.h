// Fixture of the tests of the board's popups and items: the board fixture
// with the shared atlas loaded (as the app keeps it for the whole run), and
// helpers to reach the popups, their buttons and the host's log.
#pragma once

#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/scene/Scheduler.h"
#include "game/popup/BasePopup.h"
#include "game/popup/PopupStack.h"
#include "game/title/TitleLayer.h"
#include "tests/game/board/BoardFixture.h"

namespace boardtest {

class BoardPopupTest : public BoardTest {
public:
    // The popup's button with `tag` (in any of its menus), preferring one that
    // is shown: several buttons may share a tag (the tutorial's finish and close).
    static eng::MenuItem* findItem(eng::Node* node, int tag) {
        eng::MenuItem* hidden = nullptr;
        for (eng::Node* child : node->getChildren()) {
            auto* item = dynamic_cast<eng::MenuItem*>(child);
            if (item && item->getTag() == tag) {
                if (item->isVisible()) return item;
                hidden = item;
                continue;
            }
            if (eng::MenuItem* found = findItem(child, tag)) {
                if (found->isVisible()) return found;
                hidden = found;
            }
        }
        return hidden;
    }
    // Whether the board reacts to its controls: menu, touches, palette, keys.
    struct Controls {
        bool menu, touch, palette, keys;
        bool operator==(const Controls& o) const {
            return menu == o.menu && touch == o.touch && palette == o.palette && keys == o.keys;
        }
    };

protected:
    void SetUp() override {
        BoardTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist"));
    }

    // The open popups' kinds, from the bottom.
    static std::vector<int> kinds() {
        std::vector<int> out;
        for (BasePopup* p : BasePopup::m_pPopupList) out.push_back(p->m_cPopupKind);
        return out;
    }
    static BasePopup* top() { return PopupStack::top(); }
    template <class P>
    static P* topAs() {
        return dynamic_cast<P*>(PopupStack::top());
    }

    // A popup button's centre on screen.
    static Vec2 buttonCentre(BasePopup* popup, int tag) {
        eng::MenuItem* item = popup ? findItem(popup, tag) : nullptr;
        if (!item) return Vec2(-1000, -1000);
        const eng::Size& s = item->getContentSize();
        return item->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
    }
    // Taps a button of the top popup where it is on screen, then steps a frame.
    void tapPopupButton(int tag) {
        const Vec2 at = buttonCentre(top(), tag);
        ASSERT_GT(at.x, -999) << "no button with tag " << tag;
        platform.tap(at);
        platform.step();
    }
    void backKey() {
        platform.backKey();
        platform.step();
    }

    // The host's calls among `methods`, in call order.
    std::vector<std::string> hostCalls(const std::vector<std::string>& methods) const {
        std::vector<std::string> out;
        for (const std::string& line : host.logLines()) {
            const std::string name = line.substr(0, line.find(' '));
            if (std::find(methods.begin(), methods.end(), name) != methods.end()) out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> adCalls() const {
        return hostCalls({"doBannerAdOn", "doMiddleAdOn", "doMiddleAdOff", "doAllAdOff", "doFullAdOn"});
    }

    // The screen that runs now, when it is the title screen.
    static TitleLayer* titleScreen() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<TitleLayer*>(scene->getChildren().front());
    }
    bool replaceScheduled() const {
        return eng::Director::getInstance()->getScheduler()->isScheduled("replace", layer);
    }

    // Steps until the item animation has ended and the item has acted (at most 10 s).
    int finishItem() {
        int frames = 0;
        while (frames < 600 && !layer->m_pGameMenu->isEnabled() &&
               !(layer->m_pProgress.size() > 1 && (layer->m_pProgress[1] & 0x20))) {
            platform.step();
            ++frames;
        }
        return frames;
    }

    Controls controls() const {
        return {layer->m_pGameMenu->isEnabled(), layer->m_pTouchListener->isEnabled(),
                layer->m_pPageView->isEnabled(), layer->m_pKeyListener->isEnabled()};
    }
};

inline std::ostream& operator<<(std::ostream& os, const BoardPopupTest::Controls& c) {
    return os << "{menu " << c.menu << ", touch " << c.touch << ", palette " << c.palette << ", keys "
              << c.keys << "}";
}

}  // namespace boardtest
