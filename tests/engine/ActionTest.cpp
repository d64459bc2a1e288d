/*
 * Checks the engine's actions on nodes in the fixture's running scene, advanced by step() in 1/60
 * s frames. The table-driven test builds each case's action on a fresh node, runs it for a number
 * of frames, then compares a State snapshot within tolerances. The tests after it cover FadeIn
 * from a set opacity, the exponential ease curve, and the timing of callbacks in a Sequence. They
 * also cover RemoveSelf, stopping actions from inside a callback, nodes outside the scene, clones,
 * and an ActionTween reporting to its delegate.
 */
#include "EngineTestFixture.h"
#include "engine/ActionEase.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/ActionManager.h"
#include "engine/ActionTween.h"
#include "engine/Node.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Every property the timed cases change, so that one comparison sees an action touching anything
// it should leave alone.
struct State {
    Vec2 position;
    Vec3 rotation;
    float scaleX;
    float scaleY;
    int opacity;
};

State stateOf(const Node* node) {
    return {node->getPosition(), node->getRotation3D(), node->getScaleX(), node->getScaleY(),
            node->getOpacity()};
}

// make returns a new action on each call, so no two runs share one; frames counts the 1/60 s
// steps.
struct TimedCase {
    std::string name;
    std::function<Action*()> make;
    int frames;
    State expected;
};

} // namespace

class ActionTest : public EngineTest {
  protected:
    // Added to the running scene, because a node outside it keeps its actions waiting (see
    // ActionsWaitWhileTheirNodeIsOutsideTheRunningScene).
    Node* addNode() {
        Node* node = Node::create();
        scene->addChild(node);
        return node;
    }
};

// Each timed action from a node at the origin, unrotated, unscaled and opaque (opacity 100 for
// FadeIn), stepped a number of 1/60 s frames.
TEST_F(ActionTest, TimedActionsMoveLinearlyAndLandOnTheirEndValue) {
    // The expected values follow from elapsed time over duration. MoveTo: 15 of 30 frames takes
    // (300, -60) halfway, to (150, -30). RotateBy: 3 of 12 frames gives 45/4 = 11.25. RotateTo 270
    // turns the short way, through -45 at half time, yet ends on 270 itself. FadeOut at 3 of 6
    // frames is 127.5, read as 128. Repeat: each round lasts 6 frames, so frame 9 is the end of
    // the second round's first move. The shake's 4×0.02 s × 3 = 0.24 s fits in 15 frames.
    // RepeatForever: 36 frames are 0.6 s, or three turns of 45 each.
    const std::vector<TimedCase> cases = {
        {"MoveTo half way",
         [] { return MoveTo::create(0.5f, Vec2(300, -60)); },
         15,
         {{150, -30}, {}, 1, 1, 255}},
        {"MoveTo at the end",
         [] { return MoveTo::create(0.5f, Vec2(300, -60)); },
         30,
         {{300, -60}, {}, 1, 1, 255}},
        {"MoveTo past the end",
         [] { return MoveTo::create(0.5f, Vec2(300, -60)); },
         45,
         {{300, -60}, {}, 1, 1, 255}},
        {"RotateBy a quarter", [] { return RotateBy::create(0.2f, 45); }, 3, {{}, {0, 0, 11.25f}, 1, 1, 255}},
        {"RotateBy whole", [] { return RotateBy::create(0.2f, 45); }, 12, {{}, {0, 0, 45}, 1, 1, 255}},
        {"RotateTo y half way",
         [] { return RotateTo::create(0.2f, Vec3(0, 90, 0)); },
         6,
         {{}, {0, 45, 0}, 1, 1, 255}},
        {"RotateTo y",
         [] { return RotateTo::create(0.2f, Vec3(0, 90, 0)); },
         12,
         {{}, {0, 90, 0}, 1, 1, 255}},
        {"RotateTo the shorter way",
         [] { return RotateTo::create(1.0f, 270); },
         30,
         {{}, {0, 0, -45}, 1, 1, 255}},
        {"RotateTo lands on the angle asked",
         [] { return RotateTo::create(1.0f, 270); },
         60,
         {{}, {0, 0, 270}, 1, 1, 255}},
        {"ScaleTo uniform", [] { return ScaleTo::create(0.2f, 0.1f); }, 6, {{}, {}, 0.55f, 0.55f, 255}},
        {"ScaleTo end", [] { return ScaleTo::create(0.2f, 0.1f); }, 12, {{}, {}, 0.1f, 0.1f, 255}},
        {"ScaleTo x and y", [] { return ScaleTo::create(0.1f, 2.0f, 3.0f); }, 6, {{}, {}, 2, 3, 255}},
        {"FadeOut half", [] { return FadeOut::create(0.1f); }, 3, {{}, {}, 1, 1, 128}},
        {"FadeOut end", [] { return FadeOut::create(0.1f); }, 6, {{}, {}, 1, 1, 0}},
        {"DelayTime changes nothing", [] { return DelayTime::create(0.1f); }, 6, {{}, {}, 1, 1, 255}},
        {"Sequence first half",
         [] {
             return Sequence::create(MoveTo::create(0.1f, Vec2(60, 0)), MoveTo::create(0.1f, Vec2(60, 60)),
                                     nullptr);
         },
         3,
         {{30, 0}, {}, 1, 1, 255}},
        {"Sequence second half",
         [] {
             return Sequence::create(MoveTo::create(0.1f, Vec2(60, 0)), MoveTo::create(0.1f, Vec2(60, 60)));
         },
         9,
         {{60, 30}, {}, 1, 1, 255}},
        {"Sequence end",
         [] {
             return Sequence::create(MoveTo::create(0.1f, Vec2(60, 0)), MoveTo::create(0.1f, Vec2(60, 60)));
         },
         12,
         {{60, 60}, {}, 1, 1, 255}},
        {"Spawn shorter one done",
         [] {
             return Spawn::create(MoveTo::create(0.2f, Vec2(120, 0)), ScaleTo::create(0.1f, 2.0f), nullptr);
         },
         6,
         {{60, 0}, {}, 2, 2, 255}},
        {"Spawn end",
         [] { return Spawn::create(MoveTo::create(0.2f, Vec2(120, 0)), ScaleTo::create(0.1f, 2.0f)); },
         12,
         {{120, 0}, {}, 2, 2, 255}},
        {"Repeat mid second round",
         [] {
             return Repeat::create(
                 Sequence::create(MoveTo::create(0.05f, Vec2(-10, 0)), MoveTo::create(0.05f, Vec2(0, 0))), 3);
         },
         9,
         {{-10, 0}, {}, 1, 1, 255}},
        {"Repeat shake ends at rest",
         [] {
             return Repeat::create(
                 Sequence::create(MoveTo::create(0.02f, Vec2(-10, 0)), MoveTo::create(0.02f, Vec2(0, 0)),
                                  MoveTo::create(0.02f, Vec2(10, 0)), MoveTo::create(0.02f, Vec2(0, 0))),
                 3);
         },
         15,
         {{0, 0}, {}, 1, 1, 255}},
        {"RepeatForever turns on",
         [] { return RepeatForever::create(RotateBy::create(0.2f, 45)); },
         36,
         {{}, {0, 0, 135}, 1, 1, 255}},
        {"EaseExponentialOut ends exactly",
         [] { return EaseExponentialOut::create(MoveTo::create(0.3f, Vec2(0, 100))); },
         18,
         {{0, 100}, {}, 1, 1, 255}},
    };
    // Each case gets its own node, which is taken out at the end, so nothing one case leaves
    // running reaches the next.
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        node->runAction(c.make());
        step(c.frames);
        const State s = stateOf(node);
        // Positions and angles are compared within 1e-3, scales within 1e-4, and opacity exactly
        // as an integer.
        EXPECT_NEAR(s.position.x, c.expected.position.x, 1e-3);
        EXPECT_NEAR(s.position.y, c.expected.position.y, 1e-3);
        EXPECT_NEAR(s.rotation.x, c.expected.rotation.x, 1e-3);
        EXPECT_NEAR(s.rotation.y, c.expected.rotation.y, 1e-3);
        EXPECT_NEAR(s.rotation.z, c.expected.rotation.z, 1e-3);
        EXPECT_NEAR(s.scaleX, c.expected.scaleX, 1e-4);
        EXPECT_NEAR(s.scaleY, c.expected.scaleY, 1e-4);
        EXPECT_EQ(s.opacity, c.expected.opacity);
        node->removeFromParent();
    }
}

TEST_F(ActionTest, FadeInRisesFromTheCurrentOpacityAndFinishedActionsAreDropped) {
    Node* node = addNode();
    // FadeIn lasts 0.05 s, which is 3 frames. After one frame it has gone 100 + 155/3 ≈ 151.7,
    // checked as 152 ± 1.
    node->setOpacity(100);
    node->runAction(FadeIn::create(0.05f));
    step(1);
    EXPECT_NEAR(node->getOpacity(), 152, 1); // a third of the way from 100 to 255
    step(2);
    EXPECT_EQ(node->getOpacity(), 255);
    // The fade ended on its third frame and has been dropped from both the node and the action
    // manager.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(director->getActionManager()->hasRunningActions());
}

TEST_F(ActionTest, EaseExponentialOutFollowsOneMinusTwoToMinusTenT) {
    // The values come from 1 - 2^(-10t). At t = 0.1 that is 1 - 1/2 = 0.5, at t = 0.25 it is 1 -
    // 2^-2.5 = 0.8232233, and at t = 0.5 it is 1 - 1/32.
    const std::vector<std::pair<float, float>> points = {
        {0.0f, 0.0f}, {0.1f, 0.5f}, {0.25f, 1.0f - 0.1767767f}, {0.5f, 0.96875f}, {1.0f, 1.0f}};
    for (const auto& [t, expected] : points)
        EXPECT_NEAR(EaseExponentialOut::ease(t), expected, 1e-5) << t;

    // Through a node: a 1 s move eased, after 0.5 s is 96.875% of the way.
    Node* node = addNode();
    node->runAction(EaseExponentialOut::create(MoveTo::create(1.0f, Vec2(1000, 0))));
    // 30 frames are 0.5 s of the 1 s move: 1000 × 0.96875 = 968.75.
    step(30);
    EXPECT_NEAR(node->getPositionX(), 968.75f, 0.01f);
}

TEST_F(ActionTest, SequenceCallsRunInOrderAtTheirTime) {
    Node* node = addNode();
    std::vector<std::string> calls;
    Node* seen = nullptr;
    node->runAction(Sequence::create(CallFunc::create([&] { calls.push_back("first"); }),
                                     DelayTime::create(0.1f), CallFuncN::create([&](Node* n) {
                                         seen = n;
                                         calls.push_back("second");
                                     }),
                                     nullptr));
    // The first CallFunc runs in frame 1. The 0.1 s delay spans 6 frames, so after 5 frames only
    // "first" is logged, and "second" comes in frame 6.
    step(1);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    step(4);
    EXPECT_EQ(calls.size(), 1u);
    step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // CallFuncN hands its callback the node that runs the sequence.
    EXPECT_EQ(seen, node);
}

TEST_F(ActionTest, RemoveSelfTakesTheNodeOutAndStopsItsOtherActions) {
    Node* node = addNode();
    bool destroyedSafely = true;
    node->runAction(RepeatForever::create(RotateBy::create(0.1f, 10)));
    // The fade takes 3 frames. RemoveSelf(true) then takes the node out of the scene in that same
    // frame, and the CallFunc after it must never run.
    node->runAction(Sequence::create(FadeOut::create(0.05f), RemoveSelf::create(true),
                                     CallFunc::create([&] { destroyedSafely = false; }), nullptr));
    step(2);
    EXPECT_EQ(node->getParent(), scene);
    step(1); // the fade ends and the node leaves in the same frame
    EXPECT_TRUE(scene->getChildren().empty());
    EXPECT_TRUE(destroyedSafely) << "a removed node's sequence must not go on";
    EXPECT_FALSE(director->getActionManager()->hasRunningActions());
    // Two more frames run after the node has gone, so any action still tied to it would run there.
    step(2);
}

TEST_F(ActionTest, StoppingFromACallbackAndStopActionAreSafe) {
    Node* node = addNode();
    int after = 0;
    // The first callback stops every action on the node: the sequence itself, the following
    // CallFunc, and the MoveTo added on the next line.
    node->runAction(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                                     CallFunc::create([&] { ++after; }), nullptr));
    Action* move = node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    step(1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    move = node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    step(6);
    // Stopped after 6 frames of the second move, the position must stay frozen through the 6
    // frames after.
    node->stopAction(move);
    const float x = node->getPositionX();
    step(6);
    EXPECT_FLOAT_EQ(node->getPositionX(), x);
}

TEST_F(ActionTest, ActionsWaitWhileTheirNodeIsOutsideTheRunningScene) {
    // The RefPtr keeps the node alive while it is outside the scene; the 3 frames stepped before
    // it joins move nothing.
    const RefPtr<Node> node = Node::create();
    node->runAction(MoveTo::create(0.1f, Vec2(50, 0)));
    step(3);
    EXPECT_EQ(node->getPositionX(), 0);
    scene->addChild(node.get());
    // Six frames in the scene are the full 0.1 s; the time spent outside does not count toward it.
    step(6);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
}

TEST_F(ActionTest, ClonesRunIndependently) {
    Node* a = addNode();
    Node* b = addNode();
    // a runs the original for all 12 frames, so both moves are done and its scale is 2. The clone
    // starts on b 3 frames later and begins from the start: after 9 frames it has done the 6-frame
    // move and 3 of ScaleTo's 6 frames, so its scale is 1.5.
    auto* original =
        Sequence::create(MoveTo::create(0.1f, Vec2(10, 0)), ScaleTo::create(0.1f, 2.0f), nullptr);
    a->runAction(original);
    step(3);
    b->runAction(original->clone());
    step(9);
    EXPECT_FLOAT_EQ(a->getScale(), 2.0f);
    EXPECT_FLOAT_EQ(b->getPositionX(), 10.0f);
    EXPECT_NEAR(b->getScale(), 1.5f, 1e-4);
}

namespace {
class Zoomable : public Node, public ActionTweenDelegate {
  public:
    // Stores each value the tween reports, together with its key, in the order received.
    void updateTweenAction(float value, const std::string& key) override { values.emplace_back(key, value); }
    std::vector<std::pair<std::string, float>> values;
};
} // namespace

TEST_F(ActionTest, ActionTweenReportsValuesToItsDelegateNode) {
    auto* node = createRef<Zoomable>();
    scene->addChild(node);
    // Goes from 1.0 to 0.5 over 6 frames, one report per frame. The first report is 1 - 0.5/6 and
    // the last lands exactly on 0.5.
    node->runAction(ActionTween::create(0.1f, "zoom", 1.0f, 0.5f));
    step(6);
    ASSERT_EQ(node->values.size(), 6u);
    EXPECT_EQ(node->values.front().first, "zoom");
    EXPECT_NEAR(node->values.front().second, 1.0f - 0.5f / 6, 1e-5);
    EXPECT_FLOAT_EQ(node->values.back().second, 0.5f);
}
