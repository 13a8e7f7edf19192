/*
 * Looks up the shader property ids and writes the shared distance-field text settings into
 * materials. Both material writers fetch the ids first, so a caller needs no set-up call, and the
 * ids then serve later materials too. InitSDFMat writes three colours and the bold weight, while
 * ApplyDefaults writes the constants for a whole material. ResetDefaults works on the static
 * run-time settings and touches no material.
 */
#include "ui/toolkit/UILabelSDFExt.h"

#include "engine/render/Shader.h"

namespace wc {

void UILabelSDFExt::GetShaderPropertyIDs(bool force) {
    // Later calls return here unless force is set, which repeats the lookups and overwrites the
    // stored ids.
    if (isInitialized && !force) return;
    using engine::Shader;
    ID_MainTex = Shader::PropertyToID("_MainTex");
    ID_FaceColor = Shader::PropertyToID("_FaceColor");
    ID_UnderlayColor = Shader::PropertyToID("_UnderlayColor");
    ID_UnderlayOffsetX = Shader::PropertyToID("_UnderlayOffsetX");
    ID_UnderlayOffsetY = Shader::PropertyToID("_UnderlayOffsetY");
    ID_UnderlayDilate = Shader::PropertyToID("_UnderlayDilate");
    ID_UnderlaySoftness = Shader::PropertyToID("_UnderlaySoftness");
    ID_WeightNormal = Shader::PropertyToID("_WeightNormal");
    ID_WeightBold = Shader::PropertyToID("_WeightBold");
    ID_OutlineWidth = Shader::PropertyToID("_OutlineWidth");
    ID_OutlineSoftness = Shader::PropertyToID("_OutlineSoftness");
    ID_OutlineColor = Shader::PropertyToID("_OutlineColor");
    ID_GradientScale = Shader::PropertyToID("_GradientScale");
    ID_TextureWidth = Shader::PropertyToID("_TextureWidth");
    ID_TextureHeight = Shader::PropertyToID("_TextureHeight");
    ID_Stencil = Shader::PropertyToID("_Stencil");
    ID_StencilOp = Shader::PropertyToID("_StencilOp");
    ID_StencilComp = Shader::PropertyToID("_StencilComp");
    ID_StencilReadMask = Shader::PropertyToID("_StencilReadMask");
    ID_StencilWriteMask = Shader::PropertyToID("_StencilWriteMask");
    ID_PerspectiveScaleCorrection = Shader::PropertyToID("_PerspectiveScaleCorrection");
    ID_ColorMask = Shader::PropertyToID("_ColorMask");
    isInitialized = true;
}

void UILabelSDFExt::InitSDFMat(engine::Material& mat) {
    // Has to come first: until the lookup has run the ids are zero, so the writes below would not
    // go to the properties they name.
    GetShaderPropertyIDs();
    mat.SetColor(ID_OutlineColor, kOutlineColor);
    mat.SetColor(ID_UnderlayColor, kUnderlayColor);
    // Takes the run-time weight, which starts at 0, where ApplyDefaults writes the constant 0.2.
    // When both run on one material, the later call decides which weight stays.
    mat.SetFloat(ID_WeightBold, runtimeWeightBold);
    mat.SetColor(ID_FaceColor, kFaceColor);
}

void UILabelSDFExt::ApplyDefaults(engine::Material& mat) {
    GetShaderPropertyIDs();
    mat.SetColor(ID_FaceColor, kFaceColor);
    mat.SetColor(ID_OutlineColor, kOutlineColor);
    mat.SetFloat(ID_OutlineWidth, kOutlineWidth);
    mat.SetFloat(ID_OutlineSoftness, kOutlineSoftness);
    mat.SetFloat(ID_WeightNormal, kWeightNormal);
    mat.SetFloat(ID_WeightBold, kWeightBold);
    mat.SetColor(ID_UnderlayColor, kUnderlayColor);
    mat.SetFloat(ID_UnderlayOffsetX, kUnderlayOffsetX);
    mat.SetFloat(ID_UnderlayOffsetY, kUnderlayOffsetY);
    mat.SetFloat(ID_UnderlayDilate, kUnderlayDilate);
    mat.SetFloat(ID_UnderlaySoftness, kUnderlaySoftness);
    mat.SetFloat(ID_GradientScale, kGradientScale);
    mat.SetFloat(ID_TextureWidth, kTextureWidth);
    mat.SetFloat(ID_TextureHeight, kTextureHeight);
    mat.SetFloat(ID_PerspectiveScaleCorrection, kPerspectiveFilter);
    mat.SetInt(ID_Stencil, kStencilID);
    mat.SetInt(ID_StencilOp, kStencilOp);
    mat.SetInt(ID_StencilComp, kStencilComp);
    mat.SetInt(ID_StencilReadMask, kStencilReadMask);
    mat.SetInt(ID_StencilWriteMask, kStencilWriteMask);
    mat.SetInt(ID_ColorMask, kColorMask);
}

// The values repeat the initialisers in the class, so a changed default has to be changed in both
// places.
void UILabelSDFExt::ResetDefaults() {
    baselineCorrection = 12;
    advanceCorrection = 0.7f;
    sdfSpaceMultiplier = 2;
    effect_advance = 1.001f;
    enableSDFExtGlobally = enableShaderFontStyleGlobally = true;
    runtimeWeightNormal = 0.1f;
    runtimeWeightBold = 0;
    uv2ScaleCorrection = 0.08f;
}

}  // namespace wc
