// The draw calls of the Direct3D 8 stand-in: vertices are read through their flexible vertex
// format at the time of the call (vertex blending and pre-transformed vertices on the CPU),
// then drawn by OpenGL's fixed-function pipeline set up from the Direct3D states: D3D matrices
// load into GL as they are, clip depth 0..w is remapped, D3DCULL_CCW culls triangles that are
// counter-clockwise on screen, XYZRHW vertices are pixels with Direct3D's pixel centres.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/d3d8/d3d8_local.h"

namespace d3d8impl {
namespace {

// Turns a draw request into a single OpenGL draw. The entry points check their source, work out
// how many bytes of vertices it holds and hand over to Device8::Draw, where the shared work is
// done. Draw finds the range of vertices used, unpacks it into scratch arrays kept in the device,
// then sets raster states, matrices, lighting and texture stages before it issues the call. GL
// reads those scratch arrays only at the final call, so they must not be resized once their
// pointers are given. Lights must be set while the modelview matrix holds the view alone, so the
// order of steps in Draw matters.
UINT VertexCountFor(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    // Zero marks an unknown type; Draw refuses a request that has primitives but needs no
    // vertices.
    default: return 0;
    }
}

GLenum GLPrimitive(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // Triangle lists land here. Other values do not arrive, as Draw has refused types outside the
    // enum's range before it asks.
    default: return GL_TRIANGLES;
    }
}

GLenum GLCompare(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    // Takes D3DCMP_ALWAYS and also any value outside the enum, so an unset comparison lets
    // everything pass.
    default: return GL_ALWAYS;
    }
}

GLenum GLBlend(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    // D3DBLEND_ONE ends here. The two BOTH modes would too, which is why ApplyRasterStates splits
    // them into a source and a destination factor first.
    default: return GL_ONE;
    }
}

// Gives red, green, blue, alpha in the order GL wants: 0x80FF0000 becomes 1, 0, 0, 0.502.
void ColorFloats(DWORD argb, float out[4]) {
    out[0] = float(argb >> 16 & 255) / 255.0f;
    out[1] = float(argb >> 8 & 255) / 255.0f;
    out[2] = float(argb & 255) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

void LoadMatrix(const D3DMATRIX &m) { glLoadMatrixf(&m._11); }  // row-major rows = GL columns

// Vectors are rows, so the product applies a first and b second: Mul(world, view) takes a point
// from model to camera space.
D3DMATRIX Mul(const D3DMATRIX &a, const D3DMATRIX &b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// Direct3D's clip depth 0 .. w becomes GL's -w .. w: z' = 2z - w.
D3DMATRIX DepthRemap() {
    // With row vectors _33 scales z and _43 is multiplied by w. For w = 4, depth 0 gives -4, depth
    // 2 gives 0 and depth 4 gives 4.
    D3DMATRIX r{};
    r._11 = r._22 = r._44 = 1.0f;
    r._33 = 2.0f;
    r._43 = -1.0f;
    return r;
}

const D3DMATRIX kIdentity = [] {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}();

// Copies through memcpy because a vertex may start at any byte address: the stride is the caller's
// and need not be a multiple of four.
float ReadFloat(const BYTE *p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

DWORD ReadDword(const BYTE *p) {
    DWORD d;
    std::memcpy(&d, p, 4);
    return d;
}

// Writes the bytes in the order GL reads for a colour of four unsigned bytes: 0x80FF4020 is stored
// as FF 40 20 80.
void StoreRGBA(BYTE *o, DWORD argb) {
    o[0] = BYTE(argb >> 16);
    o[1] = BYTE(argb >> 8);
    o[2] = BYTE(argb);
    o[3] = BYTE(argb >> 24);
}

GLenum CombineSource(DWORD arg, DWORD stage) {
    // The mask drops the complement and alpha-replicate bits, which CombineOperand turns into the
    // operand.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: return GL_PRIMARY_COLOR;
    case D3DTA_TEXTURE: return GL_TEXTURE;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    case D3DTA_SPECULAR: return GL_PRIMARY_COLOR;
    // Stage 0 has no stage before it, so its current value is the primary colour.
    default: return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;  // CURRENT, TEMP
    }
}

GLenum CombineOperand(DWORD arg, bool alpha) {
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    // The alpha half of a GL combiner accepts alpha operands only, so alpha forces this branch
    // even without the replicate flag.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One half (colour or alpha) of a texture stage as a GL combiner.
void SetCombine(bool alpha, DWORD op, DWORD arg1, DWORD arg2, DWORD stage) {
    // All settings below go to the texture unit that is active, so ApplyStages selects the unit
    // before it calls this for colour and then for alpha.
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                           GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum opnd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                            GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                            GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    // Fills one combiner slot with both its source and its operand. Slots a mode does not use keep
    // their old values, which GL then ignores.
    auto arg = [&](int slot, DWORD a) {
        glTexEnvi(GL_TEXTURE_ENV, src[slot], GLint(CombineSource(a, stage)));
        glTexEnvi(GL_TEXTURE_ENV, opnd[slot], GLint(CombineOperand(a, alpha)));
    };
    // GL interpolates as arg1 * f + arg2 * (1 - f), with f the alpha of the given source. At f =
    // 0.25 the result is a quarter of arg1 and three quarters of arg2.
    auto blendBy = [&](GLenum source) {
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
        arg(0, arg1);
        arg(1, arg2);
        glTexEnvi(GL_TEXTURE_ENV, src[2], GLint(source));
        glTexEnvi(GL_TEXTURE_ENV, opnd[2], GL_SRC_ALPHA);
    };
    float scale = 1.0f;
    switch (op) {
    case D3DTOP_DISABLE:  // alpha only: pass the current value on
        // The colour half does not come here with this operation, because ApplyStages ends the
        // chain at a stage whose colour is disabled.
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        arg(0, D3DTA_CURRENT);
        break;
    case D3DTOP_SELECTARG1: glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE); arg(0, arg1); break;
    case D3DTOP_SELECTARG2: glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE); arg(0, arg2); break;
    case D3DTOP_ADD:
    case D3DTOP_ADDSMOOTH: glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD); arg(0, arg1); arg(1, arg2); break;
    // Signed addition is arg1 + arg2 - 0.5, and the scale applies after it: 0.5 and 0.75 give
    // 0.75, doubled to 1.5 and then clamped to 1.
    case D3DTOP_ADDSIGNED2X: scale = 2.0f; [[fallthrough]];
    case D3DTOP_ADDSIGNED: glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD_SIGNED); arg(0, arg1); arg(1, arg2); break;
    case D3DTOP_SUBTRACT: glTexEnvi(GL_TEXTURE_ENV, combine, GL_SUBTRACT); arg(0, arg1); arg(1, arg2); break;
    case D3DTOP_BLENDDIFFUSEALPHA: blendBy(GL_PRIMARY_COLOR); break;
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: blendBy(GL_TEXTURE); break;
    case D3DTOP_BLENDFACTORALPHA: blendBy(GL_CONSTANT); break;
    case D3DTOP_BLENDCURRENTALPHA: blendBy(stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS); break;
    case D3DTOP_MODULATE4X: scale = 4.0f; [[fallthrough]];
    // The test keeps the 4 set by the case above when control falls through. With both arguments
    // at 0.5, MODULATE2X gives 0.5 and MODULATE4X gives 1.
    case D3DTOP_MODULATE2X: if (scale == 1.0f) scale = 2.0f; [[fallthrough]];
    default: glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE); arg(0, arg1); arg(1, arg2); break;
    }
    // Written for each operation, also when it is 1, since the unit would otherwise keep the scale
    // of an earlier draw.
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

GLint GLAddress(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    // The colour outside the texture is the one ApplyStages sets from D3DTSS_BORDERCOLOR.
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

}  // namespace

// ---- Entry points ----

HRESULT Device8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    auto *vb = static_cast<VertexBuffer8 *>(m_pStream);
    // Without a stride Draw could not step from vertex to vertex, so a missing stream and a zero
    // stride are refused alike.
    if (!vb || m_StreamStride == 0) return D3DERR_INVALIDCALL;
    // Null indices make Draw read a run of consecutive vertices from startVertex.
    return Draw(type, primitiveCount, vb->Bytes().data(), vb->Bytes().size(), m_StreamStride, nullptr,
                D3DFMT_UNKNOWN, 0, 0, 0, startVertex);
}

// The two unnamed arguments are the caller's hint of the vertex range. It is ignored, as Draw
// finds the real range from the indices themselves.
HRESULT Device8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex, UINT primitiveCount) {
    auto *vb = static_cast<VertexBuffer8 *>(m_pStream);
    auto *ib = static_cast<IndexBuffer8 *>(m_pIndices);
    if (!vb || !ib || m_StreamStride == 0) return D3DERR_INVALIDCALL;
    // Draw reads every format but D3DFMT_INDEX32 as 16-bit, and the size here has to agree or the
    // index count passed on would be wrong.
    const size_t indexSize = ib->Format() == D3DFMT_INDEX32 ? 4 : 2;
    return Draw(type, primitiveCount, vb->Bytes().data(), vb->Bytes().size(), m_StreamStride, ib->Bytes().data(),
                ib->Format(), ib->Bytes().size() / indexSize, startIndex, m_BaseVertex, 0);
}

HRESULT Device8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *pVertices, UINT stride) {
    if (!pVertices || stride == 0) return D3DERR_INVALIDCALL;
    SetStreamSource(0, nullptr, 0);  // as Direct3D does after a draw from user memory
    // User memory comes with no size, so it is taken to hold exactly the vertices this draw needs.
    const size_t bytes = size_t(VertexCountFor(type, primitiveCount)) * stride;
    return Draw(type, primitiveCount, static_cast<const BYTE *>(pVertices), bytes, stride, nullptr, D3DFMT_UNKNOWN,
                0, 0, 0, 0);
}

HRESULT Device8::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                        UINT primitiveCount, const void *pIndexData, D3DFORMAT indexDataFormat,
                                        const void *pVertices, UINT stride) {
    if (!pVertices || !pIndexData || stride == 0) return D3DERR_INVALIDCALL;
    if (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    // Stream and indices are cleared before the draw, so they stay cleared even if Draw then
    // fails. Draw itself works from the pointers passed in.
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
    // The caller promises vertices up to minVertexIndex + numVertexIndices. With 10 and 4 at a
    // stride of 32 that is 448 bytes, and an index of 14 makes Draw fail its range check.
    const size_t bytes = (size_t(minVertexIndex) + numVertexIndices) * stride;
    return Draw(type, primitiveCount, static_cast<const BYTE *>(pVertices), bytes, stride, pIndexData,
                indexDataFormat, VertexCountFor(type, primitiveCount), 0, 0, 0);
}

// ---- The draw ----

HRESULT Device8::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE *vertices, size_t vertexBytes,
                      UINT stride, const void *indices, D3DFORMAT indexFormat, size_t indexCount, UINT indexStart,
                      UINT baseVertex, UINT firstVertex) {
    const FvfLayout layout = DecodeFvf(m_Fvf);
    const UINT n = VertexCountFor(type, primitiveCount);
    // A layout without a position or a stride shorter than the layout is refused here, before
    // vertex memory is touched.
    if (!layout.positionFloats || stride < layout.size || (n == 0 && primitiveCount != 0) ||
        (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN))
        return D3DERR_INVALIDCALL;
    // Must come before the range below: a list of no primitives has n = 0, and n - 1 would wrap,
    // while a strip would still count one or two vertices.
    if (primitiveCount == 0) return D3D_OK;
    if (!m_Context) return D3DERR_INVALIDCALL;

    // The range of vertices the draw reads, checked against the memory it has.
    size_t vmin = firstVertex, vmax = size_t(firstVertex) + n - 1;
    // Finds the lowest and highest vertex used, so that only this span is unpacked. firstVertex
    // plays no part when there are indices.
    if (indices) {
        if (size_t(indexStart) + n > indexCount) return D3DERR_INVALIDCALL;
        m_Index.resize(n);
        vmin = SIZE_MAX;
        vmax = 0;
        for (UINT i = 0; i < n; ++i) {
            const size_t k = size_t(indexStart) + i;
            const size_t idx = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t *>(indices)[k]
                                                             : static_cast<const uint16_t *>(indices)[k];
            // The base vertex is added here, so the range and the stored indices already include
            // it.
            const size_t v = idx + baseVertex;
            m_Index[i] = GLuint(v);
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
        // Indices are made relative to the span, because the scratch arrays start at vmin: 105,
        // 100, 103 become 5, 0, 3, and six vertices are unpacked.
        for (auto &i : m_Index) i -= GLuint(vmin);
    }
    // The last vertex needs only layout.size bytes, not a whole stride. With stride 32, size 24
    // and vmax 3, 120 bytes are enough.
    if (vmax * stride + layout.size > vertexBytes) return D3DERR_INVALIDCALL;
    // Tested after the arguments, so a bad call is still reported while the device is lost.
    if (m_bNeedsReset) return D3D_OK;  // a lost device draws nothing

    const size_t count = vmax - vmin + 1;
    const DWORD blendState = m_RS[D3DRS_VERTEXBLEND];
    // Limited to the weights the vertex really carries: state 2 with one weight stored blends two
    // matrices, not three. Zero means no blending, which also holds for pre-transformed vertices.
    const UINT blendWeights =
        (!layout.rhw && blendState >= 1 && blendState <= 3) ? std::min<UINT>(blendState, layout.weights) : 0;
    const float bw = float(m_Present.BackBufferWidth), bh = float(m_Present.BackBufferHeight);
    const float kTie = 1.0f / 128.0f;  // pixels: edges on a pixel centre fall as Direct3D's top-left rule has it

    // The arrays live in the device and are reused from draw to draw, which saves allocating them
    // each time.
    m_Pos.resize(count * 4);
    if (layout.normal >= 0) m_Normal.resize(count * 3);
    if (layout.diffuse >= 0) m_Color.resize(count * 4);
    if (layout.specular >= 0) m_Spec.resize(count * 4);
    for (UINT t = 0; t < layout.texCount; ++t) m_Tex[t].resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const BYTE *v = vertices + (vmin + i) * stride;
        const float x = ReadFloat(v), y = ReadFloat(v + 4), z = ReadFloat(v + 8);
        float *p = &m_Pos[i * 4];
        float nx = 0, ny = 0, nz = 0;
        if (layout.normal >= 0) {
            nx = ReadFloat(v + layout.normal);
            ny = ReadFloat(v + layout.normal + 4);
            nz = ReadFloat(v + layout.normal + 8);
        }
        if (layout.rhw) {
            const float rhw = ReadFloat(v + 12);
            // GL wants w, the inverse of what the vertex holds. Zero, negative or non-finite
            // values fall back to 1, which avoids a division by zero.
            const float w = (rhw > 0.0f && std::isfinite(rhw)) ? 1.0f / rhw : 1.0f;
            // Pixel x = 0 on a width of 640 lands at window position 0.4921875, just left of the
            // pixel centre at 0.5, so an edge placed there includes that pixel. The same shift in
            // y moves it just above the centre.
            const float xn = (x + 0.5f - kTie) * 2.0f / bw - 1.0f;
            const float yn = 1.0f - (y + 0.5f - kTie) * 2.0f / bh;
            // Each coordinate is multiplied by w because GL divides by it again. The position
            // comes out unchanged, while colours and texture coordinates are interpolated with
            // perspective.
            p[0] = xn * w, p[1] = yn * w, p[2] = (2.0f * z - 1.0f) * w, p[3] = w;
        } else if (blendWeights) {
            float ox = 0, oy = 0, oz = 0, onx = 0, ony = 0, onz = 0, sum = 0;
            for (UINT k = 0; k <= blendWeights; ++k) {
                // The weights follow the three position floats. The last matrix takes what is left
                // to 1: stored weights 0.5 and 0.3 leave 0.2 for the third.
                const float wk = k < blendWeights ? ReadFloat(v + 12 + 4 * k) : 1.0f - sum;
                if (k < blendWeights) sum += wk;
                const D3DMATRIX &m = m_World[k];
                ox += wk * (x * m._11 + y * m._21 + z * m._31 + m._41);
                oy += wk * (x * m._12 + y * m._22 + z * m._32 + m._42);
                oz += wk * (x * m._13 + y * m._23 + z * m._33 + m._43);
                // The normal goes through the upper 3x3 part only, as a direction must not be
                // moved by the translation row.
                onx += wk * (nx * m._11 + ny * m._21 + nz * m._31);
                ony += wk * (nx * m._12 + ny * m._22 + nz * m._32);
                onz += wk * (nx * m._13 + ny * m._23 + nz * m._33);
            }
            p[0] = ox, p[1] = oy, p[2] = oz, p[3] = 1.0f;
            // The blended normal is in world space like the position, which is why only the view
            // matrix is loaded for blended vertices later.
            nx = onx, ny = ony, nz = onz;
        } else {
            p[0] = x, p[1] = y, p[2] = z, p[3] = 1.0f;
        }
        if (layout.normal >= 0) {
            m_Normal[i * 3] = nx, m_Normal[i * 3 + 1] = ny, m_Normal[i * 3 + 2] = nz;
        }
        if (layout.diffuse >= 0) StoreRGBA(&m_Color[i * 4], ReadDword(v + layout.diffuse));
        if (layout.specular >= 0) StoreRGBA(&m_Spec[i * 4], ReadDword(v + layout.specular));
        for (UINT t = 0; t < layout.texCount; ++t) {
            float *o = &m_Tex[t][i * 4];
            // Components the vertex lacks keep these defaults, so a set of two floats becomes u,
            // v, 0, 1 and q divides by 1.
            o[0] = o[1] = o[2] = 0.0f;
            o[3] = 1.0f;
            for (UINT c = 0; c < layout.texSize[t]; ++c) o[c] = ReadFloat(v + layout.texOffset[t] + 4 * c);
        }
    }

    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    ApplyRasterStates(layout.rhw);

    glMatrixMode(GL_PROJECTION);
    // The remap comes after the projection, as it works on clip coordinates. Pre-transformed
    // vertices had theirs applied on the CPU and need no matrix.
    LoadMatrix(layout.rhw ? kIdentity : Mul(m_Projection, DepthRemap()));
    glMatrixMode(GL_MODELVIEW);
    if (!layout.rhw && m_RS[D3DRS_LIGHTING]) {
        // GL transforms light positions and spot directions by the modelview matrix at the moment
        // they are set, so the world matrix must not be loaded until ApplyLighting is done.
        LoadMatrix(m_View);  // lights are given in world space
        ApplyLighting(layout);
    } else {
        glDisable(GL_LIGHTING);
    }
    // Blended vertices have already been through their world matrices, and using m_World[0] again
    // would move them twice.
    LoadMatrix(layout.rhw ? kIdentity : blendWeights ? m_View : Mul(m_World[0], m_View));
    if (layout.rhw) {
        // XYZRHW coordinates are pixels of the whole back buffer, so the device's viewport and
        // depth range do not apply to them.
        glViewport(0, 0, GLsizei(bw), GLsizei(bh));
        glDepthRange(0.0, 1.0);
    } else {
        // GL counts y from the bottom. On a back buffer 480 high, a viewport at Y = 100 with
        // height 200 starts at 180.
        glViewport(GLint(m_Viewport.X), GLint(m_Present.BackBufferHeight) - GLint(m_Viewport.Y + m_Viewport.Height),
                   GLsizei(m_Viewport.Width), GLsizei(m_Viewport.Height));
        glDepthRange(m_Viewport.MinZ, m_Viewport.MaxZ);
    }
    // Needs the texture coordinates unpacked above, as it gives GL pointers into m_Tex. It returns
    // with unit 0 active and the modelview matrix mode selected.
    ApplyStages(layout, layout.rhw);

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, m_Pos.data());
    if (layout.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, m_Normal.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // GL leaves the current normal undefined after a draw from a normal array, so a known
        // value is set. The colour below is treated likewise, with white as the default.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (layout.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_Color.data());
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Needed only without lighting, since lit vertices get their specular from the light model,
    // which keeps it separate and adds it after texturing.
    const bool colorSum = !(m_RS[D3DRS_LIGHTING] && !layout.rhw) && m_RS[D3DRS_SPECULARENABLE] && layout.specular >= 0;
    if (colorSum) {
        glEnable(GL_COLOR_SUM);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        // Three components at a step of four bytes: the alpha byte that StoreRGBA wrote is
        // skipped.
        glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, 4, m_Spec.data());
    } else {
        glDisable(GL_COLOR_SUM);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    if (indices)
        glDrawElements(GLPrimitive(type), GLsizei(n), GL_UNSIGNED_INT, m_Index.data());
    else
        glDrawArrays(GLPrimitive(type), 0, GLsizei(n));
    return D3D_OK;
}

void Device8::ApplyRasterStates(bool) {
    // Without a depth buffer the test stays off whatever the state says. GL writes no depth while
    // the test is disabled, so the other branch need not set the mask.
    if (m_RS[D3DRS_ZENABLE] != D3DZB_FALSE && m_bHasDepth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GLCompare(m_RS[D3DRS_ZFUNC]));
        glDepthMask(m_RS[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (m_RS[D3DRS_ALPHATESTENABLE]) {
        glEnable(GL_ALPHA_TEST);
        // Only the low byte of the reference counts: 128 becomes 0.502, in the 0 to 1 range GL
        // compares with.
        glAlphaFunc(GLCompare(m_RS[D3DRS_ALPHAFUNC]), float(m_RS[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    if (m_RS[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        DWORD src = m_RS[D3DRS_SRCBLEND], dst = m_RS[D3DRS_DESTBLEND];
        // These source modes fix both factors, so D3DRS_DESTBLEND is overridden. The second test
        // cannot fire after the first, as src has changed by then.
        if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
        if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
        glBlendFunc(GLBlend(src), GLBlend(dst));
        // Indexed by the D3DBLENDOP value, which starts at 1 for add. Entry 0 makes an unset state
        // add as well, and values above 5 are caught below.
        static const GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
        const DWORD op = m_RS[D3DRS_BLENDOP];
        glBlendEquation(op <= 5 ? kOps[op] : GL_FUNC_ADD);
    } else {
        glDisable(GL_BLEND);
    }
    // As seen on screen (GL's window y runs up, Direct3D's down, the picture is the same).
    switch (m_RS[D3DRS_CULLMODE]) {
    // The back face is what gets culled in both cases, so the front is set to the winding that
    // must stay visible.
    case D3DCULL_CW: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_BACK); break;
    case D3DCULL_CCW: glEnable(GL_CULL_FACE); glFrontFace(GL_CW); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
    }
    const DWORD fill = m_RS[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    glShadeModel(m_RS[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    const DWORD cw = m_RS[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha. A value of 7 writes colour and leaves the
    // stored alpha alone.
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                cw & 8 ? GL_TRUE : GL_FALSE);
    if (m_RS[D3DRS_DITHERENABLE]) glEnable(GL_DITHER); else glDisable(GL_DITHER);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    float pointSize;
    // The state holds the bits of a float in a DWORD, so they are copied and not converted:
    // 0x40000000 means a size of 2.
    std::memcpy(&pointSize, &m_RS[D3DRS_POINTSIZE], 4);
    glPointSize(std::clamp(pointSize, 1.0f, 64.0f));
    if (m_RS[D3DRS_NORMALIZENORMALS]) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
}

void Device8::ApplyLighting(const FvfLayout &layout) {
    glEnable(GL_LIGHTING);
    float ambient[4];
    ColorFloats(m_RS[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, m_RS[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    // Keeps specular light out of the texture stages, so a dark texture does not dim the
    // highlights.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);

    // Which material colours come from the vertex's diffuse colour.
    auto fromDiffuse = [&](D3DRENDERSTATETYPE source) {
        // Three conditions must hold: vertex colours are enabled, the vertex has a diffuse colour,
        // and this material part asks for it. Otherwise the material's own value is used.
        return m_RS[D3DRS_COLORVERTEX] && layout.diffuse >= 0 && m_RS[source] == D3DMCS_COLOR1;
    };
    const bool dif = fromDiffuse(D3DRS_DIFFUSEMATERIALSOURCE), amb = fromDiffuse(D3DRS_AMBIENTMATERIALSOURCE);
    const bool spe = fromDiffuse(D3DRS_SPECULARMATERIALSOURCE), emi = fromDiffuse(D3DRS_EMISSIVEMATERIALSOURCE);
    const D3DCOLORVALUE zero = {0, 0, 0, 0};
    // Switching specular off is done by giving the material a black specular colour, so the lights
    // themselves need no change.
    const D3DCOLORVALUE specular = m_RS[D3DRS_SPECULARENABLE] ? m_Material.Specular : zero;
    // Must come before the material calls: while colour material is on, GL ignores new values for
    // the part that follows the vertex colour.
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m_Material.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m_Material.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &specular.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m_Material.Emissive.r);
    // GL accepts a shininess from 0 to 128 only and reports an error for other values.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m_Material.Power, 0.0f, 128.0f));
    // GL follows the vertex colour with one selection at a time, so the first match wins. Ambient
    // and diffuse together are the one pair it offers.
    GLenum track = 0;
    if (dif && amb) track = GL_AMBIENT_AND_DIFFUSE;
    else if (dif) track = GL_DIFFUSE;
    else if (amb) track = GL_AMBIENT;
    else if (emi) track = GL_EMISSION;
    else if (spe && m_RS[D3DRS_SPECULARENABLE]) track = GL_SPECULAR;
    if (track) {
        // The part to follow is chosen before enabling, because enabling copies the current colour
        // into whatever part is selected at that moment.
        glColorMaterial(GL_FRONT_AND_BACK, track);
        glEnable(GL_COLOR_MATERIAL);
    }

    int unit = 0;
    for (const auto &entry : m_Lights) {
        // Enabled lights are packed into GL's units without gaps, so the position in m_Lights does
        // not matter. Those past the eighth are left out.
        if (!entry.second.enabled || unit >= 8) continue;
        const D3DLIGHT8 &l = entry.second.light;
        const GLenum gl = GL_LIGHT0 + unit++;
        glEnable(gl);
        glLightfv(gl, GL_AMBIENT, &l.Ambient.r);
        glLightfv(gl, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(gl, GL_SPECULAR, &l.Specular.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels, GL wants the direction towards the
            // light, with w = 0 for infinitely far. A light shining down, 0, -1, 0, becomes 0, 1,
            // 0, 0.
            const float toLight[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(gl, GL_POSITION, toLight);
            glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
            // A cutoff of 180 means no cone, and clears one that an earlier draw may have left on
            // this unit.
            glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
        } else {
            const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(gl, GL_POSITION, pos);
            // With all three factors at zero the attenuation would divide by zero, so a constant 1
            // gives full strength at any distance.
            const bool none = l.Attenuation0 == 0 && l.Attenuation1 == 0 && l.Attenuation2 == 0;
            glLightf(gl, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
            glLightf(gl, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                glLightfv(gl, GL_SPOT_DIRECTION, dir);
                // Phi is the whole cone in radians, GL takes half of it in degrees: 1.0472 becomes
                // 30. The clamp keeps to the range GL allows for a cone.
                glLightf(gl, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                glLightf(gl, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            }
        }
    }
    // Units not used by this draw are switched off, or lights from an earlier draw would still
    // shine.
    for (; unit < 8; ++unit) glDisable(GL_LIGHT0 + unit);
}

void Device8::ApplyStages(const FvfLayout &layout, bool pretransformed) {
    const GLint maxUnits = m_MaxUnits;
    GLint s = 0;
    for (; s < maxUnits; ++s) {
        const auto &t = m_TSS[s];
        // The first stage with its colour operation disabled ends the chain, even if later stages
        // are set up. The counter s is kept for the clean-up loop below.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        glActiveTexture(GL_TEXTURE0 + s);
        // The client selector is separate from the one above and decides which unit the coordinate
        // array calls act on.
        glClientActiveTexture(GL_TEXTURE0 + s);
        // Enabled even when the stage has no texture, because GL skips the combiner of a unit with
        // texturing off.
        glEnable(GL_TEXTURE_2D);
        if (auto *tex = static_cast<Texture8 *>(m_StageTexture[s])) {
            // The texture has to be bound first, as the parameter calls below change whichever one
            // is bound.
            tex->BindForDraw();
            const DWORD minf = t[D3DTSS_MINFILTER], mip = t[D3DTSS_MIPFILTER];
            const bool linear = minf != D3DTEXF_POINT && minf != D3DTEXF_NONE;
            // With no mip filter only the base level is sampled. A linear minification filter with
            // D3DTEXF_POINT for mips gives GL_LINEAR_MIPMAP_NEAREST.
            GLint gmin = linear ? GL_LINEAR : GL_NEAREST;
            if (mip == D3DTEXF_POINT) gmin = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            if (mip >= D3DTEXF_LINEAR) gmin = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gmin);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                            t[D3DTSS_MAGFILTER] == D3DTEXF_POINT || t[D3DTSS_MAGFILTER] == D3DTEXF_NONE ? GL_NEAREST
                                                                                                       : GL_LINEAR);
            // Capped at the last level the texture has: a setting of 3 on a texture of two levels
            // uses level 1.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL,
                            GLint(std::min<DWORD>(t[D3DTSS_MAXMIPLEVEL], tex->LevelCountGL() - 1)));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLAddress(t[D3DTSS_ADDRESSU]));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLAddress(t[D3DTSS_ADDRESSV]));
            float border[4];
            ColorFloats(t[D3DTSS_BORDERCOLOR], border);
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        } else {
            glBindTexture(GL_TEXTURE_2D, m_WhiteTexture);  // no texture reads opaque white
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        float factor[4];
        ColorFloats(m_RS[D3DRS_TEXTUREFACTOR], factor);
        // The environment colour belongs to the unit, so the one Direct3D texture factor is copied
        // to each stage in use.
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        SetCombine(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], DWORD(s));
        SetCombine(true, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], DWORD(s));

        // Coordinates: a set of the vertex, or generated in camera space.
        const DWORD index = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF, gen = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000;
        const bool generate = gen != D3DTSS_TCI_PASSTHRU && !pretransformed;
        if (generate) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            // Only s, t and r are generated below, so q comes from the current coordinate and has
            // to be 1.
            glMultiTexCoord4f(GL_TEXTURE0 + s, 0.0f, 0.0f, 0.0f, 1.0f);
            GLint mode = GL_NORMAL_MAP;
            if (gen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) mode = GL_REFLECTION_MAP;
            if (gen == D3DTSS_TCI_CAMERASPACEPOSITION) {
                mode = GL_EYE_LINEAR;
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                // The modelview matrix holds world and view here, and GL multiplies each plane by
                // its inverse. With the identity the planes stay in camera space, so s, t and r
                // are the camera-space x, y and z.
                glLoadIdentity();  // eye planes are taken in the space current when they are set
                const float ps[4] = {1, 0, 0, 0}, pt[4] = {0, 1, 0, 0}, pr[4] = {0, 0, 1, 0};
                glTexGenfv(GL_S, GL_EYE_PLANE, ps);
                glTexGenfv(GL_T, GL_EYE_PLANE, pt);
                glTexGenfv(GL_R, GL_EYE_PLANE, pr);
                glPopMatrix();
            }
            for (GLenum c : {GL_S, GL_T, GL_R}) glTexGeni(c, GL_TEXTURE_GEN_MODE, mode);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
        } else {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            // A set the vertex does not have reads as 0, 0, 0, 1 and samples one fixed point of
            // the texture.
            if (index < layout.texCount) {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(4, GL_FLOAT, 0, m_Tex[index].data());
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                glMultiTexCoord4f(GL_TEXTURE0 + s, 0.0f, 0.0f, 0.0f, 1.0f);
            }
        }
        glMatrixMode(GL_TEXTURE);
        const DWORD flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        if ((flags & 0xFF) != D3DTTFF_DISABLE && !pretransformed) {
            D3DMATRIX m = m_TexTransform[s];
            // The fourth column makes q. Clearing it and setting _44 to 1 leaves q at 1 for
            // coordinates that came in with q = 1.
            if (!(flags & D3DTTFF_PROJECTED)) m._14 = m._24 = m._34 = 0.0f, m._44 = 1.0f;  // no divide
            LoadMatrix(m);
        } else {
            glLoadIdentity();
        }
        // The texture matrix mode must not stay selected, or later modelview loads would go to
        // this unit's texture matrix.
        glMatrixMode(GL_MODELVIEW);
    }
    // The units after the last active stage are reset, since they may still hold textures,
    // generation or arrays from an earlier draw with more stages.
    for (; s < maxUnits; ++s) {
        glActiveTexture(GL_TEXTURE0 + s);
        glClientActiveTexture(GL_TEXTURE0 + s);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Both selectors go back to unit 0, so later texture calls that do not choose a unit act on
    // the first one.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
}

}  // namespace d3d8impl
