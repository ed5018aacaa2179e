// The buffer pool on a real device: handles and slots, the screen-quad corners, and a quad drawn
// through the pool landing where the viewport fractions say.
#include <cstring>
#include "core/BufferPool.h"
#include "tests/d3d8/D3D8Fixture.h"

namespace {

// Runs the vertex-buffer pool against a live device, from slot handles to finished pixels. SetUp
// makes a pool that has no device until Attach is called, so a test either attaches it itself or
// goes through NewWhiteQuad, which attaches, creates and fills a buffer. WriteScreenQuad then
// changes that buffer, and Read copies it back through the pool's own lock for comparison.
// TearDown deletes the pool before the base fixture is torn down.
class BufferPoolTest : public D3D8Test {
protected:
    CBufferPool *pool = nullptr;  // the pool is large: one per test on the heap
    void SetUp() override {
        D3D8Test::SetUp();
        pool = new CBufferPool;
    }
    void TearDown() override {
        delete pool;
        D3D8Test::TearDown();
    }
    // Attaches the device and fills a new four-vertex buffer with white corners at depth 0.99.
    void NewWhiteQuad(int &h) {
        pool->Attach(dev, nullptr);
        // A failed ASSERT only leaves this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(pool->NewVertexBuffer(h, 0x144, 4), D3D_OK);
        BYTE *p = pool->LockVertices(h);
        for (int i = 0; i < 4; ++i) {
            const ScreenVertex v(0, 0, 0.99f, 1.0f, 0xFFFFFFFF, 0, 0);
            std::memcpy(p + i * sizeof v, &v, sizeof v);
        }
        pool->UnlockVertices(h);
    }
    std::vector<ScreenVertex> Read(int handle) {
        std::vector<ScreenVertex> v(4);
        BYTE *p = pool->LockVertices(handle);
        EXPECT_NE(p, nullptr);
        // A failed lock is reported but does not stop the test, because ASSERT cannot be used in a
        // function that returns a value.
        if (p) std::memcpy(v.data(), p, 4 * sizeof(ScreenVertex));
        pool->UnlockVertices(handle);
        return v;
    }
};

}  // namespace

TEST_F(BufferPoolTest, HandlesAreSlotsAndBadHandlesAreRefused) {
    int a = -1, b = -1, odd = -7, beyond = 50;
    EXPECT_EQ(pool->NewVertexBuffer(a, 0x144, 4), E_FAIL);  // no device yet: a slot, no buffer
    EXPECT_EQ(pool->LockVertices(a), nullptr);
    pool->Attach(dev, nullptr);
    EXPECT_EQ(pool->NewVertexBuffer(a, 0x144, 4), D3D_OK);  // slot 0 gets its buffer
    EXPECT_EQ(a, 0);
    EXPECT_EQ(pool->NewVertexBuffer(b, 0x152, 3), D3D_OK);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(pool->m_Slots[1].m_uStride, 36u);
    // A handle outside the slots in use, such as -7 or 50, is replaced by the next free slot and
    // never used as an index.
    EXPECT_EQ(pool->NewVertexBuffer(odd, 0x252, 1), D3D_OK);
    EXPECT_EQ(odd, 2);
    EXPECT_EQ(pool->NewVertexBuffer(beyond, 0x144, 4), D3D_OK);
    EXPECT_EQ(beyond, 3);
    IDirect3DVertexBuffer8 *before = pool->m_Slots[0].m_pBuffer;
    // The extra reference keeps the old buffer alive across the refill, so a count of 0 from
    // Release proves that the pool gave up its own.
    before->AddRef();
    EXPECT_EQ(pool->NewVertexBuffer(a, 0x144, 4), D3D_OK);  // refilled in place
    EXPECT_EQ(a, 0);
    EXPECT_EQ(before->Release(), 0u);  // the pool let the old buffer go
    EXPECT_EQ(pool->m_iCount, 4);
    // With four slots in use, -1 and 4 lie just outside the valid range 0 to 3.
    for (int bad : {-1, 4, 9999, -100}) {
        EXPECT_EQ(pool->LockVertices(bad), nullptr) << bad;
        pool->UnlockVertices(bad);
        pool->UseVertices(0, bad);
        pool->WriteScreenQuad(bad, 0, 0, 1, 1, 0, 0, 0, 1, 1);
    }
    pool->m_iCount = CBufferPool::kMaxSlots;  // full: refused, nothing overwritten
    int more = -1;
    EXPECT_EQ(pool->NewVertexBuffer(more, 0x144, 4), E_OUTOFMEMORY);
    EXPECT_EQ(more, -1);
    pool->m_iCount = 4;
}

TEST_F(BufferPoolTest, ScreenQuadCornersFollowTheViewport) {
    // In the second case left is 100 + 0.5 * 200 = 200, right is 200 + 0.25 * 200 = 250 and bottom
    // is 0.5 * 100 = 50.
    const struct {
        D3DVIEWPORT8 vp;
        float x, y, w, h;
        float left, top, right, bottom;
    } cases[] = {
        {{0, 0, 640, 480, 0, 1}, 0, 0, 1, 1, 0, 0, 640, 480},
        {{100, 0, 200, 100, 0, 1}, 0.5f, 0, 0.25f, 0.5f, 200, 0, 250, 50},
    };
    int h = -1;
    ASSERT_NO_FATAL_FAILURE(NewWhiteQuad(h));
    for (const auto &c : cases) {
        pool->m_Viewport = c.vp;
        pool->WriteScreenQuad(h, c.x, c.y, c.w, c.h, 0x80112233, 0, 0, 1, 1);
        const auto v = Read(h);
        // Corners come in strip order: bottom left, top left, bottom right, top right, with v = 1
        // at the bottom.
        const float want[4][4] = {{c.left, c.bottom, 0, 1}, {c.left, c.top, 0, 0}, {c.right, c.bottom, 1, 1},
                                  {c.right, c.top, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
            EXPECT_FLOAT_EQ(v[i].u, want[i][2]) << i;
            EXPECT_FLOAT_EQ(v[i].v, want[i][3]) << i;
            EXPECT_EQ(v[i].color, 0x80112233u);
            EXPECT_FLOAT_EQ(v[i].z, 0.99f);  // untouched
            EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
        }
    }
}

TEST_F(BufferPoolTest, QuadDrawnThroughThePoolCoversItsFractionOfTheScreen) {
    int h = -1;
    ASSERT_NO_FATAL_FAILURE(NewWhiteQuad(h));
    pool->WriteScreenQuad(h, 0.25f, 0.5f, 0.5f, 0.25f, 0xFF00FF00, 0, 0, 1, 1);  // 16..48 x 24..36
    ClearBlack();
    dev->BeginScene();
    pool->UseVertices(0, h);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    dev->EndScene();
    const auto px = Pixels();
    // Left and top edges are inside, right and bottom edges outside: columns 16 and 47 are green,
    // 15 and 48 stay black.
    EXPECT_EQ(At(px, 16, 24), 0x00FF00u);
    EXPECT_EQ(At(px, 47, 35), 0x00FF00u);
    EXPECT_EQ(At(px, 15, 24), 0u);
    EXPECT_EQ(At(px, 48, 35), 0u);
    EXPECT_EQ(At(px, 16, 36), 0u);
    // The device holds a reference to its stream source, so it is cleared before the pool is
    // deleted.
    dev->SetStreamSource(0, nullptr, 0);
}
