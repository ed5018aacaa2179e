// The web-building spider: a model object that hangs in the cobweb's spring-mass world as a driven
// load, walks along the threads and builds the orb web through a stack of state codes.
// Everything here is in the web's own space; the web's world matrix carries it into the scene.
#pragma once
#include <vector>

#include "platform/d3dx8/d3dx8math.h"
#include "scene/ModelObject.h"
#include "web/Cobweb.h"
#include "web/SpiderPlan.h"

// State codes of the spider's stack. Codes 2, 3, 11 and anything above 12 have no handler.
constexpr int SPIDER_IDLE = 0;
constexpr int SPIDER_GO_TO_HUB = 1;
constexpr int SPIDER_TIGHTEN = 4;
constexpr int SPIDER_TURN = 5;
constexpr int SPIDER_WALK = 6;
constexpr int SPIDER_PLAN_RADIAL = 7;
constexpr int SPIDER_PLAN_SPIRAL = 8;
constexpr int SPIDER_SPIN = 9;
constexpr int SPIDER_ATTACH = 10;
constexpr int SPIDER_WAIT = 12;
constexpr int SPIDER_STATE_TABLE = 13;  // dispatch table size: codes 0 ... 12

class CSpider final : public CModelObject {
public:
    CSpider(CCobweb *pCobweb, const char *szModelFile);
    ~CSpider();
    CSpider(const CSpider &) = delete;
    CSpider &operator=(const CSpider &) = delete;

    // Model-object operations.
    HRESULT Render() override;
    HRESULT Update(float dt) override;

    // Body, placement and orientation (SpiderBody.cpp).
    void PlaceRandomly();
    int PlaceOnThread(WebThread &thread, float fraction);
    void UpdateMatrix();
    WebAttachment &GetAttachment();
    D3DXVECTOR3 &GetCarrierPosition();
    bool IsPlaced() const;  // true once the carrier and its attachment name records of the web

    // State machine (SpiderStates.cpp).
    void RunStates(float dt);
    void PushState(int code);
    int GetState() const;
    bool IsAttachPending() const;
    void PushWait(float seconds);
    void PushTighten(float seconds);
    void PushTurn(const D3DXVECTOR3 &target, const D3DXVECTOR3 &offset);
    void PushGoToHub();
    int Idle(float dt);
    int GoToHub(float dt);
    int Tighten(float dt);
    int Turn(float dt);
    int Wait(float dt);

    // Frame and radius planner (SpiderRadial.cpp), spiral planner (SpiderSpiral.cpp).
    int PlanRadial();
    int IsThreadBlocked(WebThread &threadA, float fractionA, WebThread &threadB, float fractionB,
                        std::vector<WebThread> &list);
    int PlanSpiral();

    // Dragline, attachment and drawing (SpiderDragline.cpp).
    int BeginDragline(WebThread &startThread, float startFraction, WebThread &endThread, float endFraction,
                      std::vector<WebThread> &list, int insertPos, float slack);
    int Spin();
    int Attach();
    void UpdateDragline(bool moveFreeEnd);
    int BuildDraglineMesh();
    void RenderDragline();  // in the web's space: the caller sets the web's world matrix

    // Path search and walking (SpiderWalk.cpp).
    int WalkToThreadPoint(WebThread &thread, float fraction);
    int WalkToLinkPoint(int link, float t);
    int FindPath(int link, float t, WebThread &path);
    int SearchPath(int link, float t, WebThread &path, bool leaveThroughA);
    int WalkPath(WebThread &path);
    void SteerAlongPath(WebThread &path, int k, const D3DXVECTOR3 &prev, D3DXVECTOR3 &point, D3DXVECTOR3 &heading,
                        D3DXVECTOR3 &up);
    void UpdateSpeed(float dt);

    CCobweb *m_pCobweb;                   // the web built and walked on; not owned
    std::vector<int> m_States;            // state stack; the last entry is the current state
    int m_iAttachment;                    // the spider's own attachment in the web, -1 until placed
    float m_fCarrierMass;                 // mass of the carrier node
    D3DXVECTOR3 m_vPos;                   // drawn position, web space
    D3DXVECTOR3 m_vHeading;               // unit heading, web space
    D3DXVECTOR3 m_vUp;                    // unit up, kept perpendicular to the heading
    D3DXVECTOR3 m_vModelForward;          // the model's own forward axis
    D3DXVECTOR3 m_vModelUp;               // the model's own up axis
    D3DXMATRIX m_matWorld;                // the model's world matrix
    DraglinePlan m_Plan;                  // the thread being spun
    float m_fMinGap;                      // floor of the radius planner's gap threshold, radians
    float m_fGapThreshold;                // the radius planner's current gap threshold, radians
    float m_fTimer;                       // seconds left in a timed state
    float m_fDt;                          // this frame's time step, seconds
    float m_fClock;                       // spider clock, seconds; drives the speed swing
    float m_fSpeed;                       // walking speed, units per second
    float m_fTurnRate;                    // largest turn, radians per second
    float m_fMaxSpeed;                    // upper walking speed, units per second
    float m_fMinSpeed;                    // lower walking speed, units per second
    WebThread m_Path;                     // the path being walked
    int m_iTargetLink;                    // link of the walk's target point
    float m_fTargetT;                     // parameter of the target point on that link
    int m_iStartLink;                     // link stood on when the walk began
    float m_fStartT;                      // parameter on that link where the walk began
    D3DXVECTOR3 m_vTurnTarget;            // heading the turn state turns to
    D3DXVECTOR3 m_vTurnOffset;            // drawn-position offset from the carrier kept while turning
    float m_fTurnSpun;                    // radians turned about the up axis by the current turn
    const char *m_pPlaying;               // animation set last asked of the model (null: none yet)

private:
    void Play(const char *szSet);         // plays a set on the model: enable 1, 1000000 loops
    D3DXVECTOR3 LinkUp(int link);         // up of the body on a link: to the centre on the frame
    std::vector<unsigned char> m_Visited; // scratch of the path search: one flag per web link
};
