// The application object's initialisation, time step, camera path and clean-up.
#include "shell/SaverApp.h"

#include "core/FrameTimer.h"
#include "core/Random.h"
#include "core/TextResources.h"
#include "core/Vector.h"

#include <cmath>
#include <ctime>

// Sets the start values, then advances the saver frame by frame until Cleanup. UpdateFrame takes
// the measured time through SmoothStep, adds the result to m_fTime, and gives the step to the
// scene and the total to PlaceCamera. InitApp must run first, as it makes the scene and starts the
// timer.
CSaverApp::CSaverApp() = default;

void CSaverApp::ResetAppSettings() { m_AppSettings = g_AppDefaults; }

void CSaverApp::InitApp() {
    m_DigitColor = DigitColor{255, 255, 255};
    // Fractions of the screen: at 1024 x 768 a glyph is about 48 x 49 pixels.
    m_fGlyphHeight = 0.06375f;
    m_fGlyphWidth = 0.047f;
    m_fGlyphSpacing = 0.79f;
    m_fClockX = 0.69f;
    m_fClockY = 0.92f;
    m_fFpsX = 0.01f;
    m_fFpsY = 0.01f;

    m_bSfxAvailable = 0;
    m_bLogEnabled = 0;
    m_hBass = nullptr;
    m_hMusic = 0;
    m_szBassPath[0] = 0;
    m_fTime = 0;
    m_bSaveWebOnExit = 0;

    m_pScene = std::make_unique<CScene>();
    m_fPrevStep[0] = m_fPrevStep[1] = 0;

    Random::Seed(static_cast<uint32_t>(std::time(nullptr)));
    m_pScene->SeedRandom();

    FrameTimer(FRAMETIMER_START);
}

// Averages the clamped step with the mean of the two previous results. After two steps of 0.02, a
// one-second stall counts as 0.08 and returns 0.05.
float CSaverApp::SmoothStep(float measured) {
    float dt = measured;
    if (!(dt > 0)) dt = 0;  // also not a number
    if (dt > APP_MAX_STEP) dt = APP_MAX_STEP;
    dt = ((m_fPrevStep[0] + m_fPrevStep[1]) / 2 + dt) / 2;
    m_fPrevStep[0] = m_fPrevStep[1];
    m_fPrevStep[1] = dt;
    return dt;
}

void CSaverApp::PlaceCamera(float time) {
    const float t = time;
    const float base = (std::sin(t / 7 + 7) + 0.7f) / 1.7f;
    // Swells slowly between 0.1 and 1, so the sway angles stay below 1/135 and 1/155 radian.
    const float amplitude = base * base * 0.9f + 0.1f;
    const float a1 = std::sin(t / 0.5f + 4) * amplitude / 135;  // radians
    const float a2 = std::sin(t / 0.3f) * amplitude / 155;      // radians

    D3DXVECTOR3 eye(-10, -138.308f, -14);
    D3DXVECTOR3 direction(0, -100, 0);
    D3DXVECTOR3 up(0, 0, 1);
    D3DXMATRIX tilt;
    D3DXMatrixRotationX(&tilt, 0.01428f);
    TransformPointInPlace(direction, tilt);

    if (m_AppSettings.m_bRockingCamera) {
        const D3DXVECTOR3 yAxis(0, 1, 0), xAxis(1, 0, 0);
        // The pivots lie far above the eye, so a tiny angle shifts it visibly: 1/135 radian over
        // 214 units is about 1.6.
        const D3DXVECTOR3 centre1(0, 0, 200), centre2(0, 0, 120);
        D3DXQUATERNION q1, q2;
        D3DXQuaternionRotationAxis(&q1, &yAxis, a1);
        D3DXQuaternionRotationAxis(&q2, &xAxis, a2);
        D3DXMATRIX m1, m2;
        D3DXMatrixTransformation(&m1, nullptr, nullptr, nullptr, &centre1, &q1, nullptr);
        TransformPointInPlace(eye, m1);
        D3DXMatrixTransformation(&m2, nullptr, nullptr, nullptr, &centre2, &q2, nullptr);
        TransformPointInPlace(eye, m2);
        TransformPointInPlace(direction, m2);  // as points: translation included
        TransformPointInPlace(up, m2);
    }
    m_Camera.SetView(eye, eye + direction, up);
}

HRESULT CSaverApp::UpdateFrame(IDirect3DDevice8 *, float) {
    const float dt = SmoothStep(static_cast<float>(FrameTimer(FRAMETIMER_ELAPSED)));
    m_fTime += dt;
    if (m_pScene) m_pScene->Update(dt, 1);
    PlaceCamera(m_fTime);
    return 0;
}

HRESULT CSaverApp::Cleanup() {
    if (!m_pScene) return 0;
    // Device objects are released while the scene still exists; a second call returns early.
    m_pScene->ReleaseDeviceMeshes();
    m_pScene->ReleaseDeviceResources();
    m_pScene.reset();
    FrameTimer(FRAMETIMER_RESET);
    return 0;
}
