// Scheduler: per-frame updates and timers (see Scheduler.h).
//
// Entries removed during a step are only marked and erased after it, so a
// callback can unschedule itself (or replace itself) while it runs.
#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace eng {

namespace {

// Fixed steps of 1/60 s add up to slightly less than a round interval in
// floating point; this tolerance keeps "every 0.1 s" at every sixth frame.
constexpr double kTolerance = 1e-4;

}  // namespace

struct Scheduler::Entry {
    Ref* target = nullptr;
    std::string key;
    std::function<void(float)> callback;
    std::function<bool()> busy;  // updates: work in progress (none given: always)
    double interval = 0;
    double delay = 0;
    double elapsed = 0;
    unsigned repeat = 0;
    unsigned executed = 0;
    bool useDelay = false;
    bool removed = false;
    bool fresh = false;  // added during the current step: first runs in the next one
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(Ref* target, std::function<void(float)> callback, std::function<bool()> busy) {
    unscheduleUpdate(target);
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->callback = std::move(callback);
    entry->busy = std::move(busy);
    entry->fresh = m_inStep;
    m_updates.push_back(std::move(entry));
}

void Scheduler::unscheduleUpdate(Ref* target) {
    for (auto& e : m_updates)
        if (e->target == target) e->removed = true;
    if (!m_inStep) purgeRemoved();
}

void Scheduler::schedule(std::function<void(float)> callback, Ref* target, float interval, unsigned repeat,
                         float delay, const std::string& key) {
    unschedule(key, target);
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->key = key;
    entry->callback = std::move(callback);
    entry->interval = std::max(0.0f, interval);
    entry->delay = std::max(0.0f, delay);
    entry->useDelay = delay > 0;
    entry->repeat = repeat;
    entry->fresh = m_inStep;
    m_timers.push_back(std::move(entry));
}

void Scheduler::unschedule(const std::string& key, Ref* target) {
    for (auto& e : m_timers)
        if (e->target == target && e->key == key) e->removed = true;
    if (!m_inStep) purgeRemoved();
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    for (auto& e : m_updates)
        if (e->target == target) e->removed = true;
    for (auto& e : m_timers)
        if (e->target == target) e->removed = true;
    m_paused.erase(target);
    if (!m_inStep) purgeRemoved();
}

bool Scheduler::isScheduled(const std::string& key, Ref* target) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const auto& e) { return !e->removed && e->target == target && e->key == key; });
}

bool Scheduler::isUpdateScheduled(Ref* target) const {
    return std::any_of(m_updates.begin(), m_updates.end(),
                       [&](const auto& e) { return !e->removed && e->target == target; });
}

void Scheduler::pauseTarget(Ref* target) {
    if (target) m_paused.insert(target);
}

void Scheduler::resumeTarget(Ref* target) {
    m_paused.erase(target);
}

bool Scheduler::isTargetPaused(Ref* target) const {
    return m_paused.count(target) != 0;
}

double Scheduler::secondsUntilDue() const {
    for (const auto& e : m_updates) {
        if (e->removed || isTargetPaused(e->target)) continue;
        if (!e->busy || e->busy()) return 0;
    }
    double soonest = kNever;
    for (const auto& e : m_timers) {
        if (e->removed || isTargetPaused(e->target)) continue;
        const double left = e->useDelay ? e->delay - e->elapsed : e->interval - e->elapsed;
        soonest = std::min(soonest, std::max(0.0, left));
    }
    return soonest;
}

void Scheduler::purgeRemoved() {
    auto gone = [](const std::unique_ptr<Entry>& e) { return e->removed; };
    m_updates.erase(std::remove_if(m_updates.begin(), m_updates.end(), gone), m_updates.end());
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), gone), m_timers.end());
}

void Scheduler::update(float dt) {
    const bool outer = !m_inStep;
    m_inStep = true;
    for (auto& e : m_updates) e->fresh = false;
    for (auto& e : m_timers) e->fresh = false;

    // Entries are held by unique_ptr, so an Entry stays put while the vector grows.
    for (size_t i = 0; i < m_updates.size(); ++i) {
        Entry* e = m_updates[i].get();
        if (e->removed || e->fresh || isTargetPaused(e->target)) continue;
        RefPtr<Ref> keep(e->target);
        e->callback(dt);
    }

    for (size_t i = 0; i < m_timers.size(); ++i) {
        Entry* e = m_timers[i].get();
        if (e->removed || e->fresh || isTargetPaused(e->target)) continue;
        RefPtr<Ref> keep(e->target);
        e->elapsed += dt;
        auto finished = [e] { return e->repeat != kRepeatForever && e->executed > e->repeat; };
        if (e->useDelay) {
            if (e->elapsed + kTolerance < e->delay) continue;
            e->elapsed -= e->delay;
            e->useDelay = false;
            ++e->executed;
            e->callback(float(e->delay));
            if (finished()) e->removed = true;
            continue;  // the interval counts from here, starting next frame
        }
        if (e->interval <= 0) {
            // Every frame: one call with the time since the last one.
            if (e->executed > 0 && e->elapsed <= 0) continue;
            const float passed = float(e->elapsed);
            e->elapsed = 0;
            ++e->executed;
            e->callback(passed);
            if (finished()) e->removed = true;
            continue;
        }
        while (!e->removed && e->elapsed + kTolerance >= e->interval) {
            e->elapsed -= e->interval;
            ++e->executed;
            e->callback(float(e->interval));
            if (finished()) e->removed = true;
        }
    }

    if (outer) {
        m_inStep = false;
        purgeRemoved();
    }
}

}  // namespace eng
