// CCamera: eye, target and up, and the left-handed look-at view matrix made from them. The
// application sets it every frame and hands the view matrix to the device; the projection is
// set by the application itself.
#pragma once
#include "platform/d3dx8/d3dx8math.h"

class CCamera {
public:
    CCamera();  // from the origin towards (0, 0, 1), up (0, 1, 0): the identity view
    void SetView(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &target, const D3DXVECTOR3 &up);
    D3DXMATRIX ViewMatrix() const { return m_matView; }
    const D3DXVECTOR3 &Eye() const { return m_vEye; }
    const D3DXVECTOR3 &Target() const { return m_vTarget; }
    const D3DXVECTOR3 &Up() const { return m_vUp; }

private:
    D3DXVECTOR3 m_vEye;
    D3DXVECTOR3 m_vTarget;
    D3DXVECTOR3 m_vUp;
    D3DXMATRIX m_matView;
};
