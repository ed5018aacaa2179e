// Direct3D 8 stand-in: the Direct3D object, its fixed-function device over OpenGL, textures and
// vertex/index buffers, with the records, enumerations, result codes and constant values the
// saver uses (Direct3D's public values).
// Offers: Direct3DCreate8; IDirect3D8 (adapters, modes, format checks, caps, CreateDevice);
// IDirect3DDevice8 (transforms, lights, material, render and texture-stage states, textures,
// streams, the DrawPrimitive family, Clear/BeginScene/EndScene/Present, TestCooperativeLevel,
// Reset, gamma ramp); IDirect3DTexture8, IDirect3DVertexBuffer8, IDirect3DIndexBuffer8.
// Leaves out: vertex and pixel shaders, surfaces, cube and volume textures, state blocks,
// swap chains, cursors, palettes, patches, QueryInterface.
#pragma once
#include "platform/d3d8/d3d8types.h"

#define D3D_SDK_VERSION 220
// Adapter ordinals count from 0 and are valid below GetAdapterCount, so this one names the first
// adapter in the list.
#define D3DADAPTER_DEFAULT 0
#define D3DENUM_NO_WHQL_LEVEL 0x00000002L
#define MAX_DEVICE_IDENTIFIER_STRING 512

// ---- Result codes ----
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, 0x876, code)
// Success is zero and each error code below has the sign bit set, so callers can use SUCCEEDED and
// FAILED as well as comparing with one particular code.
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// Worked value: 2152 is 0x868, so MAKE_HRESULT(1, 0x876, 2152) gives 0x88760868. Retry code
// compares exact values, because a lost device and one ready for Reset need different responses.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)

// ---- Formats ----
typedef enum _D3DFORMAT {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    // Channel names run from the highest bits to the lowest, so on a little-endian machine the
    // bytes of one pixel lie in memory as B, G, R, A.
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    // The X bit carries no alpha. It must be read as fully opaque whatever it holds, unlike the
    // top bit of A1R5G5B5.
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_L8 = 50,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    // Index formats fix the element size: 2 bytes for INDEX16, which reaches vertex 65535 at most,
    // and 4 bytes for INDEX32.
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // Not a real format. A value this large makes the compiler store the enumeration in 32 bits,
    // which keeps record layouts and casts from DWORD steady; the same entry in other enumerations
    // serves the same purpose.
    D3DFMT_FORCE_DWORD = 0x7fffffff
} D3DFORMAT;

typedef enum _D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 } D3DDEVTYPE;

// From 2 upward the value is the sample count itself, so it can be used as a number. There is no
// name for 1; single sampling is 0.
typedef enum _D3DMULTISAMPLE_TYPE {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_3_SAMPLES = 3,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_5_SAMPLES = 5,
    D3DMULTISAMPLE_6_SAMPLES = 6,
    D3DMULTISAMPLE_7_SAMPLES = 7,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_9_SAMPLES = 9,
    D3DMULTISAMPLE_10_SAMPLES = 10,
    D3DMULTISAMPLE_11_SAMPLES = 11,
    D3DMULTISAMPLE_12_SAMPLES = 12,
    D3DMULTISAMPLE_13_SAMPLES = 13,
    D3DMULTISAMPLE_14_SAMPLES = 14,
    D3DMULTISAMPLE_15_SAMPLES = 15,
    D3DMULTISAMPLE_16_SAMPLES = 16,
    D3DMULTISAMPLE_FORCE_DWORD = 0x7fffffff
} D3DMULTISAMPLE_TYPE;

typedef enum _D3DRESOURCETYPE {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
    D3DRTYPE_FORCE_DWORD = 0x7fffffff
} D3DRESOURCETYPE;

// Direct3D requires default-pool resources to be released before Reset and recreated afterwards,
// while managed and system-memory ones survive it. The pool therefore decides what a caller must
// rebuild after a lost device.
typedef enum _D3DPOOL {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_FORCE_DWORD = 0x7fffffff
} D3DPOOL;

#define D3DUSAGE_RENDERTARGET 0x00000001L
#define D3DUSAGE_DEPTHSTENCIL 0x00000002L
#define D3DUSAGE_WRITEONLY 0x00000008L
#define D3DUSAGE_SOFTWAREPROCESSING 0x00000010L
#define D3DUSAGE_DONOTCLIP 0x00000020L
#define D3DUSAGE_POINTS 0x00000040L
#define D3DUSAGE_DYNAMIC 0x00000200L

#define D3DLOCK_READONLY 0x00000010L
#define D3DLOCK_NOSYSLOCK 0x00000800L
// A promise by the caller not to touch bytes that earlier draws use, which lets a buffer be
// appended to without waiting. DISCARD instead gives up the old contents, so whatever later draws
// need must be written again.
#define D3DLOCK_NOOVERWRITE 0x00001000L
#define D3DLOCK_DISCARD 0x00002000L

// With DISCARD the back buffer has no defined contents after Present, so each frame must be drawn
// in full; COPY leaves the picture in place.
typedef enum _D3DSWAPEFFECT {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
    D3DSWAPEFFECT_FORCE_DWORD = 0x7fffffff
} D3DSWAPEFFECT;

#define D3DPRESENT_RATE_DEFAULT 0x00000000
#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_ONE 0x00000001L
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L

#define D3DCREATE_FPU_PRESERVE 0x00000002L
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
// Direct3D expects exactly one of the software, hardware and mixed vertex-processing flags in the
// behaviour flags; the other creation flags are combined with it by OR.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

#define D3DSGR_NO_CALIBRATION 0x00000000L
#define D3DSGR_CALIBRATE 0x00000001L

// The three bits select which of Clear's color, z and stencil arguments take effect; a buffer
// whose bit is absent keeps its contents.
#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
#define D3DCLEAR_STENCIL 0x00000004L

// ---- Flexible vertex formats ----
#define D3DFVF_RESERVED0 0x001
// The position is a coded field, not a set of independent bits. XYZB1 (0x006) contains the bits of
// both XYZ and XYZRHW, so mask first and compare the whole result.
#define D3DFVF_POSITION_MASK 0x00E
#define D3DFVF_XYZ 0x002
// Four floats, already in screen space: such vertices skip the transforms and lighting. The fourth
// float is the reciprocal of homogeneous w.
#define D3DFVF_XYZRHW 0x004
// XYZBn puts n blend-weight floats straight after the three position floats. XYZB3 thus takes 6
// floats, or 24 bytes, before the next element begins.
#define D3DFVF_XYZB1 0x006
#define D3DFVF_XYZB2 0x008
#define D3DFVF_XYZB3 0x00a
#define D3DFVF_XYZB4 0x00c
#define D3DFVF_XYZB5 0x00e
// Elements lie in a vertex in a fixed order: position, weights, normal, point size, diffuse,
// specular, texture coordinates. For example XYZ | DIFFUSE | TEX1 is 0x142 and takes 12 + 4 + 8 =
// 24 bytes.
#define D3DFVF_NORMAL 0x010
#define D3DFVF_PSIZE 0x020
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_SPECULAR 0x080
// This field holds a number, not one bit per set: 0x300 shifted right by 8 means three coordinate
// sets. Combining TEX1 and TEX2 by OR would therefore declare three.
#define D3DFVF_TEXCOUNT_MASK 0xf00
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000
#define D3DFVF_TEX1 0x100
#define D3DFVF_TEX2 0x200
#define D3DFVF_TEX3 0x300
#define D3DFVF_TEX4 0x400
#define D3DFVF_TEX5 0x500
#define D3DFVF_TEX6 0x600
#define D3DFVF_TEX7 0x700
#define D3DFVF_TEX8 0x800
#define D3DFVF_LASTBETA_UBYTE4 0x1000
// The codes do not follow the float count. Two floats is code 0, so a format that says nothing
// about sizes gets two-dimensional coordinates for its sets.
#define D3DFVF_TEXTUREFORMAT1 3
#define D3DFVF_TEXTUREFORMAT2 0
#define D3DFVF_TEXTUREFORMAT3 1
#define D3DFVF_TEXTUREFORMAT4 2
// Each set has a two-bit size code starting at bit 16. For set 1 the shift is 18, so one float
// gives 3 << 18 = 0xC0000 and three floats give 1 << 18 = 0x40000.
#define D3DFVF_TEXCOORDSIZE1(i) (D3DFVF_TEXTUREFORMAT1 << ((i) * 2 + 16))
#define D3DFVF_TEXCOORDSIZE2(i) (D3DFVF_TEXTUREFORMAT2)
#define D3DFVF_TEXCOORDSIZE3(i) (D3DFVF_TEXTUREFORMAT3 << ((i) * 2 + 16))
#define D3DFVF_TEXCOORDSIZE4(i) (D3DFVF_TEXTUREFORMAT4 << ((i) * 2 + 16))

// ---- Primitives, transforms, lights ----
typedef enum _D3DPRIMITIVETYPE {
    // Draw calls take primitive counts, from which the vertex count follows: n for points, 2n for
    // a line list, n + 1 for a line strip, 3n for a triangle list, n + 2 for a strip or fan. Four
    // triangles need 12 vertices as a list but 6 as a strip.
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    // Every second triangle of a strip has its winding reversed before culling, so the whole strip
    // faces one way.
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
    D3DPT_FORCE_DWORD = 0x7fffffff
} D3DPRIMITIVETYPE;

typedef enum _D3DTRANSFORMSTATETYPE {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // Texture matrices are numbered in stage order, so the stage is the state minus 16; TEXTURE7
    // (23) belongs to stage 7.
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_FORCE_DWORD = 0x7fffffff
} D3DTRANSFORMSTATETYPE;
// World matrices start at 256, clear of the view, projection and texture numbers. The device
// stores four of them, matching WORLD to WORLD3 (256 to 259).
#define D3DTS_WORLDMATRIX(index) (D3DTRANSFORMSTATETYPE)((index) + 256)
#define D3DTS_WORLD D3DTS_WORLDMATRIX(0)
#define D3DTS_WORLD1 D3DTS_WORLDMATRIX(1)
#define D3DTS_WORLD2 D3DTS_WORLDMATRIX(2)
#define D3DTS_WORLD3 D3DTS_WORLDMATRIX(3)

typedef enum _D3DLIGHTTYPE {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
    D3DLIGHT_FORCE_DWORD = 0x7fffffff
} D3DLIGHTTYPE;

// ---- Render states ----
typedef enum _D3DRENDERSTATETYPE {
    // Every state travels as a DWORD, whatever its meaning: a switch, an enumeration value, a
    // packed colour or the bits of a float.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog start, end and density are floats passed by bit pattern, not by conversion: 1.0f goes in
    // as 0x3F800000. A plain numeric cast would store 1, which reads back as a tiny float near
    // zero.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_FORCE_DWORD = 0x7fffffff
} D3DRENDERSTATETYPE;
// Sizes the device's state array, which is indexed directly by state number. A state of 256 or
// more, including the FORCE_DWORD entry, has no slot.
#define D3D8_RENDERSTATE_COUNT 256  // states are numbered below this

typedef enum _D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 } D3DZBUFFERTYPE;
typedef enum _D3DFILLMODE { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 } D3DFILLMODE;
typedef enum _D3DSHADEMODE { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 } D3DSHADEMODE;
// The name gives the winding that is thrown away, as seen on screen: CCW drops counterclockwise
// triangles and keeps clockwise ones.
typedef enum _D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 } D3DCULL;
typedef enum _D3DCMPFUNC {
    // The new value stands on the left: LESS passes when the incoming depth or alpha is below the
    // stored depth or reference. The order is the same as OpenGL's GL_NEVER to GL_ALWAYS, but
    // numbered from 1.
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8
} D3DCMPFUNC;
// Factors multiply the source and destination colours before the blend operation joins them.
// SRCALPHA with INVSRCALPHA at alpha 0.25 gives a quarter of the new colour plus three quarters of
// the old.
typedef enum _D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    // Given as the source factor, this sets both sides at once, source alpha and its inverse, and
    // overrides the destination factor.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13
} D3DBLEND;
typedef enum _D3DBLENDOP {
    D3DBLENDOP_ADD = 1,
    // Source minus destination; REVSUBTRACT is destination minus source, so swapping the two turns
    // darkening into something else.
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5
} D3DBLENDOP;
typedef enum _D3DMATERIALCOLORSOURCE {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2
} D3DMATERIALCOLORSOURCE;
// n stored weights blend n + 1 matrices, the last weight being 1 minus the sum of the others:
// weights 0.5 and 0.3 leave 0.2 for the third. 3WEIGHTS therefore uses all four world matrices.
typedef enum _D3DVERTEXBLENDFLAGS {
    D3DVBF_DISABLE = 0,
    D3DVBF_1WEIGHTS = 1,
    D3DVBF_2WEIGHTS = 2,
    D3DVBF_3WEIGHTS = 3,
    D3DVBF_TWEENING = 255,
    D3DVBF_0WEIGHTS = 256
} D3DVERTEXBLENDFLAGS;

// ---- Texture stage states ----
typedef enum _D3DTEXTURESTAGESTATETYPE {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    // Holds two values: the low word is the vertex coordinate set and the high word a TCI code for
    // generated coordinates. Comparing the whole value with a set number fails once a TCI code is
    // present.
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_FORCE_DWORD = 0x7fffffff
} D3DTEXTURESTAGESTATETYPE;
#define D3D8_STAGE_COUNT 8           // texture stages 0 .. 7
// One more than the highest state, RESULTARG (28), so that a state number can index a stage's
// array directly.
#define D3D8_STAGESTATE_COUNT 29     // stage states are numbered below this

#define D3DTSS_TCI_PASSTHRU 0x00000000
#define D3DTSS_TCI_CAMERASPACENORMAL 0x00010000
#define D3DTSS_TCI_CAMERASPACEPOSITION 0x00020000
#define D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR 0x00030000

typedef enum _D3DTEXTUREOP {
    // As a colour operation this ends the chain: the stage and those after it do nothing, and the
    // previous stage's result is the final one.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    // With arguments 0.6 and 0.5, MODULATE gives 0.3, MODULATE2X 0.6, and MODULATE4X 1.2, which is
    // clamped to 1.
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // Adds the arguments and subtracts 0.5, so a texture value of 0.5 leaves the other argument
    // unchanged and darker values lower it.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16
} D3DTEXTUREOP;

// The low four bits choose the source and the two flags above them modify it, so mask before
// comparing: 0x12 is the texture colour inverted.
#define D3DTA_SELECTMASK 0x0000000f
#define D3DTA_DIFFUSE 0x00000000
// The result of the previous stage; in stage 0, where there is none, it means the diffuse colour.
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
#define D3DTA_TFACTOR 0x00000003
#define D3DTA_SPECULAR 0x00000004
#define D3DTA_TEMP 0x00000005
#define D3DTA_COMPLEMENT 0x00000010
#define D3DTA_ALPHAREPLICATE 0x00000020

typedef enum _D3DTEXTUREFILTERTYPE {
    // Used as the mip filter this switches mipmapping off, so only the largest permitted level is
    // sampled.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_FLATCUBIC = 4,
    D3DTEXF_GAUSSIANCUBIC = 5
} D3DTEXTUREFILTERTYPE;

typedef enum _D3DTEXTUREADDRESS {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5
} D3DTEXTUREADDRESS;

typedef enum _D3DTEXTURETRANSFORMFLAGS {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // A flag added to a count: the coordinates are divided by the last one counted. COUNT3 |
    // PROJECTED is 259 and divides the first two by the third.
    D3DTTFF_PROJECTED = 256
} D3DTEXTURETRANSFORMFLAGS;

// ---- Capabilities ----
#define D3DDEVCAPS_EXECUTESYSTEMMEMORY 0x00000010L
#define D3DDEVCAPS_TLVERTEXSYSTEMMEMORY 0x00000040L
#define D3DDEVCAPS_TLVERTEXVIDEOMEMORY 0x00000080L
#define D3DDEVCAPS_TEXTURESYSTEMMEMORY 0x00000100L
#define D3DDEVCAPS_TEXTUREVIDEOMEMORY 0x00000200L
#define D3DDEVCAPS_DRAWPRIMTLVERTEX 0x00000400L
#define D3DDEVCAPS_CANRENDERAFTERFLIP 0x00000800L
#define D3DDEVCAPS_DRAWPRIMITIVES2 0x00002000L
#define D3DDEVCAPS_DRAWPRIMITIVES2EX 0x00008000L
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x00010000L
#define D3DDEVCAPS_HWRASTERIZATION 0x00080000L

// The high word tells vertex from pixel versions and the low word holds major and minor, so
// version (1, 1) is 0xFFFE0101. Compare versions of the same kind only.
#define D3DVS_VERSION(major, minor) (0xFFFE0000 | ((major) << 8) | (minor))
#define D3DPS_VERSION(major, minor) (0xFFFF0000 | ((major) << 8) | (minor))

// The capability fields the saver reads, plus the few that describe this device's pipeline.
typedef struct _D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
} D3DCAPS8;

// ---- Records ----
typedef struct _D3DADAPTER_IDENTIFIER8 {
    char Driver[MAX_DEVICE_IDENTIFIER_STRING];
    char Description[MAX_DEVICE_IDENTIFIER_STRING];
    LARGE_INTEGER DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
    DWORD WHQLLevel;
} D3DADAPTER_IDENTIFIER8;

typedef struct _D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;  // Hz, 0 for the default
    D3DFORMAT Format;
} D3DDISPLAYMODE;

typedef struct _D3DPRESENT_PARAMETERS_ {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    // The depth format that follows matters only when this is true; without a depth buffer, depth
    // testing has nothing to test against.
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
} D3DPRESENT_PARAMETERS;

typedef struct _D3DVIEWPORT8 {
    // X and Y are pixels from the top left of the render target, whereas OpenGL measures a
    // viewport from the bottom left. Code passing one to the other must account for the height.
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
} D3DVIEWPORT8;

typedef struct _D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
} D3DMATERIAL8;

typedef struct _D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    // Specular comes before Ambient here but after it in D3DMATERIAL8, so a positional initialiser
    // copied from one record to the other swaps the two colours.
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;   // world space
    D3DVECTOR Direction;  // world space, the way the light travels
    float Range;
    float Falloff;
    // Brightness at distance d is divided by A0 + A1·d + A2·d². With 1, 0 and 0.25 at d = 2 the
    // divisor is 2, leaving half the light. All three at zero would give a zero divisor.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Spot cones in radians, as full angles: light is at full strength inside Theta and gone
    // outside Phi, with Falloff shaping the change between. Phi must be no smaller than Theta.
    float Theta;
    float Phi;
} D3DLIGHT8;

typedef struct _D3DGAMMARAMP {
    // Each table maps an 8-bit channel level to a 16-bit output. A straight ramp is i * 257, which
    // takes 255 to 65535.
    WORD red[256];
    WORD green[256];
    WORD blue[256];
} D3DGAMMARAMP;

// The right and bottom edges are exclusive, so a full 640 by 480 area is 0, 0, 640, 480.
typedef struct _D3DRECT { LONG x1, y1, x2, y2; } D3DRECT;

typedef struct _D3DLOCKED_RECT {
    // Step between rows with this and not with width times pixel size, since rows may be padded.
    // At 2 bytes per pixel and a pitch of 32, pixel (3, 2) lies at byte 2 * 32 + 3 * 2 = 70.
    INT Pitch;  // bytes from one row to the next
    void *pBits;
} D3DLOCKED_RECT;

typedef struct _D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    UINT Width;
    UINT Height;
} D3DSURFACE_DESC;

typedef struct _D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
} D3DVERTEXBUFFER_DESC;

typedef struct _D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
} D3DINDEXBUFFER_DESC;

// ---- Interfaces (reference-counted; Release of the last reference deletes the object) ----
struct IDirect3D8;
// Declared ahead because the interfaces refer to one another: textures return their device, and
// the device returns its Direct3D object.
struct IDirect3DDevice8;

struct IDirect3DBaseTexture8 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The texture itself holds no reference to its device and forgets it once the device is
    // destroyed. A caller that receives the device must release it.
    virtual HRESULT GetDevice(IDirect3DDevice8 **ppDevice) = 0;  // adds a reference
    virtual DWORD GetLevelCount() = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

protected:
    // Protected so that outside code cannot delete through the interface; Release is the way to
    // give an object up. The other interfaces do the same.
    virtual ~IDirect3DBaseTexture8() = default;
};

struct IDirect3DTexture8 : public IDirect3DBaseTexture8 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *pDesc) = 0;
    // Rows top first; a managed texture keeps its contents across a device reset.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD flags) = 0;
    // Locks are tracked per level, so each locked level needs its own unlock.
    virtual HRESULT UnlockRect(UINT level) = 0;
};
typedef IDirect3DTexture8 *LPDIRECT3DTEXTURE8;

struct IDirect3DVertexBuffer8 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // size 0 locks from offset to the end.
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE **ppbData, DWORD flags) = 0;
    // Open locks are counted, and Lock hands out the buffer's own bytes, not a copy. Pair each
    // Lock with an Unlock and drop the pointer then.
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC *pDesc) = 0;

protected:
    virtual ~IDirect3DVertexBuffer8() = default;
};
typedef IDirect3DVertexBuffer8 *LPDIRECT3DVERTEXBUFFER8;

struct IDirect3DIndexBuffer8 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Offset and size are bytes, not indices: six 16-bit indices starting at index 12 are offset
    // 24, size 12.
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE **ppbData, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC *pDesc) = 0;

protected:
    virtual ~IDirect3DIndexBuffer8() = default;
};
typedef IDirect3DIndexBuffer8 *LPDIRECT3DINDEXBUFFER8;

struct IDirect3DDevice8 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Device state and presentation.
    virtual HRESULT TestCooperativeLevel() = 0;  // D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET
    virtual HRESULT GetDirect3D(IDirect3D8 **ppD3D8) = 0;  // adds a reference
    virtual HRESULT GetDeviceCaps(D3DCAPS8 *pCaps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE *pMode) = 0;
    // Answer to D3DERR_DEVICENOTRESET; while the device still reports D3DERR_DEVICELOST the caller
    // has to wait. In Direct3D a successful reset returns states to their defaults, so transforms,
    // lights and render states must be set again.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) = 0;
    // Drawing goes to a framebuffer of the back-buffer size, and this call scales it to the
    // window, so the two sizes may differ.
    virtual HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                            const void *pDirtyRegion) = 0;
    virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP *pRamp) = 0;
    virtual void GetGammaRamp(D3DGAMMARAMP *pRamp) = 0;

    // Resources.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8 **ppTexture) = 0;
    // The length is in bytes and the contents start as zeros. The new buffer carries one
    // reference, which belongs to the caller.
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8 **ppVertexBuffer) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8 **ppIndexBuffer) = 0;

    // Scene.
    virtual HRESULT BeginScene() = 0;
    // Closes the scene opened by BeginScene; the two come in pairs, with Present after the scene
    // has ended.
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(DWORD count, const D3DRECT *pRects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;

    // Fixed-function state.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *pMatrix) = 0;
    // Vectors are rows multiplied from the left, so the given matrix acts before the one already
    // stored.
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *pMatrix) = 0;  // M := pMatrix * M
    virtual HRESULT SetViewport(const D3DVIEWPORT8 *pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8 *pViewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8 *pMaterial) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8 *pMaterial) = 0;
    // Lights are kept in a map by index, so indices may be sparse. A new slot starts disabled and
    // needs LightEnable before it shines.
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8 *pLight) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8 *pLight) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL *pEnable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *pValue) = 0;
    // Because the stage keeps its own reference, the caller may release the texture while it is
    // still set. Passing null empties the stage.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8 *pTexture) = 0;  // holds a reference
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8 **ppTexture) = 0;  // adds a reference
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *pValue) = 0;

    // Vertex input: the vertex shader handle is a flexible vertex format code.
    virtual HRESULT SetVertexShader(DWORD handle) = 0;
    virtual HRESULT GetVertexShader(DWORD *pHandle) = 0;
    // The device has room for one stream, with its buffer and stride. The stride is the byte
    // distance between vertices and has to agree with the size implied by the current vertex
    // format.
    virtual HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 *pStreamData, UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8 **ppStreamData, UINT *pStride) = 0;
    // The base is remembered with the buffer and added to each index when drawing: index 5 with
    // base 100 fetches vertex 105.
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8 *pIndexData, UINT baseVertexIndex) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer8 **ppIndexData, UINT *pBaseVertexIndex) = 0;

    // Drawing; each draw reads the buffers' contents at the time of the call.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // startIndex counts indices, not bytes: two listed triangles from startIndex 6 read indices 6
    // to 11. minIndex and numVertices describe the range of vertices those indices may name,
    // before the base vertex is added.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) = 0;
    // Vertices come straight from the caller's memory, so no buffer is needed. Direct3D leaves
    // stream 0 unset afterwards, so set it again before the next DrawPrimitive.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *pVertexStreamZeroData,
                                    UINT vertexStreamZeroStride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                           UINT primitiveCount, const void *pIndexData, D3DFORMAT indexDataFormat,
                                           const void *pVertexStreamZeroData, UINT vertexStreamZeroStride) = 0;

protected:
    virtual ~IDirect3DDevice8() = default;
};
typedef IDirect3DDevice8 *LPDIRECT3DDEVICE8;

struct IDirect3D8 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8 *pIdentifier) = 0;
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    // Modes are numbered from 0 to GetAdapterModeCount minus 1 for the same adapter.
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE *pMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *pMode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    // The answer depends on usage and resource type together: a format fit for a texture may still
    // be refused as a depth buffer, so ask once for each intended use.
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE rType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                               BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8 *pCaps) = 0;
    // The device keeps a reference to this object until it is released.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS *pPresentationParameters,
                                 IDirect3DDevice8 **ppReturnedDeviceInterface) = 0;

protected:
    virtual ~IDirect3D8() = default;
};
typedef IDirect3D8 *LPDIRECT3D8;

// Null when the SDK version is not D3D_SDK_VERSION or no OpenGL context can be made.
IDirect3D8 *Direct3DCreate8(UINT sdkVersion);
