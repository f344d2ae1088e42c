/*
 * Drives the app one frame at a time and turns a test's gestures into platform touches at world
 * coordinates. boot comes first, since frames, touches and host call counts go through the harness
 * it puts in m_app; runToTitle then steps until the title screen is ready. A tap or swipe ends
 * with one more frame, so its effect can be checked straight away. Saved data is read back from
 * disk, not from the app's memory.
 */
#include "tests/game/title/TitleFixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/ui/Menu.h"
#include "game/title/CategoryInfo.h"

namespace titletest {

void TitleFixture::boot(testsupport::AppHarness::Options options) {
    // The assignment builds the new harness before it destroys the old one, so a test that boots
    // repeatedly resets m_app first.
    m_app = std::make_unique<testsupport::AppHarness>(options);
}

TitleLayer* TitleFixture::title() const {
    return m_app->layer<TitleLayer>();
}

TitleLayer* TitleFixture::runToTitle(int maxFrames) {
    // maxFrames limits only the wait for the screen to appear; loading has its own limit in
    // waitLoaded.
    for (int i = 0; i < maxFrames && !title(); ++i) m_app->step();
    if (!title()) return nullptr;
    waitLoaded();
    return title();
}

void TitleFixture::waitLoaded(int maxFrames) {
    // Gives up quietly at the limit, so a test that depends on the end of loading checks isLoading
    // itself.
    for (int i = 0; i < maxFrames && title() && title()->isLoading(); ++i) m_app->step();
}

eng::Vec2 TitleFixture::centreOf(const eng::Node* node) {
    const eng::Size s = node->getContentSize();
    return node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
}

void TitleFixture::tapNode(const eng::Node* node) {
    m_app->platform().tap(centreOf(node));
    m_app->step();
}

void TitleFixture::swipe(const eng::Vec2& from, const eng::Vec2& to, int steps) {
    m_app->platform().drag(0, from, to, steps);
    m_app->step();
}

size_t TitleFixture::calls(const std::string& method) const {
    return m_app->host().callCount(method);
}

std::vector<uint8_t> TitleFixture::readFile(const std::string& path) const {
    eng::SaveWriter::getInstance()->flush();  // what is on disk once the queued saves are written
    std::ifstream in(path, std::ios::binary);
    // A file that does not exist gives an empty vector, which tests use to show that nothing was
    // saved.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string TitleFixture::progressPath(int category, int index) const {
    char base[64];
    ex_getBaseName(ex_szCategoryInfo[category][index][1], base, sizeof(base));
    return m_app->writablePath(std::string(base) + "_1.tmp");
}

std::vector<uint8_t> TitleFixture::finishedProgress(int category, int index, int shape) const {
    std::vector<uint8_t> picture = eng::FileUtils::getInstance()->getDataFromFile(
        std::string(ex_szCategoryInfo[category][index][1]) + ".dat");
    if (picture.size() < 3) return {};
    const int n = picture[0], k = picture[2];
    // A picture holds 3 header bytes, 5 bytes per colour and the cells; progress keeps only 3 per
    // colour. With side 50 and 3 colours the cells start at 18 in the picture and at 12 in the
    // progress, which is 2512 bytes long.
    std::vector<uint8_t> progress(3 + 3 * k + n * n);
    progress[0] = uint8_t(n);
    // 0x20 marks the picture finished; shape has to stay below 32 to leave that bit alone.
    progress[1] = uint8_t(0x20 | shape);
    progress[2] = uint8_t(k);
    std::copy(picture.begin() + 3, picture.begin() + 3 + 3 * k, progress.begin() + 3);
    // Each cell takes the picture's own value, which is what a correctly painted cell holds.
    std::copy(picture.begin() + 3 + 5 * k, picture.begin() + 3 + 5 * k + n * n, progress.begin() + 3 + 3 * k);
    return progress;
}

eng::Node* TitleFixture::findTag(eng::Node* root, int tag) {
    for (eng::Node* child : root->getChildren()) {
        if (child->getTag() == tag && dynamic_cast<eng::MenuItem*>(child) && child->isVisible()) return child;
        if (eng::Node* found = findTag(child, tag)) return found;
    }
    return nullptr;
}

void TitleFixture::zoomIn(GameLayer* board, int times) {
    for (int i = 0; i < times; ++i) {
        eng::Node* button = findTag(board->m_pGameMenu, 6);
        ASSERT_NE(button, nullptr);
        tapNode(button);
        m_app->step(10);
    }
}

void TitleFixture::tapCell(GameLayer* board, int cell) {
    const int n = board->gridSide();
    // Cells are 76 points wide and counted from the top row, while y grows upwards. On a side of
    // 50, cell 51 is column 1, row 1, with its centre at (114, 3686).
    const eng::Vec2 cellCentre((cell % n) * 76 + 38, (n - 1 - cell / n) * 76 + 38);
    eng::Vec2 onScreen = board->m_pBoardNode->convertToWorldSpace(cellCentre);
    const eng::Vec2 middle(360, 693);
    for (int i = 0; i < 16 && onScreen.distance(middle) > 60; ++i) {
        eng::Vec2 move = middle - onScreen;
        // Limits the drag so that it ends on the screen; x stays between 110 and 610.
        move.x = std::max(-250.0f, std::min(250.0f, move.x));
        move.y = std::max(-250.0f, std::min(250.0f, move.y));
        m_app->platform().drag(0, middle, middle + move, 10);
        m_app->step(2);
        const eng::Vec2 before = onScreen;
        onScreen = board->m_pBoardNode->convertToWorldSpace(cellCentre);
        if (onScreen.distance(before) < 1) break;  // the board's edge has been reached
    }
    m_app->platform().tap(onScreen);
    m_app->step();
}

}  // namespace titletest
