#pragma once
// Our GLSL programs for the shader names the toolkit, labels and effects look
// up. One vertex program serves them all; the fragment program is one text
// compiled with the defines of its kind. Names resolve loosely the way the
// toolkit names clip variants: a leading "Hidden/", a trailing " 1".." 9"
// and " (SoftClip)" name the same program (the clip count comes with each
// draw); " (TextureClip)" is the stencil-free mask: the material's "_ClipTex"
// alpha stretched over the first clip region.
#include <string>
#include <string_view>

namespace engine::gl {

// Captured: a picture drawn over what it covers, its colour premultiplied
// and its alpha the fraction of the backdrop still showing (a panel's static
// batch), so colour = picture + backdrop x alpha; the target's alpha stays.
enum class BlendDefault { None, Alpha, Premultiplied, Captured };

struct BuiltinProgram {
    std::string defines;   // "#define KIND_..." lines; also the cache key
    BlendDefault blend = BlendDefault::Alpha;
};

// The built-in program that draws `name`; false for a name we have none for.
bool FindBuiltinProgram(std::string_view name, BuiltinProgram& out);
// The program every missing shader name is drawn with.
inline constexpr std::string_view kFallbackShaderName = "Unlit/Transparent Colored";
// What a program that failed to compile is replaced by: plain magenta.
BuiltinProgram ErrorProgram();
// A plain copy, for blits without a material.
BuiltinProgram CopyProgram();

// Full texts for the compiler. `defines` goes after the version line. A
// shader asset's own source (Shader::source) is one text holding both stages,
// told apart by VERTEX and FRAGMENT being defined.
std::string VertexSource(const std::string& defines);
std::string FragmentSource(const std::string& defines);
std::string StageSource(const std::string& source, bool vertex);
// A fragment stage that writes half-transparent grey and reads nothing.
std::string ConstantFragmentSource();

}  // namespace engine::gl
