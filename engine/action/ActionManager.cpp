// ActionManager: steps running actions once per frame (see Action.h).
//
// Entries are marked when removed during a step and erased after it, so an
// action may stop itself, its node's other actions or remove its node.
#include <algorithm>

#include "engine/action/Action.h"
#include "engine/scene/Node.h"

namespace eng {

struct ActionManager::Running {
    Node* target = nullptr;
    RefPtr<Action> action;
    bool removed = false;
    bool fresh = false;  // added during the current step: first steps in the next one
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    auto running = std::make_unique<Running>();
    running->target = target;
    running->action = action;
    running->fresh = m_inStep;
    m_running.push_back(std::move(running));
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    for (auto& r : m_running)
        if (r->action.get() == action) r->removed = true;
    if (!m_inStep) purgeRemoved();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (auto& r : m_running)
        if (r->target == target) r->removed = true;
    m_paused.erase(target);
    if (!m_inStep) purgeRemoved();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    for (auto& r : m_running) {
        if (!r->removed && r->target == target && r->action->getTag() == tag) {
            r->removed = true;
            break;
        }
    }
    if (!m_inStep) purgeRemoved();
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return size_t(std::count_if(m_running.begin(), m_running.end(),
                                [&](const auto& r) { return !r->removed && r->target == target; }));
}

bool ActionManager::hasRunningActions() const {
    return std::any_of(m_running.begin(), m_running.end(),
                       [&](const auto& r) { return !r->removed && m_paused.count(r->target) == 0; });
}

void ActionManager::pauseTarget(Node* target) {
    if (target) m_paused.insert(target);
}

void ActionManager::resumeTarget(Node* target) {
    m_paused.erase(target);
}

void ActionManager::purgeRemoved() {
    // Move the dead entries out first: releasing an action may run destructors that come back here.
    std::vector<std::unique_ptr<Running>> dead;
    for (auto& r : m_running)
        if (r->removed) dead.push_back(std::move(r));
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(), [](const auto& r) { return !r; }),
                    m_running.end());
}

void ActionManager::update(float dt) {
    const bool outer = !m_inStep;
    m_inStep = true;
    for (auto& r : m_running) r->fresh = false;
    for (size_t i = 0; i < m_running.size(); ++i) {
        Running* r = m_running[i].get();
        if (r->removed || r->fresh || m_paused.count(r->target)) continue;
        // Both stay alive through the step even if the action removes its node.
        RefPtr<Node> keepTarget(r->target);
        RefPtr<Action> keepAction = r->action;
        r->action->stepBy(dt);
        if (!r->removed && r->action->isDone()) {
            r->action->stop();
            r->removed = true;
        }
    }
    if (outer) {
        m_inStep = false;
        purgeRemoved();
    }
}

}  // namespace eng
