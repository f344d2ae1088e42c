// Finished pictures keep sharp cells at every size they are shown at, as the
// board's preview does: the result popup's patterned image (600 points for
// 8N pixels) and the finished thumbnails of the title's list and the import
// slots (350 points). Sharp means every cell is a run of equal pixels across
// a row of the frame; smooth filtering leaves one-pixel ramps between cells
// wherever a cell is not a whole number of pixels wide, and a window larger
// than the frame (1080 x 1920) widens them to a blur of 2 to 3 pixels.
// With QUILLORA_SCREENSHOT_DIR set, every frame of the table is kept.
#include <gtest/gtest.h>

#include "engine/render/Sprite.h"
#include "game/import/ResultPopup.h"
#include "game/title/PictureSlot.h"
#include "tests/game/import/PatternFixture.h"
#include "tests/game/popup/PopupTestScreen.h"
#include "tests/support/PixelRuns.h"
#include "tests/support/Screenshots.h"

using namespace eng;

namespace {

class SharpPictures : public popuptest::PopupTest {
protected:
    // The shortest run of equal pixels across the middle row of `sprite` as
    // drawn; the frame is kept as `name` when screenshots are asked for.
    int shortestRun(Sprite* sprite, const std::string& name) {
        platform().step(2);
        const Image frame = platform().screenshot();
        testsupport::keepScreenshot(frame, name);
        const Size size = sprite->getContentSize();
        const Vec2 left = sprite->convertToWorldSpace(Vec2(0, size.height / 2 + 2));
        const Vec2 right = sprite->convertToWorldSpace(Vec2(size.width, size.height / 2 + 2));
        const int row = 1280 - 1 - int(left.y);
        const testsupport::RowRuns runs = testsupport::rowRuns(frame, row, int(left.x) + 2, int(right.x) - 2);
        EXPECT_GT(runs.count, 10) << "the row crosses many cells";
        return runs.shortest;
    }
};

struct Case {
    const char* picture;
    int n;
};

}  // namespace

TEST_F(SharpPictures, FinishedPicturesKeepSharpCellsAtEverySize) {
    // Pixels per cell in the frame: the result 12, 8 and 6; a thumbnail 7, 4.67 and 3.5.
    const Case cases[] = {{"result", 50},    {"result", 75},    {"result", 100},
                          {"thumbnail", 50}, {"thumbnail", 75}, {"thumbnail", 100}};
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/mainmenu.plist"));
    for (const Case& c : cases) {
        const std::string name = std::string("sharp_") + c.picture + "_" + std::to_string(c.n);
        SCOPED_TRACE(name);
        std::vector<unsigned char> progress = popuptest::makeProgress(c.n, 0);
        Sprite* image = nullptr;
        Node* shown = nullptr;
        if (std::string(c.picture) == "result") {
            ResultPopup* popup = static_cast<ResultPopup*>(screen->stack->open([&] {
                ResultPopup* p = ResultPopup::createPopup();
                if (p) p->setImageData(progress.data());
                return p;
            }));
            ASSERT_NE(popup, nullptr);
            image = popup->m_pImageSprite;
        } else {
            ui::Button* slot = ex_createSlotButton("paper.webp", 1, Vec2(360, 400), nullptr);
            ASSERT_NE(slot, nullptr);
            ex_addPatternedImage(slot, ex_getPatternedThumImg(progress.data(), progress.size()), c.n);
            screen->addChild(slot);
            shown = slot;
            image = dynamic_cast<Sprite*>(slot->getChildren().back());
        }
        ASSERT_NE(image, nullptr);
        EXPECT_GE(shortestRun(image, name), 3) << "a cell was smeared into its neighbour";
        PopupStack::clearAll();
        if (shown) shown->removeFromParent();
    }
}
