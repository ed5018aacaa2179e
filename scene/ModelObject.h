// CModelObject: base of every animated object of the scene (the spider, the creature groups).
// Owns one animated model and answers the five operations through which the scene loads it
// onto the device, gives its device objects back, draws it and steps it, in list order.
#pragma once
#include "platform/d3dx8/d3dx8math.h"
#include "platform/win32/wintypes.h"

struct IDirect3DDevice8;
class CAnimatedModel;

class CModelObject {
public:
    explicit CModelObject(const char *modelFileName);
    ~CModelObject();  // not virtual: owners delete each object through its own class
    CModelObject(const CModelObject &) = delete;
    CModelObject &operator=(const CModelObject &) = delete;

    virtual HRESULT CreateDeviceResources(IDirect3DDevice8 *device);  // loads the model
    virtual HRESULT ReleaseDeviceMeshes();
    virtual HRESULT ReleaseDeviceResources();  // unloads the model
    virtual HRESULT Render();                  // with the current world transform
    virtual HRESULT Update(float dt);          // seconds

    // Scales the model's bounding radius to size (scene units); a model without a radius (not
    // loaded, or empty) keeps its scale.
    void SetSize(float size);

    float m_fSize = 0;       // scene units
    D3DXMATRIX m_matScale;   // uniform scale from the model's radius to m_fSize
    CAnimatedModel *m_pModel;  // owned; deleted by the destructor
};
