// CSaverApp: the application object. Fills the framework's hooks for this program: owns the
// scene, loads it onto the device, advances it with a clamped and smoothed time step, moves the
// camera along its gently rocking path, draws the frame and tears the scene down.
#pragma once
#include "core/Camera.h"
#include "core/SettingsRecords.h"
#include "scene/Scene.h"
#include "shell/SaverFramework.h"

#include <memory>

constexpr float APP_MAX_STEP = 0.08f;  // seconds: longest frame step before smoothing

class CSaverApp : public CSaverFramework {
public:
    CSaverApp();

    void InitApp() override;
    void ReadAppSettings() override;
    void WriteAppSettings() override;
    void ResetAppSettings() override;
    void CheckDeviceCaps() override;
    HRESULT SetDeviceStates(IDirect3DDevice8 *device) override;  // render states, projection, light 0
    HRESULT LoadScene(IDirect3DDevice8 *device) override;
    HRESULT AfterLoadScene(IDirect3DDevice8 *) override { return 0; }
    HRESULT UpdateFrame(IDirect3DDevice8 *device, float elapsedMs) override;
    HRESULT DrawFrame(IDirect3DDevice8 *device) override;
    HRESULT Cleanup() override;

    // Music (Music.cpp): the sound library's temporary copy, its set-up and the looping stream.
    void StartMusic() override;
    void StopMusic() override;
    int LoadBass();              // 1 loaded and bound, 0 not (nothing is left on disk then)
    int InitBass(HWND window);   // 0, or -1 when BASS_Init failed
    void UnloadBass();

    // The projection and light 0 of the scene (E_FAIL when the light is refused).
    HRESULT SetProjectionAndLight(IDirect3DDevice8 *device);
    // One frame's time step: clamps the measured seconds to 0..APP_MAX_STEP, then smooths it
    // with the two previous steps, which it moves on.
    float SmoothStep(float measured);
    // The camera for scene time T (seconds), rocking or still.
    void PlaceCamera(float time);

    DWORD m_dwOldVolume = 0;
    HMODULE m_hBass = nullptr;  // the sound library's temporary copy, loaded
    char m_szBassPath[2048] = {};
    std::unique_ptr<CScene> m_pScene;  // from InitApp to Cleanup
    float m_fTime = 0;                 // seconds: all smoothed steps since start
    float m_fPrevStep[2] = {0, 0};     // the two previous smoothed steps, oldest first
    CCamera m_Camera;
    int m_bSaveWebOnExit = 0;
    AppSettings m_AppSettings = {};
    DWORD m_hMusic = 0;  // stream handle, 0 when none
};
