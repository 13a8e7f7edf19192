/*
 * Builds a description of each engine component and hands it to ComponentRegistry. Each chain
 * names the component, ties text names to member pointers and attaches limits or enumeration
 * names. The template codec later finds a description by component name and a field by field name,
 * so the strings here are the stored format as well as the JSON vocabulary. The registration has
 * to run before a template that uses these components is encoded, decoded or described, because an
 * unregistered name is refused as an unknown component.
 */
#include "engine/assets/EngineComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Physics.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Renderers.h"

namespace engine {

// Renaming a string below makes templates already packed with the old name fail to load, and
// changing a field's type does the same, since the reader compares the stored type with the
// described one. Adding a field is harmless to them: the decoder sets only the fields a template
// stores.
void RegisterEngineComponents() {
    ComponentRegistry::Register(Describe<MeshFilter>("MeshFilter").AssetField("mesh", &MeshFilter::mesh));
    ComponentRegistry::Register(Describe<MeshCollider>("MeshCollider").AssetField("mesh", &MeshCollider::mesh));
    // Neither the sorting order, the render queue nor the lightmap index has a Range here, so
    // negative numbers such as the -1 given below are legal.
    ComponentRegistry::Register(Describe<MeshRenderer>("MeshRenderer")
                                    .AssetField("material", &MeshRenderer::material)
                                    .Field("enabled", &MeshRenderer::enabled, true)
                                    .Field("sortingOrder", &MeshRenderer::sortingOrder, 0)
                                    .Field("renderQueue", &MeshRenderer::renderQueue, -1)
                                    .Field("lightmapIndex", &MeshRenderer::lightmapIndex, -1)
                                    .Field("lightmapScaleOffset", &MeshRenderer::lightmapScaleOffset,
                                           Vector4{1, 1, 0, 0}));
    // The registered name is "Camera", not the C++ type name, so templates and object references
    // must use "Camera". Each Range follows the field it limits: fieldOfView takes 1 to 179. The
    // clearFlags list serves both directions, turning a name into its number when encoding and the
    // number back into a name when describing; a number outside the list is refused.
    ComponentRegistry::Register(
        Describe<CameraComponent>("Camera")
            .Field("orthographic", &CameraComponent::orthographic, false)
            .Field("orthographicSize", &CameraComponent::orthographicSize, 5.0f)
            .Range(0, 1000000)
            .Field("fieldOfView", &CameraComponent::fieldOfView, 60.0f)
            .Range(1, 179)
            .Field("nearClipPlane", &CameraComponent::nearClipPlane, 0.3f)
            .Range(-1000000, 1000000)
            .Field("farClipPlane", &CameraComponent::farClipPlane, 1000.0f)
            .Range(-1000000, 1000000)
            .Field("depth", &CameraComponent::depth, 0.0f)
            .Range(-1000000, 1000000)
            .Field("cullingMask", &CameraComponent::cullingMask, -1)
            .Enum("clearFlags", &CameraComponent::clearFlags, CameraClearFlags::Skybox,
                  {{"Skybox", CameraClearFlags::Skybox},
                   {"SolidColor", CameraClearFlags::SolidColor},
                   {"Depth", CameraClearFlags::Depth},
                   {"Nothing", CameraClearFlags::Nothing}})
            .Field("backgroundColor", &CameraComponent::backgroundColor, Color{0.19f, 0.30f, 0.47f, 0.0f})
            .Range(0, 1));
    // Times, rates and sizes are never negative: a negative lifetime or
    // rate (or a value that is not a number) is refused by name.
    constexpr double kMax = 1000000;
    // Speed and gravity take both signs, unlike the times and sizes. trailRatio is a share from 0
    // to 1 and spreadAngle stops at 180. startColor may go above 1, while the camera's background
    // colour may not. maxParticles has its own lower ceiling of 100000 instead of kMax.
    ComponentRegistry::Register(Describe<ParticleSystem>("ParticleSystem")
                                    .Field("startDelay", &ParticleSystem::startDelay, 0.0f)
                                    .Range(0, kMax)
                                    .Field("startLifetime", &ParticleSystem::startLifetime, 5.0f)
                                    .Range(0, kMax)
                                    .Field("startSize", &ParticleSystem::startSize, 1.0f)
                                    .Range(0, kMax)
                                    .Field("duration", &ParticleSystem::duration, 5.0f)
                                    .Range(0, kMax)
                                    .Field("loop", &ParticleSystem::loop, true)
                                    .Field("emissionRate", &ParticleSystem::emissionRate, 10.0f)
                                    .Range(0, kMax)
                                    .Field("emissionTimes", &ParticleSystem::emissionTimes, std::vector<float>{})
                                    .Range(0, kMax)
                                    .Field("hierarchyScaling", &ParticleSystem::hierarchyScaling, true)
                                    .Field("playbackSpeed", &ParticleSystem::playbackSpeed, 1.0f)
                                    .Range(0, kMax)
                                    .Field("trailRatio", &ParticleSystem::trailRatio, 1.0f)
                                    .Range(0, 1)
                                    .Field("trailLength", &ParticleSystem::trailLength, 0.1f)
                                    .Range(0, kMax)
                                    .Field("startSpeed", &ParticleSystem::startSpeed, 1.0f)
                                    .Range(-kMax, kMax)
                                    .Field("spreadAngle", &ParticleSystem::spreadAngle, 25.0f)
                                    .Range(0, 180)
                                    .Field("shapeRadius", &ParticleSystem::shapeRadius, 0.0f)
                                    .Range(0, kMax)
                                    .Field("gravity", &ParticleSystem::gravity, 0.0f)
                                    .Range(-kMax, kMax)
                                    .Field("startColor", &ParticleSystem::startColor, Color{1, 1, 1, 1})
                                    .Range(0, kMax)
                                    .Field("maxParticles", &ParticleSystem::maxParticles, 1000)
                                    .Range(0, 100000)
                                    .AssetField("material", &ParticleSystem::material)
                                    .Field("sortingOrder", &ParticleSystem::sortingOrder, 0));
    // Widths, time and vertex distance may be 0 but not below it; sortingOrder has no limit.
    ComponentRegistry::Register(Describe<TrailRenderer>("TrailRenderer")
                                    .Field("time", &TrailRenderer::time, 0.5f)
                                    .Range(0, kMax)
                                    .Field("startWidth", &TrailRenderer::startWidth, 0.2f)
                                    .Range(0, kMax)
                                    .Field("endWidth", &TrailRenderer::endWidth, 0.0f)
                                    .Range(0, kMax)
                                    .Field("minVertexDistance", &TrailRenderer::minVertexDistance, 0.05f)
                                    .Range(0, kMax)
                                    .Field("color", &TrailRenderer::color, Color{1, 1, 1, 1})
                                    .Range(0, kMax)
                                    .AssetField("material", &TrailRenderer::material)
                                    .Field("sortingOrder", &TrailRenderer::sortingOrder, 0));
}

}  // namespace engine
