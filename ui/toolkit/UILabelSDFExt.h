#pragma once
// Settings of distance-field text shared by every label: the corrections the
// configuration may replace at start-up, the run-time weights, the name
// parts of SDF resources and the defaults written into an SDF material.
#include <string>

#include "engine/core/MathColor.h"
#include "engine/render/Material.h"

namespace wc {

class UILabelSDFExt {
public:
    static inline float baselineCorrection = 12;
    static inline float advanceCorrection = 0.7f;
    static inline float sdfSpaceMultiplier = 2;
    static inline float effect_advance = 1.001f;
    static inline bool enableSDFExtGlobally = true;
    static inline bool enableShaderFontStyleGlobally = true;
    static inline float runtimeWeightNormal = 0.1f;
    static inline float runtimeWeightBold = 0;
    static inline float uv2ScaleCorrection = 0.08f;
    static inline int defaultFontSize = 24;
    static inline int padding = 2;
    static inline float m_clamp = 1;

    static inline const std::string sdfFontSuffix = "_sdf";
    static inline const std::string sdfFontTextureSuffix = "_sdf_t";
    static inline const std::string sdfFontAssetSuffix = "_sdf_fa";
    static inline const std::string sdfTexSuffix = "_t";
    static inline const std::string sdfMatSuffix = "_m";
    static inline const std::string sdfShaderEtyma = "Glyfkit/Mobile/SDF";
    static inline const std::string sdfOutlinePrefix = "_Outline";
    static inline const std::string sdfUnderlayPrefix = "_Underlay";
    static inline const std::string defaultFontShaderName = sdfShaderEtyma + sdfOutlinePrefix + sdfUnderlayPrefix;

    // Material defaults.
    static constexpr engine::Color kFaceColor{1, 1, 1, 1};
    static constexpr float kFaceDilate = 0;
    static constexpr engine::Color kOutlineColor{0, 0, 0, 0};
    static constexpr float kOutlineWidth = 6;
    static constexpr float kOutlineSoftness = 0;
    static constexpr float kWeightNormal = 0.1f;
    static constexpr float kWeightBold = 0.2f;
    static constexpr engine::Color kUnderlayColor{0, 0, 0, 0};
    static constexpr float kUnderlayOffsetX = 1;
    static constexpr float kUnderlayOffsetY = -1;
    static constexpr float kUnderlayDilate = 1;
    static constexpr float kUnderlaySoftness = 0;
    static constexpr float kScaleRatioA = 1, kScaleRatioC = 1;
    static constexpr float kTextureWidth = 2048, kTextureHeight = 2048;
    static constexpr float kGradientScale = 2;
    static constexpr float kScaleX = 1, kScaleY = 1;
    static constexpr float kPerspectiveFilter = 0.875f;
    static constexpr int kStencilID = 0, kStencilOp = 0, kStencilComp = 8, kStencilReadMask = 255,
                         kStencilWriteMask = 255, kColorMask = 15;

    // Shader property ids, looked up once.
    static inline int ID_MainTex, ID_FaceColor, ID_UnderlayColor, ID_UnderlayOffsetX, ID_UnderlayOffsetY,
        ID_UnderlayDilate, ID_UnderlaySoftness, ID_WeightNormal, ID_WeightBold, ID_OutlineWidth, ID_OutlineSoftness,
        ID_OutlineColor, ID_GradientScale, ID_TextureWidth, ID_TextureHeight, ID_Stencil, ID_StencilOp,
        ID_StencilComp, ID_StencilReadMask, ID_StencilWriteMask, ID_PerspectiveScaleCorrection, ID_ColorMask;
    static inline bool isInitialized = false;

    // Looks the ids up; a second call does nothing unless forced.
    static void GetShaderPropertyIDs(bool force = false);
    // Outline and underlay colours, the bold weight and the face colour of a
    // font's material.
    static void InitSDFMat(engine::Material& mat);
    // Every default above into the material (a fresh SDF material).
    static void ApplyDefaults(engine::Material& mat);
    // The built-in values (tests, a configuration reload).
    static void ResetDefaults();
};

}  // namespace wc
