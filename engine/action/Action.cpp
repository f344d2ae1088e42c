// The action classes (see Action.h).
#include "engine/action/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {

// Slack in seconds for the end test: six float steps of 1/60 may add up to slightly less than 0.1,
// and without it such a move would need a seventh frame.
constexpr float kTolerance = 1e-4f;

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

// ---------------------------------------------------------------- Action

void Action::startWithTarget(Node* target) {
    m_target = target;
}

// A null target is also the sign of having been stopped: the loops in Sequence and Repeat test it
// after running an inner action.
void Action::stop() {
    m_target = nullptr;
}

// ---------------------------------------------------------------- ActionInterval

void ActionInterval::startWithTarget(Node* target) {
    // Resetting the elapsed time lets the same object run again, which Repeat relies on for each
    // round.
    Action::startWithTarget(target);
    m_elapsed = 0;
    m_started = true;
}

float ActionInterval::stepBy(float dt) {
    if (!m_started || isDone()) return dt;
    m_elapsed += dt;
    const bool done = m_elapsed + kTolerance >= m_duration;
    const float progress = done ? 1.0f : std::clamp(m_elapsed / m_duration, 0.0f, 1.0f);
    // The subclasses use m_target without a test, so this check must stay ahead of apply.
    if (m_target) apply(progress);
    if (!done) return 0;
    // An end reached through the tolerance lies just short of the duration; the max turns that
    // negative rest into 0.
    const float left = std::max(0.0f, m_elapsed - m_duration);
    m_elapsed = std::max(m_elapsed, m_duration);
    return left;
}

bool ActionInterval::isDone() const {
    return m_started && m_elapsed + kTolerance >= m_duration;
}

// ---------------------------------------------------------------- moves

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return createRef<MoveBy>([&](MoveBy& a) {
        a.m_delta = delta;
        return a.initWithDuration(duration);
    });
}
Action* MoveBy::clone() const {
    return MoveBy::create(m_duration, m_delta);
}
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // m_previous is the position this action last wrote, so apply can tell its own move from those
    // of others.
    m_start = m_previous = target ? target->getPosition() : Vec2();
}
void MoveBy::apply(float t) {
    // Moves made by others meanwhile (another MoveBy, a setPosition) are kept and added to.
    const Vec2 current = m_target->getPosition();
    // With start (0, 0) and delta (100, 0), half way writes (50, 0). If something else then moves
    // the node to (50, 20), the start becomes (0, 20) and the move ends at (100, 20).
    m_start = m_start + (current - m_previous);
    const Vec2 next = m_start + m_delta * t;
    m_target->setPosition(next);
    m_previous = next;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createRef<MoveTo>([&](MoveTo& a) {
        a.m_to = position;
        return a.initWithDuration(duration);
    });
}
Action* MoveTo::clone() const {
    return MoveTo::create(m_duration, m_to);
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target ? target->getPosition() : Vec2();
}
// Positions are worked out from the fixed start, so a change made by others meanwhile is
// overwritten, unlike in MoveBy.
void MoveTo::apply(float t) {
    m_target->setPosition(Vec2(lerp(m_start.x, m_to.x, t), lerp(m_start.y, m_to.y, t)));
}

// ---------------------------------------------------------------- scale, rotate

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return createRef<ScaleTo>([&](ScaleTo& a) {
        a.m_endX = scaleX;
        a.m_endY = scaleY;
        return a.initWithDuration(duration);
    });
}
Action* ScaleTo::clone() const {
    return ScaleTo::create(m_duration, m_endX, m_endY);
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        m_startX = target->getScaleX();
        m_startY = target->getScaleY();
    }
}
void ScaleTo::apply(float t) {
    m_target->setScaleX(lerp(m_startX, m_endX, t));
    m_target->setScaleY(lerp(m_startY, m_endY, t));
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return createRef<RotateBy>([&](RotateBy& a) {
        a.m_delta = degrees;
        return a.initWithDuration(duration);
    });
}
Action* RotateBy::clone() const {
    return RotateBy::create(m_duration, m_delta);
}
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target ? target->getRotation() : 0;
}
// The angle is not wrapped, so a delta beyond 360 makes full turns.
void RotateBy::apply(float t) {
    m_target->setRotation(m_start + m_delta * t);
}

RotateTo* RotateTo::create(float duration, float degrees) {
    return createRef<RotateTo>([&](RotateTo& a) {
        a.m_to = degrees;
        return a.initWithDuration(duration);
    });
}
Action* RotateTo::clone() const {
    return RotateTo::create(m_duration, m_to);
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target ? target->getRotation() : 0;
}
// fmod keeps the sign, so diff lies between -360 and 360 before it is brought into -180..180. From
// 350 to 10 it is -340, then 20, and the node ends at 370, the same direction as 10. A difference
// of exactly 180 keeps its sign.
void RotateTo::apply(float t) {
    // The shorter way round.
    float diff = std::fmod(m_to - m_start, 360.0f);
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    m_target->setRotation(t >= 1.0f ? m_start + diff : m_start + diff * t);
}

// ---------------------------------------------------------------- fades

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createRef<FadeTo>([&](FadeTo& a) {
        a.m_to = opacity;
        return a.initWithDuration(duration);
    });
}
Action* FadeTo::clone() const {
    return FadeTo::create(m_duration, m_to);
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target ? target->getOpacity() : 255;
}
// Interpolates in float and rounds to the nearest step: half way from 255 to 0 is 127.5, which
// becomes 128.
void FadeTo::apply(float t) {
    const float value = lerp(float(m_from), float(m_to), t);
    m_target->setOpacity(uint8_t(std::clamp(std::lround(value), 0L, 255L)));
}

// The start value is the node's opacity when the action starts, taken by FadeTo, not 0; a node
// that is already opaque shows no change.
FadeIn* FadeIn::create(float duration) {
    return createRef<FadeIn>([&](FadeIn& a) {
        a.m_to = 255;
        return a.initWithDuration(duration);
    });
}
Action* FadeIn::clone() const {
    return FadeIn::create(m_duration);
}

FadeOut* FadeOut::create(float duration) {
    return createRef<FadeOut>([&](FadeOut& a) {
        a.m_to = 0;
        return a.initWithDuration(duration);
    });
}
Action* FadeOut::clone() const {
    return FadeOut::create(m_duration);
}

DelayTime* DelayTime::create(float duration) {
    return createRef<DelayTime>([&](DelayTime& a) { return a.initWithDuration(duration); });
}
Action* DelayTime::clone() const {
    return DelayTime::create(m_duration);
}

// ---------------------------------------------------------------- Sequence

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}

// Null entries are left out, so the other methods can use each stored action without a test. An
// empty sequence is done at once and hands back all of its dt.
Sequence* Sequence::create(const std::vector<Action*>& actions) {
    return createRef<Sequence>([&](Sequence& seq) {
        for (Action* a : actions)
            if (a) seq.m_actions.emplace_back(a);
        return true;
    });
}

// Starts only the first action. Each later one starts when its turn comes, so it takes its start
// values from where the one before left the node.
void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_current = 0;
    if (!m_actions.empty()) m_actions[0]->startWithTarget(target);
}

void Sequence::stop() {
    if (m_current < m_actions.size()) m_actions[m_current]->stop();
    Action::stop();
}

// Passes the time left by one action on to the next. Two moves of 0.1 s stepped by 0.15 finish the
// first, leave 0.05 and take the second half way. Time left after the last action is returned, so
// an enclosing Sequence or Repeat can use it.
float Sequence::stepBy(float dt) {
    float left = dt;
    while (m_current < m_actions.size()) {
        // The target is gone when a call-back stopped this sequence during the step; the remaining
        // actions must then not run.
        if (!m_target) return 0;
        Action* a = m_actions[m_current].get();
        left = a->stepBy(left);
        if (!a->isDone()) return 0;
        a->stop();
        ++m_current;
        // The next action starts at once and gets the rest of this frame's time.
        if (m_current < m_actions.size() && m_target) m_actions[m_current]->startWithTarget(m_target);
    }
    return left;
}

bool Sequence::isDone() const {
    return m_current >= m_actions.size();
}

// Copies the actions too, because each holds its own progress and target and cannot serve two
// sequences.
Action* Sequence::clone() const {
    std::vector<Action*> copies;
    for (const auto& a : m_actions) copies.push_back(a->clone());
    return Sequence::create(copies);
}

// ---------------------------------------------------------------- Repeat

Repeat* Repeat::create(Action* inner, unsigned times) {
    return createRef<Repeat>([&](Repeat& r) { return r.initWithAction(inner, times); });
}

// Refuses a null inner action, which stepBy and clone would use without a test. With times 0 the
// repeat is done from the start and the inner action is never started.
bool Repeat::initWithAction(Action* inner, unsigned times) {
    if (!inner) return false;
    m_inner = inner;
    m_times = times;
    return true;
}

void Repeat::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = 0;
    if (m_inner && m_times > 0) m_inner->startWithTarget(target);
}

void Repeat::stop() {
    if (m_inner) m_inner->stop();
    Action::stop();
}

// Runs as many rounds as fit into dt: an inner move of 0.05 s stepped by 0.12 completes two rounds
// and is 0.02 into the third.
float Repeat::stepBy(float dt) {
    float left = dt;
    while (!isDone()) {
        if (!m_target) return 0;
        const float before = left;
        left = m_inner->stepBy(left);
        if (!m_inner->isDone()) return 0;
        m_inner->stop();
        // An endless repeat leaves the counter alone, so it cannot overflow.
        if (m_times != kRepeatForever) ++m_done;
        // Leaves before the restart, so the inner action is not started once more after the last
        // round, and the time left goes to the caller.
        if (isDone()) break;
        if (m_target) m_inner->startWithTarget(m_target);
        // A round that took no time (an instant action) waits for the next
        // frame, so a repeated call-back runs once per frame, never in a spin.
        if (left <= 0 || left >= before) return 0;
    }
    return left;
}

bool Repeat::isDone() const {
    return m_times != kRepeatForever && m_done >= m_times;
}

Action* Repeat::clone() const {
    return Repeat::create(m_inner->clone(), m_times);
}

RepeatForever* RepeatForever::create(Action* inner) {
    return createRef<RepeatForever>(
        [&](RepeatForever& r) { return r.initWithAction(inner, kRepeatForever); });
}

Action* RepeatForever::clone() const {
    return RepeatForever::create(m_inner->clone());
}

// ---------------------------------------------------------------- instants

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

// Returns dt whole because no time is used: a Sequence goes on in the same frame, and Repeat
// recognises a round without duration.
float ActionInstant::stepBy(float dt) {
    if (!m_done) {
        // Set before execute, so the action already counts as done if the call-back asks or steps
        // it again.
        m_done = true;
        if (m_target) execute();
    }
    return dt;
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    return createRef<CallFunc>([&](CallFunc& c) {
        c.m_fn = std::move(fn);
        return true;
    });
}
// The function object is copied with its captures; a captured pointer still refers to the same
// object in both copies.
Action* CallFunc::clone() const {
    return CallFunc::create(m_fn);
}
void CallFunc::execute() {
    if (m_fn) m_fn();
}

RemoveSelf* RemoveSelf::create() {
    return createRef<RemoveSelf>([](RemoveSelf&) { return true; });
}
Action* RemoveSelf::clone() const {
    return RemoveSelf::create();
}
// Needs no test of m_target, since stepBy calls execute only with a target; the same holds for
// Show and Hide.
void RemoveSelf::execute() {
    m_target->removeFromParentAndCleanup(true);
}

Show* Show::create() {
    return createRef<Show>([](Show&) { return true; });
}
Action* Show::clone() const {
    return Show::create();
}
void Show::execute() {
    m_target->setVisible(true);
}

Hide* Hide::create() {
    return createRef<Hide>([](Hide&) { return true; });
}
Action* Hide::clone() const {
    return Hide::create();
}
void Hide::execute() {
    m_target->setVisible(false);
}

}  // namespace eng
