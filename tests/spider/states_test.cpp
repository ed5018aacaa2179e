// The spider's state stack: the erase rule, codes without a handler, the timed states, turning,
// and the idle spider that has no web or no spiral to stroll on.
#include <gtest/gtest.h>

#include "core/Random.h"
#include "tests/spider/SpiderTestWebs.h"
#include "tests/spider/SeededWorld.h"
#include "web/SpiderWorld.h"

namespace {

constexpr float kPi = 3.14159265f;

// A spider standing on a straight frame-less silk line: enough web to turn, wait and tighten on.
struct LineWeb : HandWeb {
    int a = Node(0, 0), b = Node(10, 0), c = Node(20, 0);
    int l0 = Link(a, b), l1 = Link(b, c);
    LineWeb() { PlaceOn(l0, 0.5f); }
};

TEST(SpiderStates, CodesWithoutHandlerStayAndFinishedStepsLeave)
{
    struct Case {
        std::vector<int> before;
        float timer;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{SPIDER_IDLE, 2}, 0.0f, {SPIDER_IDLE, 2}},
        {{SPIDER_IDLE, 3}, 0.0f, {SPIDER_IDLE, 3}},
        {{SPIDER_IDLE, 11}, 0.0f, {SPIDER_IDLE, 11}},
        {{SPIDER_IDLE, 13}, 0.0f, {SPIDER_IDLE, 13}},
        {{SPIDER_IDLE, -4}, 0.0f, {SPIDER_IDLE, -4}},
        {{SPIDER_IDLE, SPIDER_WAIT, SPIDER_WAIT}, 0.05f, {SPIDER_IDLE, SPIDER_WAIT}},  // only the top one
        {{SPIDER_IDLE, SPIDER_WAIT}, 1.0f, {SPIDER_IDLE, SPIDER_WAIT}},
        {{SPIDER_IDLE, SPIDER_GO_TO_HUB}, 0.0f, {SPIDER_IDLE}},  // no radius: does nothing and ends
    };
    for (const Case &c : cases) {
        LineWeb w;
        w.spider.m_States = c.before;
        w.spider.m_fTimer = c.timer;
        w.spider.RunStates(0.1f);
        EXPECT_EQ(w.spider.m_States, c.after) << "top " << c.before.back();
    }
}

TEST(SpiderStates, FirstFramesPlanTheDiameterThenWalk)
{
    CSpiderWorld world;
    ASSERT_NO_FATAL_FAILURE(SetupSeededWorld(world, 3));
    EXPECT_EQ(world.m_Spider.m_States, (std::vector<int>{SPIDER_IDLE, SPIDER_PLAN_SPIRAL, SPIDER_PLAN_RADIAL}));
    world.Step(1.0f / 60.0f);
    // The planner stays below the spin and the walk to the start point it pushed.
    EXPECT_EQ(world.m_Spider.m_States, (std::vector<int>{SPIDER_IDLE, SPIDER_PLAN_SPIRAL, SPIDER_PLAN_RADIAL,
                                                          SPIDER_SPIN, SPIDER_WALK}));
    EXPECT_EQ(world.m_Spider.m_Plan.m_pList, &world.m_Cobweb.m_Radii);
    const float before = world.m_Spider.m_fClock;
    world.Step(1.0f / 60.0f);
    EXPECT_GT(world.m_Spider.m_fClock, before);
    EXPECT_GT(world.m_Spider.m_fSpeed, 0.0f);  // the walk ran and the speed swing eased up
}

TEST(SpiderStates, GoToHubLeavesExactlyItsWalk)
{
    LineWeb w;
    w.web.m_Radii.push_back(w.Thread({w.l1}));  // a "radius" whose first node (the hub) is b
    w.spider.m_States = {SPIDER_IDLE, SPIDER_GO_TO_HUB};
    w.spider.RunStates(0.1f);
    EXPECT_EQ(w.spider.m_States, (std::vector<int>{SPIDER_IDLE, SPIDER_WALK}));
    EXPECT_EQ(w.spider.m_iTargetLink, w.l1);
    EXPECT_FLOAT_EQ(w.spider.m_fTargetT, 0.0f);
}

TEST(SpiderStates, TimedStatesEndOnTheirComparison)
{
    struct Case {
        int code;
        float seconds, dt;
        int frames;
    };
    // Binary-exact steps: WAIT ends when the timer is at or below 0, TIGHTEN only below 0.
    const Case cases[] = {
        {SPIDER_WAIT, 1.0f, 0.25f, 4},
        {SPIDER_TIGHTEN, 1.0f, 0.25f, 5},
        {SPIDER_WAIT, 0.0f, 0.25f, 1},
        {SPIDER_TIGHTEN, 0.5f, 0.125f, 5},
    };
    for (const Case &c : cases) {
        LineWeb w;
        if (c.code == SPIDER_WAIT) {
            w.spider.PushWait(c.seconds);
        } else {
            w.spider.PushTighten(c.seconds);
        }
        EXPECT_EQ(RunUntilGone(w.spider, 1, c.dt, 100), c.frames) << c.code << " " << c.seconds;
    }
}

TEST(SpiderStates, TighteningMovesOnlyTheFirstLinkOfEveryRadius)
{
    LineWeb w;
    w.web.m_Radii.push_back(w.Thread({w.l0, w.l1}));
    for (WebLink &l : w.web.m_Links) {
        l.m_fRest = 5.0f;  // both links are 10 long
    }
    w.spider.PushTighten(0.5f);
    w.spider.RunStates(0.25f);
    EXPECT_FLOAT_EQ(w.web.m_Links[w.l0].m_fRest, 5.0f + (9.7f - 5.0f) * 0.25f * 0.4f);
    EXPECT_FLOAT_EQ(w.web.m_Links[w.l1].m_fRest, 5.0f);
}

TEST(SpiderStates, TurnsAboutUpThenOneStepTowardTheTarget)
{
    struct Case {
        float angle;  // target heading, radians about the up axis from the current heading
        float dt;
        int frames;
        float left;   // angle still between heading and target when the turn ends
    };
    const float step = 1.5707964f * 0.1f;
    const Case cases[] = {
        {0.1f, 0.1f, 1, 0.0f},                     // within one step: taken exactly
        {0.9f, 0.1f, 1, 0.9f - step},              // below pi/3: one step, the rest to the walk
        {1.2f, 0.1f, 2, 1.2f - 2 * step},          // one spin step about up, then one toward it
        {2.5f, 0.1f, 11, 2.5f - 11 * step},
        {-2.5f, 0.1f, 19, 2.0f * kPi - 2.5f - 19 * step},  // spins the positive way round
    };
    for (const Case &c : cases) {
        LineWeb w;
        D3DXVECTOR3 target = w.spider.m_vHeading;
        RotateAboutAxis(target, c.angle, w.spider.m_vUp);
        w.spider.PushTurn(target, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(RunUntilGone(w.spider, 1, c.dt, 200), c.frames) << c.angle;
        EXPECT_NEAR(AngleBetween(w.spider.m_vHeading, target), c.left, 2e-4f) << c.angle;
        EXPECT_NEAR(AngleBetween(w.spider.m_vUp, D3DXVECTOR3(0, 0, 1)), 0.0f, 1e-3f) << "a turn keeps the up";
    }
}

TEST(SpiderStates, TurnToATargetOffTheTurningPlaneEndsAfterOneRevolution)
{
    LineWeb w;
    const D3DXVECTOR3 target(0, 0, 1);  // straight along the up axis: spinning about up never nears it
    w.spider.PushTurn(target, D3DXVECTOR3(0, 0, 0));
    const int frames = RunUntilGone(w.spider, 1, 0.1f, 1000);
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 42);
    EXPECT_EQ(w.spider.m_vHeading, target);
    EXPECT_NEAR(DotProduct(w.spider.m_vHeading, w.spider.m_vUp), 0.0f, 1e-5f);
    EXPECT_NEAR(VectorLength(w.spider.m_vUp), 1.0f, 1e-5f);
}

TEST(SpiderStates, IdleWithoutSpiralTurnsInsteadOfStrolling)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Random::Seed(seed);
        LineWeb w;
        w.web.m_Radii.push_back(w.Thread({w.l1}));
        w.spider.m_fTimer = -1.0f;
        w.spider.RunStates(0.1f);
        ASSERT_EQ(w.spider.m_States.size(), 2u) << seed;
        EXPECT_EQ(w.spider.m_States.back(), SPIDER_TURN) << seed;
        EXPECT_GE(w.spider.m_fTimer, 2.0f);
        EXPECT_LE(w.spider.m_fTimer, 15.0f);
    }
}

TEST(SpiderStates, UnplacedSpiderOnlyWaits)
{
    CCobweb web;  // no outline at all
    CSpider spider(&web, "spider.x");
    spider.PlaceRandomly();
    spider.PushState(SPIDER_PLAN_SPIRAL);
    spider.PushState(SPIDER_PLAN_RADIAL);
    for (int i = 0; i < 5; ++i) {
        spider.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(spider.m_iAttachment, -1);
    EXPECT_EQ(spider.m_States, std::vector<int>{SPIDER_IDLE});
    ASSERT_NE(spider.m_pPlaying, nullptr);
    EXPECT_STREQ(spider.m_pPlaying, "wait");
    EXPECT_TRUE(web.m_Nodes.empty());
    EXPECT_TRUE(web.m_Attachments.empty());
}

TEST(SpiderStates, ClockWrapsAfterTenThousandSeconds)
{
    LineWeb w;
    w.spider.m_fClock = 9999.95f;
    w.spider.m_States = {SPIDER_IDLE, 3};
    w.spider.RunStates(0.1f);
    EXPECT_EQ(w.spider.m_fClock, 0.0f);
}

}  // namespace
