// PageView: horizontal pages turned by dragging (see Widget.h).
#include <algorithm>
#include <cmath>

#include "engine/ui/Widget.h"

namespace eng {
namespace ui {

namespace {

// Lays pages side by side in the inner container of a scroll view, each as large as the view, and
// turns them by dragging. Page i sits at x = i * width, so it is in view when the container stands
// at -i * width; the layout, the jump and the animated turn all rely on this. ScrollView follows
// the finger and moves the container, and handleRelease here ends the drag with a glide to a page
// instead of inertia.
constexpr float kTurnSeconds = 0.3f;
constexpr float kFlickSpeed = 1500.0f;  // points per second that turn a page however short the drag

}  // namespace

PageView* PageView::create() {
    return createRef<PageView>();
}

bool PageView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::HORIZONTAL);
    return true;
}

void PageView::setContentSize(const Size& s) {
    ScrollView::setContentSize(s);
    // Before init has made the container there is nothing to lay out.
    if (m_inner) layoutPages();
}

void PageView::addPage(Layout* page) {
    insertPage(page, int(m_pages.size()));
}

void PageView::insertPage(Layout* page, int index) {
    if (!page || page->getParent()) return;
    index = std::clamp(index, 0, int(m_pages.size()));
    m_pages.insert(m_pages.begin() + index, RefPtr<Layout>(page));
    addChild(page);
    layoutPages();
}

Layout* PageView::getPage(size_t index) const {
    return index < m_pages.size() ? m_pages[index].get() : nullptr;
}

void PageView::layoutPages() {
    const Size& view = getContentSize();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->setContentSize(view);
        m_pages[i]->setPosition(Vec2(float(i) * view.width, 0));
    }
    // Three pages in a view 300 wide give a container 900 wide; with no pages it stays one view
    // wide. This call may also move the container, so the page position is set after it.
    setInnerContainerSize(Size(view.width * float(std::max<size_t>(1, m_pages.size())), view.height));
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, int(m_pages.size()) - 1));
    stopAutoScroll();
    setInnerContainerPosition(Vec2(-float(m_currentPage) * view.width, 0));
}

// Jumps without animation and without calling the page callback, unlike scrollToPage.
void PageView::setCurrentPageIndex(int index) {
    if (m_pages.empty()) return;
    m_currentPage = std::clamp(index, 0, int(m_pages.size()) - 1);
    stopAutoScroll();
    setInnerContainerPosition(Vec2(-float(m_currentPage) * getContentSize().width, 0));
}

void PageView::scrollToPage(int index) {
    if (m_pages.empty()) return;
    index = std::clamp(index, 0, int(m_pages.size()) - 1);
    const bool changed = index != m_currentPage;
    // The index changes when the glide starts, not when it ends, so the callback and a new drag
    // already count from the target page. Gliding back to the same page calls nothing.
    m_currentPage = index;
    startAutoScrollTo(Vec2(-float(index) * getContentSize().width, 0), kTurnSeconds, true);
    if (changed && m_pageCallback) {
        RefPtr<PageView> keep(this);
        PageCallback callback = m_pageCallback;
        callback(this, EventType::TURNING);
    }
}

void PageView::update(float dt) {
    ScrollView::update(dt);
}

void PageView::handleRelease(Touch* touch) {
    if (touch->getID() != m_trackedTouch) return;
    handleMove(touch);
    const bool dragged = m_dragging;
    float speed = 0;
    if (m_samples.size() >= 2) {
        const double span = m_samples.back().time - m_samples.front().time;
        if (span > 0) speed = float((m_samples.back().position.x - m_samples.front().position.x) / span);
    }
    m_trackedTouch = -1;
    m_dragging = false;
    m_samples.clear();
    if (!dragged || m_pages.empty()) return;
    const float width = getContentSize().width;
    // Positive: the pages were pulled right, towards the previous page.
    const float offset = getInnerContainerPosition().x + float(m_currentPage) * width;
    int target = m_currentPage;
    // With a width of 400, an offset of -120 is past a quarter page (100) and turns to the next
    // page; an offset of -30 does so only at a speed below -1500. On the first or last page the
    // target may fall outside the range, and the clamp in scrollToPage turns that into a return to
    // the current page.
    if (offset < -width / 4 || (offset < 0 && speed < -kFlickSpeed))
        target = m_currentPage + 1;
    else if (offset > width / 4 || (offset > 0 && speed > kFlickSpeed))
        target = m_currentPage - 1;
    scrollToPage(target);
}

}  // namespace ui
}  // namespace eng
