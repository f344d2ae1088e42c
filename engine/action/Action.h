// Actions: timed changes of a node, stepped once per frame by the action
// manager after the timers. A finished action is removed and released. Each
// factory returns an autoreleased action (made by createRef); Node::runAction
// retains it, and a Sequence or Repeat holds its inner actions.
//
//     node->runAction(Sequence::create({MoveBy::create(0.4f, Vec2(485, 0)),
//                                       CallFunc::create([this] { onSlid(); })}));
//
// Instant actions (CallFunc, RemoveSelf, Show, Hide) complete in the step in
// which they start. A Sequence runs its children back to back within one
// frame's dt, so a 0.1 s move followed by a call-back calls back in the frame
// in which the move reaches its end. An action with a duration is done in
// the frame in which its elapsed time reaches the duration (within 1e-4 s,
// so that fixed steps of 1/60 s are exact): a 0.1 s move ends in frame 6.
// An action starts (takes its start values) when it is run.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Advances by dt; returns the part of dt that was left over after the end.
    virtual float stepBy(float dt) = 0;
    virtual bool isDone() const = 0;
    // A fresh copy that has not started.
    virtual Action* clone() const = 0;

    Node* getTarget() const { return m_target; }
    void setTag(int t) { m_tag = t; }
    int getTag() const { return m_tag; }

protected:
    Node* m_target = nullptr;  // not retained: the node owns its actions
    int m_tag = -1;
};

// An action with a duration; subclasses implement apply(progress 0..1).
class ActionInterval : public Action {
public:
    float getDuration() const { return m_duration; }
    float getElapsed() const { return m_elapsed; }
    void startWithTarget(Node* target) override;
    float stepBy(float dt) override;
    bool isDone() const override;

protected:
    bool initWithDuration(float duration) {
        m_duration = duration;
        return true;
    }
    virtual void apply(float progress) = 0;
    float m_duration = 0;
    float m_elapsed = 0;
    bool m_started = false;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    Action* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    void apply(float t) override;
    Vec2 m_delta, m_start, m_previous;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    Action* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    void apply(float t) override;
    Vec2 m_to, m_start;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    Action* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    void apply(float t) override;
    float m_endX = 1, m_endY = 1, m_startX = 1, m_startY = 1;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    Action* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    void apply(float t) override;
    float m_delta = 0, m_start = 0;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    Action* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    void apply(float t) override;
    float m_to = 0, m_start = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    Action* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    void apply(float t) override;
    uint8_t m_to = 255, m_from = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    Action* clone() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    Action* clone() const override;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    Action* clone() const override;

protected:
    void apply(float) override {}
};

class Sequence : public Action {
public:
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    float stepBy(float dt) override;
    bool isDone() const override;
    Action* clone() const override;

protected:
    std::vector<RefPtr<Action>> m_actions;
    size_t m_current = 0;
};

// Runs the inner action `times` times; kRepeatForever never ends.
class Repeat : public Action {
public:
    static Repeat* create(Action* inner, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    float stepBy(float dt) override;
    bool isDone() const override;
    Action* clone() const override;

protected:
    bool initWithAction(Action* inner, unsigned times);
    RefPtr<Action> m_inner;
    unsigned m_times = 1, m_done = 0;
};

class RepeatForever : public Repeat {
public:
    static RepeatForever* create(Action* inner);
    Action* clone() const override;
};

// Instant actions.
class ActionInstant : public Action {
public:
    void startWithTarget(Node* target) override;
    float stepBy(float dt) override;
    bool isDone() const override { return m_done; }

protected:
    virtual void execute() = 0;
    bool m_done = false;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    Action* clone() const override;

protected:
    void execute() override;
    std::function<void()> m_fn;
};

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    Action* clone() const override;

protected:
    void execute() override;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Action* clone() const override;

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Action* clone() const override;

protected:
    void execute() override;
};

// Steps every running action once per frame. Targets are retained while
// their actions run; a finished action is removed before the next step.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // An action of a target that is not paused is running: the next step moves it.
    bool hasRunningActions() const;
    // A paused target's actions do not advance (nodes pause on exit).
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(float dt);

private:
    struct Running;
    void purgeRemoved();
    std::vector<std::unique_ptr<Running>> m_running;
    std::unordered_set<const Node*> m_paused;
    bool m_inStep = false;
};

}  // namespace eng
