// Scheduler: per-frame updates and timers, stepped by the director with the
// frame's dt. Order within a step: update callbacks (in the order they were
// scheduled), then timers (in the order they were scheduled), then actions.
// A timer fires when its elapsed time reaches its interval (within 1e-4 s so
// that fixed steps of 1/60 s are exact), and keeps the remainder.
// secondsUntilDue() says when the next step has work, so that a backend can
// leave frames out while nothing is due (see Director::secondsUntilNextFrame).
// Targets are retained while their callback runs, so a callback may remove
// or unschedule its own node. Callbacks added during a step first run in the
// next step. A target that is not a node must unschedule itself before it
// is destroyed (nodes do so in their destructor).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    // Per-frame update of `target` (calls callback(dt) every step). `busy`
    // (optional) tells whether the update has work in progress; without it
    // the update always has, and every frame is due while it is scheduled.
    void scheduleUpdate(Ref* target, std::function<void(float)> callback, std::function<bool()> busy = {});
    void unscheduleUpdate(Ref* target);
    // repeat: extra runs after the first (kRepeatForever: no end). Replaces a timer of the same key and
    // target.
    void schedule(std::function<void(float)> callback, Ref* target, float interval, unsigned repeat,
                  float delay, const std::string& key);
    void unschedule(const std::string& key, Ref* target);
    void unscheduleAllForTarget(Ref* target);
    bool isScheduled(const std::string& key, Ref* target) const;
    bool isUpdateScheduled(Ref* target) const;
    // A paused target's updates and timers do not advance (nodes pause on exit).
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(Ref* target) const;

    void update(float dt);

    static constexpr double kNever = 1e30;
    // Seconds until a step next has work: 0 while an update of a running
    // target is busy (or a timer fires every frame), else the time left until
    // the soonest timer of a running target fires; kNever when none is left.
    double secondsUntilDue() const;

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> m_updates;
    std::vector<std::unique_ptr<Entry>> m_timers;
    std::unordered_set<Ref*> m_paused;
    bool m_inStep = false;
    void purgeRemoved();
};

}  // namespace eng
