// The message table: every language has every message, the spray text keeps
// its one "%d", and the translations are not English left in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/app/GameData.h"
#include "game/app/Platform.h"

namespace {

// Each search resumes one character past the start of the last match, so overlapping matches count
// too: "aa" is found twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(MessageTable, EveryLanguageHasAllSeventeenMessages) {
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        int sameAsEnglish = 0;
        for (int id = 0; id < kMessageCount; ++id) {
            // The table is flat, one run of kMessageCount texts per language: language 2, message
            // 3 sits at 2 * kMessageCount + 3. Row 1 is English.
            const char* text = ex_cLangDesc[lang * kMessageCount + id];
            // A fatal check, because building a std::string from a null pointer below would be
            // undefined.
            ASSERT_NE(text, nullptr) << lang << "/" << id;
            const std::string s = text;
            EXPECT_FALSE(s.empty()) << lang << "/" << id;
            // Message 16 serves as a printf format with one int argument. One "%d" and one "%" in
            // all mean that no other conversion can read an argument that was not passed.
            if (id == 16) {
                EXPECT_EQ(countOf(s, "%d"), 1) << lang << ": " << s;
                EXPECT_EQ(countOf(s, "%"), 1) << lang << ": " << s;
            } else {
                EXPECT_EQ(countOf(s, "%"), 0) << lang << "/" << id << ": " << s;
            }
            // English is skipped, since it would match itself on every message.
            if (lang != 1 && s == ex_cLangDesc[1 * kMessageCount + id]) ++sameAsEnglish;
        }
        EXPECT_EQ(sameAsEnglish, 0) << "language " << lang;
    }
}

TEST(MessageTable, EnglishTextsAreTheGamesOwn) {
    const char* const* en = ex_cLangDesc + 1 * kMessageCount;
    EXPECT_STREQ(en[0], "Are you sure you want\nto close the game?");
    EXPECT_STREQ(en[3], "Not enough gold.\nWould you like to go\nand purchase gold?");
    EXPECT_STREQ(en[7], "Color Continuously");
    EXPECT_STREQ(en[16], "Fills all the colors for\n%d blocks.");
    char spray[128];
    std::snprintf(spray, sizeof spray, en[16], 25);
    EXPECT_STREQ(spray, "Fills all the colors for\n25 blocks.");
}

TEST(MessageTable, MessagesFollowTheCurrentLanguage) {
    ex_resetGlobals();
    EXPECT_STREQ(ex_getLangDesc(14), "Do you want to reset?");
    ex_cLanguage = 0;
    // Language 0 starts the table, so its message 14 is simply entry 14.
    EXPECT_STREQ(ex_getLangDesc(14), ex_cLangDesc[14]);
    ex_cLanguage = 15;
    EXPECT_STREQ(ex_getLangDesc(5), ex_cLangDesc[15 * kMessageCount + 5]);
    // Valid ids run from 0 to 16. Without a range check, 17 would read past this language's row,
    // and -1 would give the last message of language 14.
    EXPECT_STREQ(ex_getLangDesc(17), "");
    EXPECT_STREQ(ex_getLangDesc(-1), "");
    // A language outside the tables reads English in both.
    for (const signed char unknown : {-1, 16}) {
        ex_cLanguage = unknown;
        EXPECT_STREQ(ex_getLangDesc(14), "Do you want to reset?") << int(unknown);
        EXPECT_STREQ(ex_getGameDesc(kMsgCannotSave), "cannot save: storage full or not writable")
            << int(unknown);
    }
    // The language is a global that outlives the test, so the out-of-range value must not stay
    // set.
    ex_resetGlobals();
}

TEST(MessageTable, EveryLanguageHasTheGamesOwnMessages) {
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        for (int id = 0; id < kGameDescCount; ++id) {
            const char* text = ex_cGameDesc[lang * kGameDescCount + id];
            ASSERT_NE(text, nullptr) << lang << "/" << id;
            const std::string s = text;
            EXPECT_FALSE(s.empty()) << lang << "/" << id;
            // The hints are two lines in their panel; the toast is one line.
            EXPECT_EQ(countOf(s, "\n"), id == kMsgCannotSave ? 0 : 1) << lang << "/" << id << ": " << s;
            EXPECT_EQ(countOf(s, "%"), 0) << lang << "/" << id << ": " << s;
            if (lang != 1) {
                EXPECT_NE(s, ex_cGameDesc[1 * kGameDescCount + id]) << lang << "/" << id;
            }
        }
        // Wrapping one side in std::string compares the texts; two bare char pointers would
        // compare addresses.
        EXPECT_NE(std::string(ex_cGameDesc[lang * kGameDescCount + kHintZoomTouch]),
                  ex_cGameDesc[lang * kGameDescCount + kHintZoomMouse]);
    }
    ex_resetGlobals();
    EXPECT_STREQ(ex_getGameDesc(kHintZoomTouch), "Zoom in to color:\ntap + or spread two fingers.");
    EXPECT_STREQ(ex_getGameDesc(kMsgCannotSave), "cannot save: storage full or not writable");
    ex_cLanguage = 7;
    EXPECT_STREQ(ex_getGameDesc(kHintZoomMouse), ex_cGameDesc[7 * kGameDescCount + kHintZoomMouse]);
    // The first id past the end must give an empty text, not the first message of language 8.
    EXPECT_STREQ(ex_getGameDesc(kGameDescCount), "");
    ex_resetGlobals();
}
