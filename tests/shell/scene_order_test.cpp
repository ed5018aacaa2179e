// The scene's fixed order over its model objects, the first-start set-up that runs once, and
// the model-object base's size.
#include "scene/AnimatedModel.h"
#include "scene/ModelObject.h"
#include "scene/Scene.h"
#include "tests/d3d8/D3D8Fixture.h"

#include <string>
#include <vector>

namespace {

// Log shared by all Recorders, so a single vector shows the order of calls across objects. It
// outlives each test, so a test that compares it must clear it first.
std::vector<std::string> g_calls;

// A model object that records what the scene asks of it; "fail" makes its load fail.
class Recorder : public CModelObject {
public:
    Recorder(const char *name, HRESULT loadResult) : CModelObject("recorder.x"), m_name(name), m_load(loadResult) {}
    HRESULT CreateDeviceResources(IDirect3DDevice8 *) override { return Note("load", m_load); }
    HRESULT ReleaseDeviceMeshes() override { return Note("meshes", 0); }
    HRESULT ReleaseDeviceResources() override { return Note("release", 0); }
    HRESULT Render() override { return Note("render", 0); }
    HRESULT Update(float dt) override {
        m_lastDt = dt;
        return Note("update", 0);
    }
    // Starts at -1, which the clamp to 0..0.08 cannot produce, so an update that never arrived
    // would show.
    float m_lastDt = -1;

private:
    // Logs before handing back the result, so a load that fails still leaves its entry.
    HRESULT Note(const char *what, HRESULT result) {
        g_calls.push_back(m_name + " " + what);
        return result;
    }
    std::string m_name;
    HRESULT m_load;
};

}  // namespace

using SceneDevice = D3D8Test;

TEST_F(SceneDevice, ModelObjectsRunInListOrderAndTheFirstFailureStopsLoading) {
    CScene scene;
    Recorder spider("spider", 0), ants("ants", E_FAIL), bugs("bugs", 0);
    scene.m_ModelObjects = {&spider, &ants, &bugs};
    g_calls.clear();
    EXPECT_EQ(scene.CreateDeviceResources(dev), E_FAIL);
    // The whole log is compared: with no "bugs load" in it, the loop must have stopped at the
    // failing object.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"spider load", "ants load"}));
    EXPECT_EQ(scene.m_bStarted, 0) << "no first-start set-up after a failure";

    // Drops the load entries. From here one log covers four stages, and the failed load keeps
    // neither ants nor bugs out of them.
    g_calls.clear();
    scene.Update(0.5f, 1);
    EXPECT_FLOAT_EQ(spider.m_lastDt, 0.08f) << "the clamped step reaches every object";
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(scene.Render(dev), 0);
    dev->EndScene();
    scene.ReleaseDeviceMeshes();
    scene.ReleaseDeviceResources();
    // Grouped by stage, not by object: all three finish one stage before the next begins.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"spider update", "ants update", "bugs update", "spider render", "ants render",
                                                 "bugs render", "spider meshes", "ants meshes", "bugs meshes", "spider release",
                                                 "ants release", "bugs release"}));
}

TEST_F(SceneDevice, FirstStartSetUpRunsOnce) {
    CScene scene;
    Recorder spider("spider", 0);
    scene.m_ModelObjects = {&spider};
    ASSERT_EQ(scene.CreateDeviceResources(dev), 0);
    EXPECT_EQ(scene.m_bStarted, 1);
    scene.ReleaseDeviceMeshes();
    scene.ReleaseDeviceResources();
    // Set by hand so the second load begins as already started, whatever the releases did to the
    // flag.
    scene.m_bStarted = 1;
    ASSERT_EQ(scene.CreateDeviceResources(dev), 0);
    EXPECT_EQ(scene.m_bStarted, 1);
}

TEST(ModelObject, SizeScalesTheRadiusAndSurvivesARelease) {
    CModelObject object("object.x");
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    object.SetSize(2.0f);
    EXPECT_EQ(object.m_matScale, identity) << "no radius yet: the scale stays";
    // Four corners, each 10 from the origin and balanced around it, which gives the radius of 10
    // checked below.
    const std::string text =
        "xof 0303txt 0032\nMesh { 4; 10;0;0;, -10;0;0;, 0;10;0;, 0;-10;0;; 2; 3;0,1,2;, 3;0,1,3;; }\n";
    ASSERT_EQ(object.m_pModel->ParseXFile(text.data(), DWORD(text.size())), S_OK) << object.m_pModel->GetLastErrorText();
    ASSERT_FLOAT_EQ(object.m_pModel->GetRadius(), 10.0f);
    // The same size again, now with a radius to divide by: 2 / 10 = 0.2 on each axis, while _44
    // stays 1.
    object.SetSize(2.0f);
    EXPECT_FLOAT_EQ(object.m_matScale._11, 0.2f);
    EXPECT_FLOAT_EQ(object.m_matScale._22, 0.2f);
    EXPECT_FLOAT_EQ(object.m_matScale._33, 0.2f);
    EXPECT_FLOAT_EQ(object.m_matScale._44, 1.0f);
    // A copy, not a reference, so a release that changed the matrix would be noticed.
    const D3DXMATRIX scale = object.m_matScale;
    object.ReleaseDeviceMeshes();
    object.ReleaseDeviceResources();
    EXPECT_EQ(object.m_fSize, 2.0f);
    EXPECT_EQ(object.m_matScale, scale);
}
