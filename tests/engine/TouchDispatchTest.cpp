/*
 * Tests how the event dispatcher routes touches, mouse, keyboard and custom events to listeners
 * bound to scene-graph nodes. The fixture's probe helper puts a 100 by 100 node under a parent and
 * gives it a one-by-one touch listener whose callbacks append "name:phase#id" to a shared log. Its
 * began callback claims only when asked to and when the touch lands inside the node. Each test
 * drives the dispatcher through the fixture's touch, tap and step helpers and compares the log
 * with the expected order. The tests cover top-first asking, claiming, swallowing, removal during
 * dispatch, separate fingers, cancellation and the cleanup of listeners when nodes go away.
 */
#include "EngineTestFixture.h"
#include "engine/AutoreleasePool.h"
#include "engine/EventListener.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Touch.h"

#include <string>
#include <vector>

using namespace engine;
using Phase = EventDispatcher::TouchPhase;

namespace {

// A 100 by 100 node at (x, y) whose listener logs "<name>:<phase>" and claims when `claim`.
struct Probe {
    // Plain pointers that add no reference of their own; the node lives in its parent and the
    // listener in the dispatcher.
    Node* node = nullptr;
    EventListenerTouchOneByOne* listener = nullptr;
};

} // namespace

class TouchDispatchTest : public EngineTest {
  protected:
    // Defaults make a probe that claims touches inside it and swallows them; `z` is the local
    // z-order it is added with.
    Probe probe(Node* parent, const std::string& name, float x, float y, bool claim = true,
                bool swallow = true, int z = 0) {
        Probe p;
        p.node = Node::create();
        p.node->setContentSize(Size(100, 100));
        p.node->setPosition(x, y);
        parent->addChild(p.node, z);
        p.listener = EventListenerTouchOneByOne::create();
        p.listener->setSwallowTouches(swallow);
        // The node pointer is copied out so the lambdas capture it by value; capturing `p` would
        // leave them pointing at a local that is gone once probe returns.
        Node* node = p.node;
        p.listener->onTouchBegan = [this, name, claim, node](Touch* t, Event*) {
            log.push_back(name + ":began#" + std::to_string(t->getID()));
            // Converting to node space lets one fixed rectangle serve any position: with the node
            // placed at (50, 50), a touch at (60, 60) falls inside it and one at (10, 10) does
            // not.
            const Vec2 local = node->convertToNodeSpace(t->getLocation());
            // Returning false refuses the touch, so the dispatcher goes on to the next listener
            // and this one gets no moves or end for it.
            return claim && Rect(0, 0, 100, 100).containsPoint(local);
        };
        p.listener->onTouchMoved = [this, name](Touch* t, Event*) {
            log.push_back(name + ":moved#" + std::to_string(t->getID()));
        };
        p.listener->onTouchEnded = [this, name](Touch* t, Event*) {
            log.push_back(name + ":ended#" + std::to_string(t->getID()));
        };
        p.listener->onTouchCancelled = [this, name](Touch* t, Event*) {
            log.push_back(name + ":cancelled#" + std::to_string(t->getID()));
        };
        // Scene-graph priority ties the listener to the node, so listeners are asked in the
        // reverse of drawing order, top first.
        dispatcher()->addEventListenerWithSceneGraphPriority(p.listener, p.node);
        return p;
    }

    // One log is shared by every probe in a test, so it records the order across listeners; tests
    // clear it between phases.
    std::vector<std::string> log;
};

TEST_F(TouchDispatchTest, TheNodeDrawnOnTopIsAskedFirst) {
    // Drawing order: back (added first), front (added later), and `raised` with z-order 1 added
    // first of all; a child is drawn after its parent; z-order -1 is drawn before its parent.
    Probe raised = probe(scene, "raised", 0, 0, false, false, 1);
    Probe back = probe(scene, "back", 0, 0, false, false);
    Probe front = probe(scene, "front", 0, 0, false, false);
    Probe child = probe(back.node, "child", 0, 0, false, false);
    Probe under = probe(front.node, "under", 0, 0, false, false, -1);
    (void)raised, (void)back, (void)front, (void)child, (void)under;
    touch(Phase::BEGAN, Vec2(10, 10));
    // No probe claims, so every one is asked. raised (z 1) is drawn last and comes first. front is
    // drawn after back. under (z -1) is drawn just before front, so it is asked right after it.
    // child is drawn after back, so it is asked before it.
    EXPECT_EQ(log, (std::vector<std::string>{"raised:began#0", "front:began#0", "under:began#0",
                                             "child:began#0", "back:began#0"}));

    // Raising a node with setLocalZOrder moves it ahead.
    log.clear();
    // At z 2 back now draws above raised, so back's child and then back itself are asked first.
    back.node->setLocalZOrder(2);
    touch(Phase::BEGAN, Vec2(10, 10), 1);
    EXPECT_EQ(log.front(), "child:began#1");
    EXPECT_EQ(log.at(1), "back:began#1");
}

TEST_F(TouchDispatchTest, ClaimingListenersGetTheRestAndSwallowingStopsOthers) {
    Probe bottom = probe(scene, "bottom", 0, 0, true, false);
    Probe top = probe(scene, "top", 50, 50, true, true);
    (void)bottom;

    // Inside both: the swallowing top claims, the bottom is never asked.
    touch(Phase::BEGAN, Vec2(60, 60));
    // Only a listener that claimed the touch at began is sent its moves and end.
    touch(Phase::MOVED, Vec2(70, 70));
    touch(Phase::ENDED, Vec2(70, 70));
    EXPECT_EQ(log, (std::vector<std::string>{"top:began#0", "top:moved#0", "top:ended#0"}));

    // Only in the bottom: top refuses, bottom claims and gets the moves.
    log.clear();
    // (10, 10) lies outside top, which spans (50, 50) to (150, 150), so top refuses and the touch
    // falls through to bottom.
    tap(Vec2(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"top:began#0", "bottom:began#0", "bottom:ended#0"}));

    // Without swallowing both claim and both follow, top first.
    log.clear();
    top.listener->setSwallowTouches(false);
    // With top no longer swallowing, the same touch reaches both probes; both claim, and each
    // later phase goes to them in asking order.
    touch(Phase::BEGAN, Vec2(60, 60));
    touch(Phase::MOVED, Vec2(61, 61));
    EXPECT_EQ(log,
              (std::vector<std::string>{"top:began#0", "bottom:began#0", "top:moved#0", "bottom:moved#0"}));

    // Swallowing switched on mid-touch keeps the moves from the bottom from then on.
    log.clear();
    // Turning swallowing back on during the touch is honoured at once: the following move and end
    // reach only top.
    top.listener->setSwallowTouches(true);
    touch(Phase::MOVED, Vec2(62, 62));
    touch(Phase::ENDED, Vec2(62, 62));
    EXPECT_EQ(log, (std::vector<std::string>{"top:moved#0", "top:ended#0"}));
}

TEST_F(TouchDispatchTest, HiddenOrDetachedNodesGetNothing) {
    Probe hidden = probe(scene, "hidden", 0, 0);
    Probe hiddenParent = probe(scene, "parent", 200, 0);
    Probe inHidden = probe(hiddenParent.node, "inHidden", 0, 0);
    Probe detached = probe(scene, "detached", 400, 0);
    hidden.node->setVisible(false);
    hiddenParent.node->setVisible(false);
    (void)inHidden;
    // The retain keeps the node alive once it leaves the scene, so it can be re-added below; the
    // release after addChild balances it.
    detached.node->retain();
    detached.node->removeFromParent();

    tap(Vec2(10, 10));
    tap(Vec2(210, 10));
    // Each tap lands 10 px inside one of the three nodes, and none of them may answer: hidden,
    // inside a hidden parent, or out of the scene.
    tap(Vec2(410, 10));
    EXPECT_TRUE(log.empty());

    // Back in the scene and visible, they answer again.
    scene->addChild(detached.node);
    detached.node->release();
    hidden.node->setVisible(true);
    // The re-added node was added last, so it is drawn on top and asked first even for the tap at
    // (10, 10), which it refuses.
    tap(Vec2(10, 10));
    tap(Vec2(410, 10));
    // The re-added node is now on top: asked first, it refuses the touch outside it.
    EXPECT_EQ(log, (std::vector<std::string>{"detached:began#0", "hidden:began#0", "hidden:ended#0",
                                             "detached:began#0", "detached:ended#0"}));
}

TEST_F(TouchDispatchTest, APressedNodeHiddenMidTouchStillGetsItsEnd) {
    Probe button = probe(scene, "button", 0, 0);
    touch(Phase::BEGAN, Vec2(10, 10));
    // The touch was claimed before the node was hidden, so its end still goes to the same
    // listener.
    button.node->setVisible(false);
    touch(Phase::ENDED, Vec2(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"button:began#0", "button:ended#0"}));
}

TEST_F(TouchDispatchTest, RemovalDuringDispatchIsSafe) {
    Probe below = probe(scene, "below", 0, 0, true, false);
    Probe above = probe(scene, "above", 0, 0, false, false);
    // The top one removes itself and the one below, and its own node goes too.
    auto* remover = EventListenerTouchOneByOne::create();
    Node* overlay = Node::create();
    scene->addChild(overlay, 10);
    // The callback removes itself, another node's listener and its own node while the dispatcher
    // is in the middle of asking listeners.
    remover->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("remover");
        dispatcher()->removeEventListener(remover);
        dispatcher()->removeEventListener(below.listener);
        overlay->removeFromParent();
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(remover, overlay);
    touch(Phase::BEGAN, Vec2(10, 10));
    touch(Phase::ENDED, Vec2(10, 10));
    // below was removed before its turn came and is never asked. above still is, and since no one
    // claimed, the end reaches no one.
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "above:began#0"}));
    (void)above;

    // A listener removing itself in its end callback, and a node destroyed with its listener.
    log.clear();
    // A fresh probe that claims and swallows reuses `below`, which the end callback captures by
    // reference.
    below = probe(scene, "again", 0, 0, true, true);
    EventListenerTouchOneByOne* again = below.listener;
    again->onTouchEnded = [&, again](Touch*, Event*) {
        log.push_back("again:ended");
        dispatcher()->removeEventListener(again);
        // The listener unregisters itself and its node leaves the scene from inside its own end
        // callback.
        below.node->removeFromParent();
    };
    tap(Vec2(10, 10));
    // A frame passes between the taps, then the second tap finds only above left to ask.
    step(1);
    tap(Vec2(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"again:began#0", "again:ended", "above:began#0"}));
}

TEST_F(TouchDispatchTest, ASecondFingerIsItsOwnTouch) {
    Probe left = probe(scene, "left", 0, 0);
    Probe right = probe(scene, "right", 300, 0);
    (void)left, (void)right;
    touch(Phase::BEGAN, Vec2(10, 10), 0);
    // Finger 7 starts while finger 0 is still down; each ID keeps its own claimer.
    touch(Phase::BEGAN, Vec2(310, 10), 7);
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 2u);
    touch(Phase::MOVED, Vec2(320, 10), 7);
    touch(Phase::MOVED, Vec2(20, 10), 0);
    touch(Phase::ENDED, Vec2(320, 10), 7);
    touch(Phase::MOVED, Vec2(30, 10), 0);
    touch(Phase::ENDED, Vec2(30, 10), 0);
    // The log opens with right refusing touch 0: right was added later and sits on top, so it is
    // asked first. Each ID's moves and end then go only to its own claimer.
    EXPECT_EQ(log,
              (std::vector<std::string>{"right:began#0", "left:began#0", "right:began#7", "right:moved#7",
                                        "left:moved#0", "right:ended#7", "left:moved#0", "left:ended#0"}));
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
}

TEST_F(TouchDispatchTest, TouchesCarryTheirStartPreviousAndDelta) {
    auto* listener = EventListenerTouchOneByOne::create();
    std::vector<Vec2> deltas;
    Vec2 start, previous;
    // Claiming at began is what makes the later moves reach this listener.
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchMoved = [&](Touch* t, Event*) {
        deltas.push_back(t->getDelta());
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    touch(Phase::BEGAN, Vec2(10, 10));
    touch(Phase::MOVED, Vec2(15, 12));
    touch(Phase::MOVED, Vec2(25, 2));
    // Each delta is the new location minus the previous one: (15,12) − (10,10) = (5,2), then
    // (25,2) − (15,12) = (10,−10).
    EXPECT_EQ(deltas, (std::vector<Vec2>{Vec2(5, 2), Vec2(10, -10)}));
    EXPECT_EQ(start, Vec2(10, 10));
    // Previous is the location before the last move, while start stays at where the touch began.
    EXPECT_EQ(previous, Vec2(15, 12));
}

TEST_F(TouchDispatchTest, CancelGoesToTheClaimersOnly) {
    Probe a = probe(scene, "a", 0, 0, true, false);
    Probe b = probe(scene, "b", 300, 0, true, false);
    (void)a, (void)b;
    touch(Phase::BEGAN, Vec2(10, 10), 0);
    touch(Phase::BEGAN, Vec2(310, 10), 1);
    log.clear();
    // Cancelling touch 0 reaches only a, its claimer; b holds touch 1, which is still live.
    touch(Phase::CANCELLED, Vec2(10, 10), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a:cancelled#0"}));
    log.clear();
    // Cancels every remaining active touch, here only touch 1, held by b.
    dispatcher()->cancelAllTouches();
    EXPECT_EQ(log, (std::vector<std::string>{"b:cancelled#1"}));
    // Moves of touches that are over reach no one.
    touch(Phase::MOVED, Vec2(10, 10), 1);
    // The log still holds only b's cancel, so the move after cancelling reached nobody.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TouchDispatchTest, ACloneHasTheCallbacksButNotTheRegistration) {
    Probe original = probe(scene, "card", 0, 0, true, false);
    Node* other = Node::create();
    other->setContentSize(Size(100, 100));
    other->setPosition(500, 0);
    scene->addChild(other);
    // The original was made with swallowing off, which is why the clone reports it off too.
    EventListenerTouchOneByOne* copy = original.listener->clone();
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_FALSE(copy->isSwallowTouches());
    dispatcher()->addEventListenerWithSceneGraphPriority(copy, other);
    // The clone's callbacks still test against the original node; what matters is who is asked.
    touch(Phase::BEGAN, Vec2(10, 10));
    // The clone sits on `other` but its callbacks carry the original's name and node, so both
    // listeners claim the touch and log "card".
    EXPECT_EQ(log, (std::vector<std::string>{"card:began#0", "card:began#0"}));

    // Removing by target removes only that node's listener.
    log.clear();
    // The touch is ended first, so both claimers are done with it before one of them is removed.
    touch(Phase::ENDED, Vec2(10, 10));
    dispatcher()->removeEventListenersForTarget(other);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(original.listener->isRegistered());
}

TEST_F(TouchDispatchTest, MouseWheelAndMiddleButtonReachMouseListeners) {
    auto* mouse = EventListenerMouse::create();
    std::vector<std::string> seen;
    mouse->onMouseScroll = [&](EventMouse* e) {
        seen.push_back("scroll " + std::to_string(static_cast<int>(e->getScrollY())) + " at " +
                       std::to_string(static_cast<int>(e->getCursorX())));
    };
    mouse->onMouseDown = [&](EventMouse* e) {
        seen.push_back("down " + std::to_string(static_cast<int>(e->getMouseButton())));
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(mouse, scene);
    // The expected "scroll -1 at 300" shows the third argument is the vertical scroll and the
    // cursor's x is passed through.
    dispatcher()->dispatchMouseScroll(Vec2(300, 10), 0, -1);
    dispatcher()->dispatchMouseDown(EventMouse::MouseButton::BUTTON_MIDDLE, Vec2(300, 10));
    // The middle button arrives as button number 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"scroll -1 at 300", "down 2"}));
}

TEST_F(TouchDispatchTest, CustomEventsReachTheirNameOnly) {
    int foreground = 0, other = 0;
    auto* listener =
        EventListenerCustom::create("KESTREL_EVENT_ENTER_FORGROUND", [&](EventCustom*) { ++foreground; });
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    dispatcher()->addCustomEventListener("other", [&](EventCustom*) { ++other; });
    // The event is created by hand and released after dispatch; only listeners registered under
    // this exact name may run.
    auto* event = new EventCustom("KESTREL_EVENT_ENTER_FORGROUND");
    dispatcher()->dispatchEvent(event);
    event->release();
    EXPECT_EQ(foreground, 1);
    EXPECT_EQ(other, 0);
}

TEST_F(TouchDispatchTest, KeysAndTextReachKeyboardListeners) {
    auto* keyboard = EventListenerKeyboard::create();
    std::vector<std::string> seen;
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        seen.push_back(code == EventKeyboard::KeyCode::KEY_ENTER ? "enter" : "key");
    };
    keyboard->onTextInput = [&](const std::string& text, Event*) { seen.push_back(text); };
    dispatcher()->addEventListenerWithSceneGraphPriority(keyboard, scene);
    // Text input is delivered unchanged, multibyte characters included.
    dispatcher()->dispatchTextInput("あ1");
    dispatcher()->dispatchKey(EventKeyboard::KeyCode::KEY_ENTER, true);
    // The key release does not call onKeyPressed, so "enter" appears once.
    dispatcher()->dispatchKey(EventKeyboard::KeyCode::KEY_ENTER, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"あ1", "enter"}));
}

// Removal by node, by listener and with a node's end is looked up rather than searched for (a
// field of 40,000 cards took seconds to close); what is asked, and in what order, stays the same.
TEST_F(TouchDispatchTest, RemovalsLeaveTheOtherListenersInTheirOrder) {
    Probe card = probe(scene, "a", 0, 0, false, false);
    const auto alsoOn = [&](Node* node, const std::string& name) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this, name](Touch*, Event*) {
            log.push_back(name);
            return false;
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        // The RefPtr keeps each listener alive, so its state can still be checked after its node
        // is gone.
        return RefPtr<EventListenerTouchOneByOne>(listener);
    };
    const RefPtr<EventListenerTouchOneByOne> b = alsoOn(card.node, "b");
    const RefPtr<EventListenerTouchOneByOne> c = alsoOn(card.node, "c");
    // A group below the card: removed with its children.
    Node* group = Node::create();
    scene->addChild(group, -1);
    Probe member = probe(group, "member", 0, 0, false, false);
    Probe nested = probe(member.node, "nested", 0, 0, false, false);
    const RefPtr<EventListenerTouchOneByOne> inGroup(member.listener);
    const auto asked = [&] {
        log.clear();
        tap(Vec2(10, 10));
        return log;
    };
    // a, b and c share the card and are asked in the order they were added. The group at z -1 is
    // asked after the card. nested, drawn after its parent member, is asked before it.
    EXPECT_EQ(asked(), (std::vector<std::string>{"a:began#0", "b", "c", "nested:began#0", "member:began#0"}));

    // The second argument extends removal to the group's descendants, so member's and nested's
    // listeners go too.
    dispatcher()->removeEventListenersForTarget(group, true);
    EXPECT_FALSE(inGroup->isRegistered());
    EXPECT_FALSE(dispatcher()->hasListenersFor(member.node));
    EXPECT_FALSE(dispatcher()->hasListenersFor(nested.node));
    EXPECT_EQ(asked(), (std::vector<std::string>{"a:began#0", "b", "c"}));

    // One listener out; registered again, it comes last on its node.
    dispatcher()->removeEventListener(b);
    EXPECT_EQ(asked(), (std::vector<std::string>{"a:began#0", "c"}));
    // Added again, b now comes after c on the same node.
    dispatcher()->addEventListenerWithSceneGraphPriority(b, card.node);
    EXPECT_EQ(asked(), (std::vector<std::string>{"a:began#0", "c", "b"}));
    EXPECT_TRUE(dispatcher()->hasTouchListenerFor(card.node));
    c->setEnabled(false);
    card.listener->setEnabled(false);
    b->setEnabled(false);
    // hasTouchListenerFor counts only enabled touch listeners, while hasListenersFor still sees
    // the three disabled ones.
    EXPECT_FALSE(dispatcher()->hasTouchListenerFor(card.node));
    EXPECT_TRUE(dispatcher()->hasListenersFor(card.node));

    // A node that goes takes its listeners with it.
    c->setEnabled(true);
    card.node->removeFromParent();
    // Draining the autorelease pool lets the detached card be destroyed; its listeners must be
    // unregistered with it.
    AutoreleasePool::getInstance()->clear();
    EXPECT_FALSE(b->isRegistered());
    EXPECT_FALSE(c->isRegistered());
    EXPECT_TRUE(asked().empty());
}
