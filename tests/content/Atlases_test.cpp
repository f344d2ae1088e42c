// Every frame a screen or popup shows is in the atlases that screen has
// loaded (its own and the common one), with the sizes the layouts rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "tests/content/ContentFixture.h"

namespace contenttest {
namespace {

using eng::SpriteFrameCache;

// Checks the generated atlases against hand-kept lists of frame names, one list for each of the
// two screens, both ending with the popup frames they share. The Atlases fixture loads plists into
// the SpriteFrameCache singleton and asks it for frames by name, so what a check sees depends on
// which atlases are loaded at that moment. Later tests look at frame sizes, and cut frames out of
// their PNG sheets to check the pixels themselves. A frame newly shown by a screen has to be added
// to its list here, or the lookup tests do not cover it.
std::vector<std::string> numbered(const char* format, int first, int last) {
    std::vector<std::string> out;
    // Both ends are included: first 0 and last 5 give six names.
    for (int i = first; i <= last; ++i) {
        char buf[64];
        // The precision in "%.2d" pads with zeros to two digits, so 0 gives "00" and 31 gives
        // "31". A result longer than 63 characters would be cut short.
        std::snprintf(buf, sizeof buf, format, i);
        out.push_back(buf);
    }
    return out;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Popups that both screens open: shop, reset, not enough gold, tutorial, result.
std::vector<std::string> sharedPopupFrames() {
    std::vector<std::string> f = {"popup.webp",
                                  "pop_back.webp",
                                  "btn_yes.webp",
                                  "btn_no.webp",
                                  "btn_ok.webp",
                                  "btn_close.webp",
                                  "shop_board.webp",
                                  "shop_tap_gold.webp",
                                  "shop_tap_magicitem.webp",
                                  "tutorial_zoom.webp",
                                  "tutorial_move.webp",
                                  "tutorial_fill.webp",
                                  "tutorial_multi_fill.webp",
                                  "tutorial_btn_next.webp",
                                  "tutorial_btn_close.webp",
                                  "ingame_page_dot0.webp",
                                  "ingame_page_dot1.webp",
                                  "result_btn_share.webp",
                                  "result_btn_remove.webp",
                                  "result_btn_play.webp",
                                  "result_btn_export.webp",
                                  "result_img_shapecursor.webp",
                                  "result_img_shapecover.webp"};
    append(f, numbered("shop_cash%d.webp", 0, 5));
    append(f, numbered("shop_item%d.webp", 0, 3));
    append(f, numbered("result_shape_%.2d.webp", 0, 14));
    append(f, numbered("result_shape_small_%.2d.webp", 0, 14));
    return f;
}

// Names looked up with the common, main menu and one language atlas loaded. The list does not say
// which of the three holds a frame.
std::vector<std::string> titleFrames() {
    std::vector<std::string> f = {
        "title.webp", "menu_common.webp", "category_bar.webp", "menu_mode.webp", "paper.webp",
        "btn_exit.webp", "menu_google.webp", "menu_option.webp", "menu_achieve.webp", "menu_leader.webp",
        "menu_share.webp", "menu_more.webp", "btn_shop.webp", "btn_import.webp", "slide.webp",
        "slide_achieve.webp", "slide_leader.webp", "slide_signin.webp", "slide_signout.webp",
        "pause_btn_sound_on.webp", "pause_btn_sound_off.webp", "slide_reward.webp",
        "slide_connect_youtube.webp", "slide_connect_facebook.webp", "slide_review.webp", "slide_help.webp",
        "slide_share.webp", "slide_info.webp", "slide_gdpr.webp", "img_loading.webp", "stage_img_clear.webp",
        // exit, reward and review dialogs, import popup
        "btn_moregame.webp", "popup_text_reward.webp", "img_coin.webp", "import_bar.webp",
        "import_add_stage.webp"};
    // Each tab adds two names, ending in _0 and _1, so the six tabs add twelve frames.
    for (const char* tab : {"category_text_one", "category_text_two", "category_text_three",
                            "category_text_four", "category_text_five", "category_text_six"}) {
        f.push_back(std::string(tab) + "_0.webp");
        f.push_back(std::string(tab) + "_1.webp");
    }
    append(f, sharedPopupFrames());
    return f;
}

// pop_back.webp is listed here and again in the shared popup list. The repeat only costs a second
// lookup, because callers walk the list and ask for each name.
std::vector<std::string> boardFrames() {
    std::vector<std::string> f = {
        "ingame_topbar.webp", "pop_back.webp", "pallet.webp", "ingame_progressbar0.webp",
        "ingame_progressbar1.webp", "pallet_color.webp", "pallet_cursor.webp", "pallet_clear.webp",
        "img_loading.webp", "btn_back.webp", "btn_magicitem.webp", "btn_item_brush.webp",
        "btn_item_spray.webp", "btn_zoomout.webp", "btn_zoomin.webp", "btn_colortrans.webp",
        "item_using_brush.webp", "ingame_find_arrow.webp", "ingame_find_pulse.webp", "ingame_hint_back.webp",
        "ingame_hint_tip.webp",
        // save-and-leave dialog, colour change, brush and spray popups
        "btn_info.webp", "ingame_color.webp", "ingame_color_cursor.webp", "ingame_color_view.webp",
        "ingame_color_line.webp", "ingame_color_refresh.webp", "item_use_btn_0.webp", "item_use_btn_1.webp"};
    append(f, numbered("board_num_%.2d.webp", 0, 31));
    append(f, numbered("pallet_num_%.2d.webp", 0, 9));
    append(f, sharedPopupFrames());
    return f;
}

class Atlases : public ContentTest {
protected:
    // ASSERT_TRUE needs a void function and returns from this one only: the first atlas that fails
    // to load skips the rest of the list, while the calling test runs on with a failure recorded.
    void load(const std::vector<std::string>& atlases) {
        for (const auto& a : atlases)
            ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(a)) << a;
    }
    static void unload(const std::vector<std::string>& atlases) {
        for (const auto& a : atlases) SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(a);
    }
    // A null result means that no loaded atlas has the frame; the lookup tests are built on that.
    static eng::SpriteFrame* frame(const std::string& name) {
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }
    // Sizes are compared exactly, without a tolerance. A missing frame ends this helper before the
    // pointer is used, and the caller goes on to its next size.
    static void expectSize(const std::string& name, float w, float h) {
        eng::SpriteFrame* f = frame(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->getOriginalSize().width, w) << name;
        EXPECT_EQ(f->getOriginalSize().height, h) << name;
    }
    // The frame's pixels, cut out of its sheet (RGBA, rows from the top).
    eng::Image pixelsOf(const std::string& atlas, const std::string& name) {
        eng::SpriteFrame* f = frame(name);
        EXPECT_NE(f, nullptr) << name;
        // A function that returns a value cannot use ASSERT, so a missing frame gives an empty
        // image, which callers have to check for or count as no pixels.
        if (!f) return {};
        // The sheet lies beside its plist under the same base name. Dropping the six characters of
        // ".plist" turns gfx/common.plist into gfx/common.png, so the atlas name must end that
        // way.
        eng::Image sheet = image(atlas.substr(0, atlas.size() - 6) + ".png");
        const int x0 = int(f->getRect().origin.x), y0 = int(f->getRect().origin.y);
        const int w = int(f->getRect().size.width), h = int(f->getRect().size.height);
        std::vector<uint8_t> px(size_t(w) * h * 4);
        // Copies the rectangle row by row into a tightly packed buffer, four bytes per pixel. In a
        // frame 8 wide, pixel (3, 2) lands at byte (2 * 8 + 3) * 4 = 76.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) sheet.pixelAt(x0 + x, y0 + y, &px[(size_t(y) * w + x) * 4]);
        return eng::Image(w, h, 4, std::move(px));
    }
};

TEST_F(Atlases, TheTitleScreenFindsEveryFrameInEachLanguage) {
    for (const char* language : {"gfx/mainmenu_ko.plist", "gfx/mainmenu_jp.plist", "gfx/mainmenu_en.plist"}) {
        SCOPED_TRACE(language);
        const std::vector<std::string> atlases = {"gfx/common.plist", "gfx/mainmenu.plist", language};
        load(atlases);
        for (const auto& name : titleFrames()) EXPECT_NE(frame(name), nullptr) << name;
        // Without this the frames of one language would stay in the cache and hide a gap in the
        // next language's atlas.
        unload(atlases);
    }
}

TEST_F(Atlases, TheBoardFindsEveryFrame) {
    // No language atlas is loaded, so a board frame that exists only in one of those fails here.
    load({"gfx/common.plist", "gfx/ingame.plist"});
    for (const auto& name : boardFrames()) EXPECT_NE(frame(name), nullptr) << name;
}

TEST_F(Atlases, FramesUsedOnBothScreensAreInTheCommonAtlasOnly) {
    // Whatever both screens show must not depend on a screen's own atlas, and
    // no frame is defined twice.
    load({"gfx/common.plist"});
    const std::vector<std::string> titleList = titleFrames();
    const std::set<std::string> title(titleList.begin(), titleList.end());
    for (const auto& name : boardFrames()) {
        // Only names in both lists matter. With the common atlas alone in the cache, a frame that
        // is found can have come from nowhere else.
        if (title.count(name)) {
            EXPECT_NE(frame(name), nullptr) << name << " is not in the common atlas";
        }
    }
    // Counts for each name how many atlases define it. One language atlas stands for the three: a
    // title frame that comes from a language atlas has to be in all of them, and counting them all
    // would report it as a duplicate.
    std::map<std::string, int> seen;
    for (const char* atlas :
         {"gfx/common.plist", "gfx/mainmenu.plist", "gfx/mainmenu_en.plist", "gfx/ingame.plist"}) {
        // The first half of the test left the common atlas loaded. It has to go before the first
        // round, or its names would be counted along with those of the atlas under test.
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("gfx/common.plist");
        load({atlas});
        for (const auto& name : SpriteFrameCache::getInstance()->frameNames()) ++seen[name];
        unload({atlas});
    }
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name << " is in " << count << " atlases";
}

TEST_F(Atlases, FramesHaveTheSizesTheLayoutsRelyOn) {
    load({"gfx/common.plist", "gfx/mainmenu.plist", "gfx/mainmenu_en.plist", "gfx/ingame.plist"});
    expectSize("paper.webp", 350, 350);
    expectSize("import_add_stage.webp", 350, 350);
    expectSize("pop_back.webp", 32, 32);
    expectSize("ingame_color.webp", 622, 627);
    expectSize("pallet_color.webp", 144, 103);
    expectSize("pallet_cursor.webp", 144, 103);
    for (const auto& name : numbered("board_num_%.2d.webp", 0, 31)) expectSize(name, 76, 76);
    for (const auto& name : numbered("result_shape_small_%.2d.webp", 0, 14)) expectSize(name, 8, 8);
    // Only the width is fixed for the large stamps; the height is left open.
    for (const auto& name : numbered("result_shape_%.2d.webp", 0, 14)) {
        ASSERT_NE(frame(name), nullptr) << name;
        EXPECT_EQ(frame(name)->getOriginalSize().width, 60) << name;
    }
    ASSERT_NE(frame("slide.webp"), nullptr);
    // Any width from 480 to 490 passes.
    EXPECT_NEAR(frame("slide.webp")->getOriginalSize().width, 485, 5);
    // The shop's sixth package ends above the board's bottom edge.
    ASSERT_NE(frame("shop_board.webp"), nullptr);
    // The sixth package starts 220 + 160 * 5 = 1020 down the board, so with a package 100 high the
    // board would have to be at least 1120 high.
    EXPECT_GE(frame("shop_board.webp")->getOriginalSize().height,
              220 + 160 * 5 + frame("shop_cash5.webp")->getOriginalSize().height);
}

TEST_F(Atlases, ThePopupPanelStretchesCleanlyAsANineSlice) {
    // The middle third of the frame is what a nine-slice stretches: its rows
    // must repeat one another, and so must its columns, and the panel is
    // opaque across its middle.
    load({"gfx/common.plist"});
    const eng::Image p = pixelsOf("gfx/common.plist", "popup.webp");
    ASSERT_FALSE(p.empty());
    const int w = p.getWidth(), h = p.getHeight();
    // Packs the four channels into one number, so a single comparison covers colour and alpha, and
    // the low byte is the alpha. The casts come before the shifts because a byte shifted left by
    // 24 as a plain int could run into the sign bit.
    auto px = [&](int x, int y) {
        uint8_t c[4];
        p.pixelAt(x, y, c);
        return (uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | c[3];
    };
    // Each middle row is compared with the first of them over the full width, borders included.
    // With h = 100 the rows are 33 to 66: the division rounds down, so the middle takes the spare
    // row.
    for (int y = h / 3; y < h - h / 3; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(px(x, y), px(x, h / 3)) << x << "," << y;
    for (int x = w / 3; x < w - w / 3; ++x)
        for (int y = 0; y < h; ++y) ASSERT_EQ(px(x, y), px(w / 3, y)) << x << "," << y;
    // The loops above make all pixels of the middle block equal, so its centre answers for the
    // whole block. The next check takes the left edge, where a transparent margin would show.
    EXPECT_EQ(px(w / 2, h / 2) & 0xFF, 255u);
    EXPECT_EQ(px(0, h / 2) & 0xFF, 255u);
}

TEST_F(Atlases, CellAndStampFramesHaveTheAlphaTheirUsersNeed) {
    load({"gfx/common.plist", "gfx/ingame.plist"});
    // Number cells are copied into opaque tiles; the colour picker gives a
    // colour wherever it is touched; the dimming frame is a solid dark square.
    for (const auto& [atlas, name] : std::vector<std::pair<std::string, std::string>>{
             {"gfx/ingame.plist", "board_num_00.webp"},
             {"gfx/ingame.plist", "board_num_31.webp"},
             {"gfx/common.plist", "ingame_color.webp"},
             {"gfx/common.plist", "pop_back.webp"},
             {"gfx/common.plist", "result_shape_small_00.webp"}}) {
        const eng::Image p = pixelsOf(atlas, name);
        ASSERT_FALSE(p.empty()) << name;
        // Starts at the first alpha byte and steps a whole pixel at a time, so byte 7 is reported
        // as pixel 1.
        for (size_t i = 3; i < p.getDataLen(); i += 4)
            ASSERT_EQ(p.getData()[i], 255) << name << " pixel " << i / 4;
    }
    // A stamp is white where it has its shape, so a tint colours it; shapes
    // other than the full square leave some of the cell transparent.
    for (const auto& name : numbered("result_shape_small_%.2d.webp", 0, 14)) {
        const eng::Image p = pixelsOf("gfx/common.plist", name);
        int transparent = 0, covered = 0;
        for (size_t i = 0; i < p.getDataLen(); i += 4) {
            if (p.getData()[i + 3] == 0) ++transparent;
            // Partly covered edge pixels must be fully white too: the colour is stored without
            // being multiplied by alpha, and a grey edge would darken the tint.
            if (p.getData()[i + 3] > 0) {
                ++covered;
                EXPECT_EQ(p.getData()[i], 255) << name;
                EXPECT_EQ(p.getData()[i + 1], 255) << name;
                EXPECT_EQ(p.getData()[i + 2], 255) << name;
            }
        }
        // The small stamps are 8 x 8, so more than 16 of 64 pixels, over a quarter, must show. An
        // empty image from pixelsOf also fails here, with a count of 0.
        EXPECT_GT(covered, 16) << name;
        // Stamp 00 is the full square, already required to be opaque above, so it has no
        // transparent pixel to find.
        if (name != "result_shape_small_00.webp") {
            EXPECT_GT(transparent, 0) << name;
        }
    }
}

}  // namespace
}  // namespace contenttest
