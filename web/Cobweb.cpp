// Threads of the web: building them on the spring-mass world, splitting, measuring, locating
// points, ray casts against threads, and the frame laid from the anchor frame's mesh.
#include "web/Cobweb.h"

#include "core/Geometry.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "scene/AnimatedModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds and edits threads over shared node and link arrays. A thread holds only indices, so new
// elements are appended and existing indices keep their meaning. Making and extending lay straight
// runs; splitting cuts a link in two, and spinning starts a new thread at such a cut. Splits and
// ray casts find their points by the same walk along a thread's length. The frame is laid from
// mesh vertices, and centre, normal and node orientations follow from it in that order. Splitting
// and laying the frame refresh the nodes' incident-link lists; after links are added in other
// ways, RebuildAdjacency has to be called.
constexpr float kMaxStep = 0.06f;              // seconds: longest physics step
constexpr float kSplitSnap = 0.02f;            // link parameter within which a split reuses an end
constexpr float kZeroLinkLength = 10000000.0f; // a zero-length link counts as this long when locating
constexpr int kRaySamples = 101;               // samples of a thread per ray cast
constexpr float kRaySampleStep = 0.01f;        // fraction between samples
constexpr float kFlatRange = 10000.0f;         // maximum used when a score term does not vary
constexpr float kNoScore = 1000.0f;            // best score before the first sample
constexpr float kFullTurn = 6.2831855f;        // a list cast keeps crossings closer than this angle
constexpr int kMinFrameVertices = 4;           // the frame uses the first half: at least two nodes

// (x - lo) / (hi - lo), with hi replaced by kFlatRange when it equals lo; 0 when still no range.
float Normalised(float x, float lo, float hi) {
    // When all samples share one value, x equals lo too and the result is 0 for each, so the term
    // shifts every score alike and decides nothing.
    if (hi == lo) hi = kFlatRange;
    const float range = hi - lo;
    return range != 0.0f ? (x - lo) / range : 0.0f;
}

}  // namespace

CCobweb::CCobweb() { D3DXMatrixIdentity(&m_matIdentity); }

void CCobweb::Update(float dt) {
    // NaN fails both comparisons and would pass the clamps, hence the explicit test; an infinite
    // dt becomes 0, not the longest step.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (dt > kMaxStep) dt = kMaxStep;
    ComputeForces(dt);
    CSpringSystem::Update(dt);
}

// The returned index stays valid as the array grows, but references into m_Nodes may not, so the
// thread builders must not be given an end point that refers to a node's own position.
int CCobweb::AddNode(const D3DXVECTOR3 &pos, float mass, int fixed) {
    m_Nodes.emplace_back(pos, mass, fixed);
    return static_cast<int>(m_Nodes.size()) - 1;
}

int CCobweb::AddLink(int a, int b, float rest, float stiffness, float damping, int type) {
    m_Links.emplace_back(a, b, rest, stiffness, damping, type);
    return static_cast<int>(m_Links.size()) - 1;
}

// n counts the nodes strictly between the ends: n = 3 over 8 units gives 5 nodes and 4 links of 2
// units. A restFactor below 1 makes the links start out stretched.
void CCobweb::MakeThread(WebThread &thread, const D3DXVECTOR3 &from, const D3DXVECTOR3 &to, int n, float mass,
                         float stiffness, float damping, int fixed, float restFactor) {
    thread.Clear();
    const D3DXVECTOR3 step = (to - from) / static_cast<float>(n + 1);
    const float rest = VectorLength(step) * restFactor;
    for (int i = 0; i < n + 2; ++i) {
        // The last node takes to itself, so rounding in the steps cannot shift the end.
        const D3DXVECTOR3 pos = i == n + 1 ? to : from + step * static_cast<float>(i);
        thread.m_Nodes.push_back(AddNode(pos, mass, fixed));
    }
    for (int i = 0; i < n + 1; ++i)
        thread.m_Links.push_back(AddLink(thread.m_Nodes[i], thread.m_Nodes[i + 1], rest, stiffness, damping, LINK_SILK));
    thread.m_bFixed = fixed ? 1 : 0;
}

// The old last node is shared as the start, so nodes and links each grow by n + 1. An empty thread
// has nothing to grow from and is left alone.
void CCobweb::ExtendThread(WebThread &thread, const D3DXVECTOR3 &to, int n, float mass, float stiffness,
                           float damping, int fixed) {
    if (thread.m_Nodes.empty()) return;
    // Copied, not referenced, because AddNode may move the node array during the loop.
    const D3DXVECTOR3 start = m_Nodes[thread.m_Nodes.back()].m_vPos;
    const D3DXVECTOR3 step = (to - start) / static_cast<float>(n + 1);
    const float rest = VectorLength(step);
    for (int i = 1; i <= n + 1; ++i) {
        const D3DXVECTOR3 pos = i == n + 1 ? to : start + step * static_cast<float>(i);
        const int node = AddNode(pos, mass, fixed);
        thread.m_Links.push_back(AddLink(thread.m_Nodes.back(), node, rest, stiffness, damping, LINK_SILK));
        thread.m_Nodes.push_back(node);
    }
}

// The new thread's first node is the split node itself, which ties it to source. out and source
// must be different threads, since out is cleared after the split.
void CCobweb::SpinThread(WebThread &out, WebThread &source, float fraction, const D3DXVECTOR3 &to, int n,
                         float mass, float stiffness, float damping, int fixed, float restFactor) {
    D3DXVECTOR3 point;
    const int j = SplitThread(source, fraction, point);
    if (j == -1) return;
    out.Clear();
    out.m_bFixed = fixed ? 1 : 0;
    out.m_Nodes.push_back(j);
    const D3DXVECTOR3 start = m_Nodes[j].m_vPos;
    const D3DXVECTOR3 step = (to - start) / static_cast<float>(n + 1);
    const float rest = VectorLength(step) * restFactor;
    for (int i = 1; i <= n + 1; ++i) {
        const D3DXVECTOR3 pos = i == n + 1 ? to : start + step * static_cast<float>(i);
        const int node = AddNode(pos, mass, fixed);
        out.m_Links.push_back(AddLink(out.m_Nodes.back(), node, rest, stiffness, damping, LINK_SILK));
        out.m_Nodes.push_back(node);
    }
}

int CCobweb::LocateOnThread(const WebThread &thread, float fraction, D3DXVECTOR3 &point, float *pT) {
    int position = -1;
    return LocateLink(thread, fraction, point, pT, position);
}

// LocateOnThread that also gives the link's position in the thread's link list.
int CCobweb::LocateLink(const WebThread &thread, float fraction, D3DXVECTOR3 &point, float *pT, int &position) {
    // With links of 2, 3 and 5 units, fraction 0.4 gives target 4: the first link is passed, the
    // second is chosen with d = 2 and t = 2/3.
    const float target = GetThreadLength(thread) * fraction;
    float sum = 0.0f;
    for (size_t i = 0; i < thread.m_Links.size(); ++i) {
        const int k = thread.m_Links[i];
        const float len = GetLinkLength(m_Links[k]);
        // A target exactly on a joint picks the link that ends there. The negated test also passes
        // over every link when the target is NaN, which leads to -1.
        if (!(sum + len >= target)) {
            sum += len;
            continue;
        }
        WebLink &link = m_Links[k];
        // d is measured from m_iA, so that end must be the thread node met first. After the swap a
        // rider at 0.3 is at 0.7 of the same link.
        if (i < thread.m_Nodes.size() && link.m_iA != thread.m_Nodes[i]) {
            std::swap(link.m_iA, link.m_iB);
            for (WebAttachment &att : m_Attachments)  // riders stay where they are on the thread
                if (att.m_iLink == k) att.m_fT = 1.0f - att.m_fT;
        }
        const float d = target - sum;
        const D3DXVECTOR3 &a = m_Nodes[link.m_iA].m_vPos;
        point = a + GetLinkDirection(link) * d;
        if (pT) *pT = d / (len > 0.0f ? len : kZeroLinkLength);
        position = static_cast<int>(i);
        return k;
    }
    return -1;
}

int CCobweb::SplitThread(WebThread &thread, float fraction, D3DXVECTOR3 &point) {
    float t = 0.0f;
    int position = -1;
    const int k = LocateLink(thread, fraction, point, &t, position);
    if (k == -1) return -1;
    const int a = m_Links[k].m_iA;
    const int b = m_Links[k].m_iB;
    // Near an end the existing node is reused, which avoids tiny links; point still holds the
    // exact location, not the node's. Past these tests t lies between 0.02 and 0.98, so the
    // divisions below cannot be by zero.
    if (t < kSplitSnap) return a;
    if (1.0f - t < kSplitSnap) return b;

    const int n = AddNode(point, m_Nodes[a].m_fMass, thread.m_bFixed);
    // The copy carries stiffness, damping and type over. Link k keeps the part before the cut and
    // m takes the part after it.
    m_Links.push_back(m_Links[k]);
    const int m = static_cast<int>(m_Links.size()) - 1;

    // With a cut at 0.4, a rider at 0.7 moves to m at 0.3 / 0.6 = 0.5, and one at 0.2 stays on k
    // at 0.5. Both keep their place in space.
    for (WebAttachment &att : m_Attachments) {
        if (att.m_iLink != k) continue;
        if (att.m_fT > t) {
            att.m_iLink = m;
            att.m_fT = (att.m_fT - t) / (1.0f - t);
        } else {
            att.m_fT = att.m_fT / t;
        }
    }

    // The rest length is shared in proportion, so the cut leaves the stretch ratio as it was: 2.0
    // cut at 0.25 gives 0.5 and 1.5.
    const float rest = m_Links[k].m_fRest;
    m_Links[k].m_iB = n;
    m_Links[k].m_fRest = rest * t;
    m_Links[m].m_iA = n;
    m_Links[m].m_iB = b;
    m_Links[m].m_fRest = rest * (1.0f - t);

    // position is where link k sits in the thread, and (normally) where a sits in its node list.
    const size_t at = static_cast<size_t>(position);
    // Link i must go on joining nodes i and i + 1, so n normally goes between a and b, and m
    // directly after k.
    if (at < thread.m_Nodes.size() && thread.m_Nodes[at] == a) {
        const bool bFollows = at + 1 < thread.m_Nodes.size() && thread.m_Nodes[at + 1] == b;
        thread.m_Nodes.insert(thread.m_Nodes.begin() + (bFollows ? at + 1 : at), n);
    } else {
        thread.m_Nodes.insert(thread.m_Nodes.begin() + std::min(at + 1, thread.m_Nodes.size()), n);
    }
    thread.m_Links.insert(thread.m_Links.begin() + at + 1, m);

    RebuildAdjacency();
    return n;
}

float CCobweb::GetThreadLength(const WebThread &thread) const {
    float sum = 0.0f;
    for (const int k : thread.m_Links) sum += GetLinkLength(m_Links[k]);
    return sum;
}

// Only the first segment counts, so on a sagging thread this is the direction at its start, not
// from end to end.
D3DXVECTOR3 CCobweb::GetThreadDirection(const WebThread &thread) const {
    if (thread.m_Nodes.size() < 2) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return UnitVector(m_Nodes[thread.m_Nodes[1]].m_vPos - m_Nodes[thread.m_Nodes[0]].m_vPos);
}

float CCobweb::IntersectRay(const D3DXVECTOR3 &origin, const D3DXVECTOR3 &direction, const D3DXVECTOR3 &limit1,
                            const D3DXVECTOR3 &limit2, const WebThread &thread, D3DXVECTOR3 &point) {
    struct Sample {
        float angle, distance, height, fraction;
        D3DXVECTOR3 pos;
    };
    Sample samples[kRaySamples];
    int count = 0;
    // Samples are kept when they fall on the same side of the limits as the ray itself. If the ray
    // lies outside the sector, the samples outside it are the ones that count.
    const bool side = IsDirectionBetween(direction, limit1, limit2);
    float f = 0.0f;
    for (int i = 0; i < kRaySamples; ++i, f += kRaySampleStep) {
        D3DXVECTOR3 p;
        if (LocateOnThread(thread, f, p) == -1) continue;
        const D3DXVECTOR3 v = p - origin;
        if (IsDirectionBetween(v, limit1, limit2) != side) continue;
        samples[count++] = {AngleBetween(direction, v), VectorLength(v), p.y, f, p};
    }
    if (count == 0) return -1.0f;

    // lo and hi collect each term's extremes separately; their pos and fraction belong to the
    // first sample and are not used.
    Sample lo = samples[0], hi = samples[0];
    for (int i = 1; i < count; ++i) {
        lo.angle = std::min(lo.angle, samples[i].angle);
        hi.angle = std::max(hi.angle, samples[i].angle);
        lo.distance = std::min(lo.distance, samples[i].distance);
        hi.distance = std::max(hi.distance, samples[i].distance);
        lo.height = std::min(lo.height, samples[i].height);
        hi.height = std::max(hi.height, samples[i].height);
    }

    int best = -1;
    float bestScore = kNoScore;
    for (int i = 0; i < count; ++i) {
        const float a = Normalised(samples[i].angle, lo.angle, hi.angle);
        const float r = Normalised(samples[i].distance, lo.distance, hi.distance);
        const float h = Normalised(samples[i].height, lo.height, hi.height);
        // The lowest score wins, favouring a small angle, then a short distance, then height.
        // Terms 0.1, 0.5 and 0.5 give 0.1 + 0.2 + 0.05 = 0.35, which beats a sample dead on the
        // ray but farthest and highest, at 0.8.
        const float score = a + 0.8f * r * r + 0.2f * (1.0f - h) * (1.0f - h);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best == -1) return -1.0f;
    point = samples[best].pos;
    return samples[best].fraction;
}

float CCobweb::IntersectRayWithList(const D3DXVECTOR3 &origin, const D3DXVECTOR3 ray[3],
                                    const std::vector<WebThread> &list, D3DXVECTOR3 &point, int &threadIndex) {
    threadIndex = -1;
    float result = -1.0f;
    float bestAngle = kFullTurn;
    for (size_t i = 0; i < list.size(); ++i) {
        D3DXVECTOR3 p;
        const float f = IntersectRay(origin, ray[0], ray[1], ray[2], list[i], p);
        if (!(f >= 0.0f)) continue;
        // Within a thread the score chose the point, but between threads only the angle decides;
        // on a tie the earlier thread stays.
        const float angle = AngleBetween(p - origin, ray[0]);
        if (angle < bestAngle) {
            bestAngle = angle;
            result = f;
            threadIndex = static_cast<int>(i);
            point = p;
        }
    }
    return result;
}

void CCobweb::RebuildAdjacency() {
    for (WebNode &n : m_Nodes) n.m_Links.clear();
    const int nodeCount = static_cast<int>(m_Nodes.size());
    for (size_t i = 0; i < m_Links.size(); ++i) {
        const WebLink &link = m_Links[i];
        // Ends outside the node array are skipped rather than used as an index.
        if (link.m_iA >= 0 && link.m_iA < nodeCount) m_Nodes[link.m_iA].m_Links.push_back(static_cast<int>(i));
        if (link.m_iB >= 0 && link.m_iB < nodeCount) m_Nodes[link.m_iB].m_Links.push_back(static_cast<int>(i));
    }
}

bool CCobweb::InitFromModel(const D3DXMATRIX *pWorld, ID3DXMesh *pMesh) {
    // Set before the early return, so a later call can repoint the web while keeping its frame.
    // The pointer is kept, so the matrix must outlive its use here.
    m_pWorld = pWorld ? pWorld : &m_matIdentity;
    if (!m_Frame.empty()) return true;
    if (!pWorld || !BuildFrameFromMesh(pMesh, m_Frame)) return false;
    // The order matters: the normal is taken about the centre, and OrientFrameNodes reads
    // m_vCentre.
    m_vCentre = ComputeCentre(m_Frame);
    m_vNormal = ComputeNormal(m_Frame, m_vCentre);
    OrientFrameNodes(m_Frame);
    return true;
}

bool CCobweb::InitFromModel(ModelFrame *pFrame) {
    if (!pFrame) return InitFromModel(nullptr, nullptr);
    ID3DXMesh *pMesh = pFrame->m_pMeshes ? pFrame->m_pMeshes->m_pMesh : nullptr;
    return InitFromModel(&pFrame->m_matCombined, pMesh);
}

bool CCobweb::BuildFrameFromMesh(ID3DXMesh *pMesh, std::vector<WebThread> &list) {
    if (!pMesh) return false;
    list.clear();
    const DWORD stride = static_cast<DWORD>(VertexSizeFromFVF(pMesh->GetFVF()));
    const DWORD count = pMesh->GetNumVertices();
    BYTE *pData = nullptr;
    if (FAILED(pMesh->LockVertexBuffer(D3DLOCK_READONLY, &pData)) || !pData) return false;
    const bool built = BuildFrameFromVertices(pData, count, stride, list);
    pMesh->UnlockVertexBuffer();
    return built;
}

bool CCobweb::BuildFrameFromVertices(const BYTE *pVertices, DWORD count, DWORD stride, std::vector<WebThread> &list) {
    list.clear();
    if (!pVertices || count < kMinFrameVertices || stride < 3 * sizeof(float)) return false;
    auto vertex = [&](DWORD i) {
        D3DXVECTOR3 v;
        // Copying bytes avoids relying on float alignment, which an arbitrary stride does not
        // promise.
        std::memcpy(&v.x, pVertices + static_cast<size_t>(i) * stride, 3 * sizeof(float));
        return v;
    };
    // The thread builders create silk links; everything appended from this index on is retagged as
    // frame below.
    const size_t firstLink = m_Links.size();
    list.emplace_back();
    WebThread &thread = list.back();
    MakeThread(thread, vertex(0), vertex(1), 0, 1.0f, 50.0f, 1.2f, 1, 1.0f);
    // Eight vertices give nodes from vertices 0 to 3 and three links; the last node is not joined
    // back to the first.
    for (DWORD i = 2; i <= count / 2 - 1; ++i)
        ExtendThread(thread, vertex(i), 0, 1.0f, 50.0f, 1.2f, 1);
    for (size_t i = firstLink; i < m_Links.size(); ++i) m_Links[i].m_iType = LINK_FRAME;
    RebuildAdjacency();
    return true;
}

D3DXVECTOR3 CCobweb::ComputeCentre(const std::vector<WebThread> &list) {
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    float top = -10000.0f;
    int count = 0;
    for (const WebThread &thread : list)
        for (const int i : thread.m_Nodes) {
            const D3DXVECTOR3 &p = m_Nodes[i].m_vPos;
            sum += p;
            if (p.z > top) top = p.z;
            ++count;
        }
    if (count == 0) return m_vCentre;  // no node to average: the centre stays as it is
    D3DXVECTOR3 centre = sum / static_cast<float>(count);
    // The centre is raised a quarter of the way to the highest node: mean z 0 and top 160 give 40.
    // The half-width then uses the raised value, (160 - 40) / 160 = 0.75.
    centre.z = centre.z + (top - centre.z) / 4.0f;
    m_fHalfWidth = (top - centre.z) / 160.0f;
    return centre;
}

D3DXVECTOR3 CCobweb::ComputeNormal(const std::vector<WebThread> &list, const D3DXVECTOR3 &centre) const {
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f), q(0.0f, 0.0f, 0.0f);
    for (const WebThread &thread : list)
        for (const int i : thread.m_Nodes) {
            const D3DXVECTOR3 r = m_Nodes[i].m_vPos - centre;
            // Summing cross products of successive arms from the centre averages out uneven nodes.
            // The first term is zero because q starts at zero, and reversing the node order of a
            // single thread flips the normal.
            sum += CrossProduct(q, r);
            q = r;
        }
    return UnitVector(sum);
}

void CCobweb::OrientFrameNodes(const std::vector<WebThread> &list) {
    for (const WebThread &thread : list)
        for (const int i : thread.m_Nodes) m_Nodes[i].m_vOrient = UnitVector(m_vCentre - m_Nodes[i].m_vPos);
}
