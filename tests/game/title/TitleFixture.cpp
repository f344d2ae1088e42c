#include "tests/game/title/TitleFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "game/title/CategoryInfo.h"

namespace titletest {

void TitleFixture::boot(testsupport::AppHarness::Options options) {
    m_app = std::make_unique<testsupport::AppHarness>(options);
}

TitleLayer* TitleFixture::title() const {
    return m_app->layer<TitleLayer>();
}

TitleLayer* TitleFixture::runToTitle(int maxFrames) {
    for (int i = 0; i < maxFrames && !title(); ++i) m_app->step();
    if (!title()) return nullptr;
    waitLoaded();
    return title();
}

void TitleFixture::waitLoaded(int maxFrames) {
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
    std::vector<uint8_t> progress(3 + 3 * k + n * n);
    progress[0] = uint8_t(n);
    progress[1] = uint8_t(0x20 | shape);
    progress[2] = uint8_t(k);
    std::copy(picture.begin() + 3, picture.begin() + 3 + 3 * k, progress.begin() + 3);
    std::copy(picture.begin() + 3 + 5 * k, picture.begin() + 3 + 5 * k + n * n, progress.begin() + 3 + 3 * k);
    return progress;
}

}  // namespace titletest
