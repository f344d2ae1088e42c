// The title screen's atlases: gfx/mainmenu.plist (header, bars, round icon
// buttons, the sliding panel) and the three language atlases
// gfx/mainmenu_ko.plist, _jp and _en with every frame that carries words
// (category tabs, shop and import buttons, the panels' buttons, the reward
// heading).
#include <string>

#include "tools/contentgen/Art.h"
#include "tools/contentgen/Icons.h"
#include "tools/contentgen/Style.h"

namespace contentgen {

namespace {

using namespace style;

// Draws the button as two circles of the same radius, the darker one 3 pixels lower, so that a
// crescent of it shows under the face as a lip. With size 64 the radius is 29: the dark circle
// covers y 5 to 63 and the face y 2 to 60, so both stay inside the canvas. The icon is centred on
// the face, not on the canvas.
void roundIcon(Atlas& atlas, const std::string& name, int size, const Colour& face, Icon icon) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    circle(cr, size / 2.0, size / 2.0 + 2, size / 2.0 - 3);
    setColour(cr, face.darker(0.78));
    cairo_fill(cr);
    circle(cr, size / 2.0, size / 2.0 - 1, size / 2.0 - 3);
    setColour(cr, face);
    cairo_fill(cr);
    drawIcon(cr, icon, size / 2.0, size / 2.0 - 1, size * 0.6, kWhite);
    atlas.add(name, c);
}

// One language's words, filled by position in the tables below. Apart from the script and the
// categories every field is a plain string, so a swapped pair still compiles and puts the wrong
// words on two buttons. A field left out at the end of a table would be null, and drawText takes a
// std::string, which must not be built from null. New fields need a value at the same place in all
// three tables.
struct Words {
    // Passed on in every TextStyle made from this table, next to the words it belongs to.
    Script script;
    const char* categories[6];
    const char* shop;
    const char* import;
    const char* achieve;
    const char* leader;
    const char* signIn;
    const char* signOut;
    const char* soundOn;
    const char* soundOff;
    const char* reward;
    const char* videos;
    const char* community;
    const char* review;
    const char* help;
    const char* share;
    const char* info;
    const char* privacy;
    // The heading of the reward popup; `reward` above is the label of the panel button.
    const char* rewardTitle;
};

const Words kKorean = {Script::Korean, {"동물", "음식", "자연", "여행", "놀이", "물건"},
                       "상점",         "내 사진",
                       "업적",         "리더보드",
                       "로그인",       "로그아웃",
                       "사운드 켜짐",  "사운드 꺼짐",
                       "무료 골드",    "영상 보기",
                       "커뮤니티",     "리뷰 쓰기",
                       "게임 방법",    "공유하기",
                       "정보",         "개인정보 설정",
                       "보상"};
const Words kJapanese = {Script::Japanese, {"どうぶつ", "たべもの", "しぜん", "りょこう", "あそび", "もの"},
                         "ショップ",       "写真",
                         "実績",           "ランキング",
                         "サインイン",     "サインアウト",
                         "サウンド オン",  "サウンド オフ",
                         "無料ゴールド",   "動画を見る",
                         "コミュニティ",   "レビューする",
                         "遊び方",         "シェア",
                         "情報",           "プライバシー",
                         "ごほうび"};
const Words kEnglish = {Script::Latin,  {"Animals", "Food", "Nature", "Travel", "Play", "Things"},
                        "Shop",         "My Photo",
                        "Achievements", "Leaderboards",
                        "Sign in",      "Sign out",
                        "Sound On",     "Sound Off",
                        "Free Gold",    "Watch Videos",
                        "Community",    "Rate the Game",
                        "How to Play",  "Share",
                        "Information",  "Privacy",
                        "Reward"};

// Runs parallel to Words::categories: entry j names the frame that shows word j. languageFrames
// adds the suffix and extension.
const char* const kCategoryNames[6] = {"category_text_one",  "category_text_two",  "category_text_three",
                                       "category_text_four", "category_text_five", "category_text_six"};

// A panel button: an icon on the left and the words beside it.
void slideButton(Atlas& atlas, const std::string& name, const Words& w, const char* text, Icon icon,
                 const Colour& accent) {
    const int width = 420, height = 110;
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    softButton(cr, 2, 2, width - 4, height - 4, 30, kWhite);
    // The outline is 6 pixels shorter than the button body: it ends at y 102, the body at 108,
    // which leaves the lower edge outside the line.
    roundedRect(cr, 2, 2, width - 4, height - 10, 30);
    cairo_set_line_width(cr, 3);
    setColour(cr, kLine);
    cairo_stroke(cr);
    circle(cr, 62, 50, 34);
    setColour(cr, accent);
    cairo_fill(cr);
    drawIcon(cr, icon, 62, 50, 44, kWhite);
    // The 290 pixel limit keeps the words between x 105 and 395, clear of the badge, whose right
    // edge is at 62 + 34 = 96. Longer words are shrunk, so the frame size is the same in every
    // language.
    drawText(cr, text, 250, 50, {34, true, w.script, kInk}, 290);
    atlas.add(name, c);
}

// Adds the same frame names at the same sizes whatever the language; just the words and their
// script differ. Two languages therefore cannot share an atlas, because Atlas::add throws on a
// repeated name.
void languageFrames(Atlas& atlas, const Words& w) {
    for (int j = 0; j < 6; ++j) {
        const std::string base = kCategoryNames[j];
        Canvas normal(116, 66), shown(116, 66);
        fillRounded(normal.cr(), 2, 2, 112, 62, 22, kWhite);
        drawText(normal.cr(), w.categories[j], 58, 33, {26, true, w.script, kSoftInk}, 100);
        softButton(shown.cr(), 2, 2, 112, 62, 22, kLavender);
        // Two pixels higher than the words on the flat tab, to sit in the middle of the raised
        // face instead of the whole body.
        drawText(shown.cr(), w.categories[j], 58, 31, {26, true, w.script, kWhite}, 100);
        atlas.add(base + "_1.webp", normal);
        // Suffix _0 is the raised lavender tab and _1 the flat white one; exchanging them would
        // invert the look of the tabs.
        atlas.add(base + "_0.webp", shown);
    }
    auto bigButton = [&](const std::string& name, const char* text, Icon icon, const Colour& face) {
        Canvas c(330, 92);
        softButton(c.cr(), 2, 2, 326, 88, 42, face);
        drawIcon(c.cr(), icon, 62, 42, 54, kWhite);
        // Limited to 200 pixels around x 190, the words start at x 90 at the earliest, just past
        // the icon, which spans 35 to 89.
        drawText(c.cr(), text, 190, 41, {36, true, w.script, kWhite}, 200);
        atlas.add(name, c);
    };
    bigButton("btn_shop.webp", w.shop, Icon::Bag, kSun);
    bigButton("btn_import.webp", w.import, Icon::Photo, kMint);

    slideButton(atlas, "slide_achieve.webp", w, w.achieve, Icon::Trophy, kSun);
    slideButton(atlas, "slide_leader.webp", w, w.leader, Icon::Podium, kSky);
    slideButton(atlas, "slide_signin.webp", w, w.signIn, Icon::SignIn, kMint);
    slideButton(atlas, "slide_signout.webp", w, w.signOut, Icon::SignOut, kCoral);
    slideButton(atlas, "pause_btn_sound_on.webp", w, w.soundOn, Icon::SoundOn, kMint);
    slideButton(atlas, "pause_btn_sound_off.webp", w, w.soundOff, Icon::SoundOff, kSoftInk);
    slideButton(atlas, "slide_connect_youtube.webp", w, w.videos, Icon::Play, kCoral);
    slideButton(atlas, "slide_connect_facebook.webp", w, w.community, Icon::People, kSky);
    slideButton(atlas, "slide_review.webp", w, w.review, Icon::Heart, kCoral);
    slideButton(atlas, "slide_help.webp", w, w.help, Icon::Question, kLavender);
    slideButton(atlas, "slide_share.webp", w, w.share, Icon::Share, kSky);
    slideButton(atlas, "slide_info.webp", w, w.info, Icon::Info, kLavender);
    slideButton(atlas, "slide_gdpr.webp", w, w.privacy, Icon::Shield, kMint);
    {
        // The reward button carries the player code at (161, 19), y up. The
        // code gets a footer band across the bottom of the face, clipped to
        // the button's round corners; the icon (nearly the size of the other
        // buttons' icons) and the words sit above it.
        const int width = 420, height = 110;
        // From the top, the code's position is y 110 - 19 = 91, inside the visible band from 76 to
        // 102. The badge below ends at 40 + 32 = 72, so it stays clear of the band.
        const double bandTop = 76;
        Canvas c(width, height);
        cairo_t* cr = c.cr();
        softButton(cr, 2, 2, width - 4, height - 4, 30, kWhite);
        // A cairo clip can only be narrowed, so the state is saved here and restored before the
        // outline. With the clip still set, the outer half of the 3 pixel outline would be cut
        // off.
        cairo_save(cr);
        roundedRect(cr, 2, 2, width - 4, height - 10, 30);
        cairo_clip(cr);
        // Reaches past the bottom of the canvas on purpose; the clip decides where the band ends.
        cairo_rectangle(cr, 0, bandTop, width, height);
        setColour(cr, kCream.darker(0.96));
        cairo_fill(cr);
        cairo_move_to(cr, 0, bandTop);
        cairo_line_to(cr, width, bandTop);
        cairo_set_line_width(cr, 2);
        setColour(cr, kLine);
        cairo_stroke(cr);
        cairo_restore(cr);
        // The path has to be built again, since cairo_clip used up the first one. Stroking after
        // the band lets the outline cover the band's ends.
        roundedRect(cr, 2, 2, width - 4, height - 10, 30);
        cairo_set_line_width(cr, 3);
        setColour(cr, kLine);
        cairo_stroke(cr);
        circle(cr, 62, 40, 32);
        setColour(cr, kSun);
        cairo_fill(cr);
        drawIcon(cr, Icon::Gift, 62, 40, 42, kWhite);
        drawText(cr, w.reward, 250, 39, {32, true, w.script, kInk}, 290);
        atlas.add("slide_reward.webp", c);
    }
    {
        Canvas c(460, 72);
        // The limit of 440 on a 460 wide canvas leaves 10 pixels on each side, room for the white
        // outline around the letters.
        drawText(c.cr(), w.rewardTitle, 230, 36, {48, true, w.script, kSun.darker(0.85), kWhite, 4}, 440);
        atlas.add("popup_text_reward.webp", c);
    }
}

}  // namespace

// Draws the frames that are the same in every language; the only text is the title, which is not
// translated. Call it once per atlas, as a second call would add the same names again and throw.
void buildMainMenuAtlas(Atlas& atlas) {
    {
        Canvas c(720, 150);
        cairo_t* cr = c.cr();
        // The gradient runs in canvas coordinates, so its end must match the canvas height of 150.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 150);
        cairo_pattern_add_color_stop_rgb(g, 0, kLavender.r, kLavender.g, kLavender.b);
        const Colour low = kLavender.lighter(0.3);
        cairo_pattern_add_color_stop_rgb(g, 1, low.r, low.g, low.b);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        // The context holds its own reference to the pattern, so this releases only the one from
        // the create call.
        cairo_pattern_destroy(g);
        // A few paint dots, then the name.
        const Colour dots[5] = {kCoral, kSun, kMint, kSky, kWhite};
        for (int i = 0; i < 5; ++i) {
            // The centres are 190, 275, 360, 445 and 530, symmetric about the middle of the 720
            // wide canvas. Another number of dots or another spacing needs a new start value.
            circle(cr, 190 + i * 85, 128, 8);
            setColour(cr, dots[i]);
            cairo_fill(cr);
        }
        drawText(cr, "Quillora", 360, 68, {72, true, Script::Latin, kWhite, kLavender.darker(0.7), 4});
        atlas.add("title.webp", c);
    }
    {
        Canvas c(720, 80);
        setColour(c.cr(), kWhite);
        cairo_paint(c.cr());
        cairo_rectangle(c.cr(), 0, 76, 720, 4);
        setColour(c.cr(), kLine);
        cairo_fill(c.cr());
        atlas.add("menu_common.webp", c);
    }
    {
        Canvas c(720, 76);
        setColour(c.cr(), kCream);
        cairo_paint(c.cr());
        cairo_rectangle(c.cr(), 0, 72, 720, 4);
        setColour(c.cr(), kLine);
        cairo_fill(c.cr());
        atlas.add("category_bar.webp", c);
    }
    {
        Canvas c(720, 108);
        // Drawn 140 tall on a 108 tall canvas, so that the lower round corners fall almost wholly
        // past the edge and the bar ends straight at the bottom.
        fillRounded(c.cr(), 0, 0, 720, 140, 34, kWhite);
        cairo_rectangle(c.cr(), 0, 0, 720, 4);
        setColour(c.cr(), kLine);
        cairo_fill(c.cr());
        atlas.add("menu_mode.webp", c);
    }
    roundIcon(atlas, "btn_exit.webp", 64, kCoral, Icon::Exit);
    roundIcon(atlas, "menu_google.webp", 64, kMint, Icon::Gamepad);
    roundIcon(atlas, "menu_option.webp", 64, kSoftInk, Icon::Gear);
    roundIcon(atlas, "menu_achieve.webp", 60, kSun, Icon::Trophy);
    roundIcon(atlas, "menu_leader.webp", 60, kSky, Icon::Podium);
    roundIcon(atlas, "menu_share.webp", 60, kLavender, Icon::Share);
    roundIcon(atlas, "menu_more.webp", 60, kCoral, Icon::Grid);
    {
        // The sliding panel, 485 wide (the panels move by 485 points), full height.
        Canvas c(485, 1280);
        setColour(c.cr(), kCream);
        cairo_paint(c.cr());
        cairo_rectangle(c.cr(), 0, 0, 6, 1280);
        // Both edge strips are in one path and filled together; 479 is 485 - 6, which puts this
        // one flush with the right edge.
        cairo_rectangle(c.cr(), 479, 0, 6, 1280);
        setColour(c.cr(), kLavender.lighter(0.4));
        cairo_fill(c.cr());
        atlas.add("slide.webp", c);
    }
}

// Any language other than Korean and Japanese gets the English words. Each language needs an atlas
// of its own.
void buildLanguageAtlas(Atlas& atlas, Language language) {
    languageFrames(atlas, language == Language::Korean     ? kKorean
                          : language == Language::Japanese ? kJapanese
                                                           : kEnglish);
}

}  // namespace contentgen
