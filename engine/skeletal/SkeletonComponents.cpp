/*
 * Describes three components to the component registry, tying each data field name to a member,
 * with a default for all but the asset field and a range for some. The fields of the renderer are
 * listed once and applied to two descriptions, the second of which then gains its playback fields.
 * Nothing is registered until RegisterSkeletalComponents is called.
 */
#include "engine/skeletal/SkeletonComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/skeletal/KovelGhostEffect.h"
#include "engine/skeletal/SkeletonAnimation.h"

namespace engine::skeletal {
namespace {

// The fields both components share, on the description of C.
template <class C> Describe<C> RendererFields(Describe<C> d) {
    // Members are named through SkeletonRenderer whichever C is described, so C has to be that
    // class or derive from it. Each Range stands directly after the field it bounds; a new field
    // put between the two would take the range over.
    d.AssetField("skeletonDataAsset", &SkeletonRenderer::skeletonDataAsset)
        .Field("initialSkinName", &SkeletonRenderer::initialSkinName, std::string())
        .Field("initialFlipX", &SkeletonRenderer::initialFlipX, false)
        .Field("initialFlipY", &SkeletonRenderer::initialFlipY, false)
        .Field("separatorSlotNames", &SkeletonRenderer::separatorSlotNames, std::vector<std::string>{})
        .Field("zSpacing", &SkeletonRenderer::zSpacing, 0.0f)
        .Range(-1000, 1000)
        .Field("useClipping", &SkeletonRenderer::useClipping, true)
        .Field("immutableTriangles", &SkeletonRenderer::immutableTriangles, false)
        .Field("pmaVertexColors", &SkeletonRenderer::pmaVertexColors, true)
        .Field("clearStateOnDisable", &SkeletonRenderer::clearStateOnDisable, false)
        .Field("tintBlack", &SkeletonRenderer::tintBlack, false)
        .Field("singleSubmesh", &SkeletonRenderer::singleSubmesh, false)
        .Field("addNormals", &SkeletonRenderer::addNormals, false)
        .Field("calculateTangents", &SkeletonRenderer::calculateTangents, false)
        .Field("color", &SkeletonRenderer::color, Color{1, 1, 1, 1})
        .Range(0, 1)
        .Field("cliped", &SkeletonRenderer::cliped, false)
        .Field("ClipRange0", &SkeletonRenderer::ClipRange0, Vector4{})
        .Range(-1e6, 1e6)
        .Field("ClipArgs0", &SkeletonRenderer::ClipArgs0, Vector4{})
        .Range(-1e6, 1e6)
        .Field("mulColor", &SkeletonRenderer::mulColor, Color{1, 1, 1, 1})
        .Range(0, 1);
    // The chain's own result is dropped, so this relies on Field and Range changing d in place.
    return d;
}

}  // namespace

void RegisterSkeletalComponents() {
    // The plain renderer takes the shared fields and nothing more.
    ComponentRegistry::Register(RendererFields(Describe<SkeletonRenderer>("SkeletonRenderer")));
    // The chain goes on from the returned description, so a field added to RendererFields reaches
    // this component too. The data calls the first field AnimationName while the member is
    // startingAnimation; renaming the member must leave the string alone, or existing data no
    // longer matches. The range admits zero and negative time scales.
    ComponentRegistry::Register(RendererFields(Describe<SkeletonAnimation>("SkeletonAnimation"))
                                    .Field("AnimationName", &SkeletonAnimation::startingAnimation, std::string())
                                    .Field("loop", &SkeletonAnimation::loop, false)
                                    .Field("timeScale", &SkeletonAnimation::timeScale, 1.0f)
                                    .Range(-1000, 1000)
                                    .Field("unscaledTime", &SkeletonAnimation::unscaledTime, false));
    // Described by itself, without the renderer's fields. The interval's lower bound of 0.001
    // keeps zero and negative intervals out of range, whereas a ghost count of 0 is within its
    // range.
    ComponentRegistry::Register(Describe<KovelGhostEffect>("KovelGhostEffect")
                                    .Field("ghostInterval", &KovelGhostEffect::ghostInterval, 1.0f)
                                    .Range(0.001, 1000)
                                    .Field("maxGhostCount", &KovelGhostEffect::maxGhostCount, 5)
                                    .Range(0, 64)
                                    .Field("prewarmPool", &KovelGhostEffect::prewarmPool, true)
                                    .Field("startAlpha", &KovelGhostEffect::startAlpha, 1.0f)
                                    .Range(0, 1)
                                    .Field("endAlpha", &KovelGhostEffect::endAlpha, 0.0f)
                                    .Range(0, 1)
                                    .Field("ghostColor", &KovelGhostEffect::ghostColor, Color{1, 1, 1, 1})
                                    .Range(0, 1)
                                    .Field("autoStart", &KovelGhostEffect::autoStart, true)
                                    .Field("smoothClose", &KovelGhostEffect::smoothClose, true));
}

}  // namespace engine::skeletal
