#pragma once
// The vertex streams of one widget: widget-space quads filled by the
// widget, and the same vertices carried into its panel's space, which the
// panel copies into draw calls. Four vertices form one quad.
#include "engine/render/Math.h"
#include "ui/toolkit/BetterList.h"

namespace wc {

class UIGeometry {
public:
    BetterListVector3 verts;
    BetterListVector2 uvs;
    BetterListColor32 cols;
    BetterListVector3 mRtpVerts;
    BetterListVector2 uv2s;
    BetterListVector4 uv3s;
    BetterListVector3 norms;

    bool hasVertices() const { return verts.size > 0; }
    void Clear() {
        verts.Clear();
        uvs.Clear();
        cols.Clear();
        mRtpVerts.Clear();
        uv2s.Clear();
        uv3s.Clear();
        norms.Clear();
    }
    // mRtpVerts = verts carried through m (widget to panel space).
    void ApplyTransform(const engine::Matrix4x4& m) { mRtpVerts.AddRangeWithMatrix(verts, m); }
    // Appends the panel-space vertices, uvs, each requested extra stream
    // the geometry has, then the colours; nothing without vertices.
    void WriteToBuffers(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, BetterListVector2* u2,
                        BetterListVector4* u3, BetterListVector3* n) const;
    // Gives every stream's array back to the pool.
    void Destroy() {
        verts.Destroy();
        uvs.Destroy();
        cols.Destroy();
        mRtpVerts.Destroy();
        uv2s.Destroy();
        uv3s.Destroy();
        norms.Destroy();
    }
};

}  // namespace wc
