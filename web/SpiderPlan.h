// The thread the spider is about to spin or is spinning: where it starts and ends, which list it is
// filed into, its tension, the radius anchors it moves, and the silk records while it pays out.
#pragma once
#include <vector>

#include "web/Cobweb.h"
#include "web/ThreadMesh.h"

struct DraglinePlan {
    WebThread *m_pStartThread = nullptr;  // thread the new one starts on (in a web list; not owned)
    WebThread *m_pEndThread = nullptr;    // thread it ends on (in a web list; not owned)
    float m_fStartFraction = 0.0f;        // share of the start thread's length
    float m_fEndFraction = 0.0f;          // share of the end thread's length
    float m_fSlack = 1.0f;                // rest-length factor of the finished thread
    WebThread m_Thread;                   // the silk being spun: two nodes, one link; empty otherwise
    std::vector<WebThread> *m_pList = nullptr;  // web list the finished thread is filed into; not owned
    int m_iRadiusA = -1;                  // radius whose A anchor moves to the thread's first node
    int m_iRadiusB = -1;                  // radius whose B anchor moves to the thread's last node
    int m_iInsertPos = 0;                 // position of the finished thread in its list
    ThreadMesh m_Mesh;                    // the dragline's ribbon, rebuilt each frame while spinning
};
