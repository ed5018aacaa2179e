// The camera's view matrix over D3DXMatrixLookAtLH.
#include "core/Camera.h"

// Stores the eye, target and up vectors and rebuilds the view matrix on every SetView, starting
// with the constructor's.
CCamera::CCamera() { SetView(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0)); }

void CCamera::SetView(const D3DXVECTOR3 &eye, const D3DXVECTOR3 &target, const D3DXVECTOR3 &up) {
    m_vEye = eye;
    m_vTarget = target;
    m_vUp = up;
    D3DXMatrixLookAtLH(&m_matView, &m_vEye, &m_vTarget, &m_vUp);
}
