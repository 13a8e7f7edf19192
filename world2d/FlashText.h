#pragma once
// Floating text: short-lived texts over the 2D world built from the glyphs
// of one atlas, laid out once, animated by four curves (x and y offset,
// scale, alpha over the text's age) and drawn with instanced quads after
// the image effects. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/assets/FrameInfo.h"
#include "engine/core/Object.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "script/LuaValue.h"

namespace wc::GameClient {

class FlashText {
public:
    static inline int GroupCount = 128;
    static inline int MaxTextCount = 500;
    static inline std::shared_ptr<engine::Shader> instancingShader;
    static inline int MapCharLen = 3;
    static inline bool haveTextDone = false;
    static inline engine::Ref<engine::CameraComponent> renderCamera;

    struct TextNode {
        std::string text;
        engine::Vector3 pos;
        engine::Vector4 color;
        float duration = 0;
        std::optional<engine::AnimationCurve> xCur;
        engine::AnimationCurve yCur, scaleCur, alphaCur;
        float scale = 1;
        engine::Matrix4x4 localToWorldmatrix;
        bool done = false;
        float time = 0;

        void Update(float dt);
        void Reset() {
            time = 0;
            done = false;
            localToWorldmatrix = engine::Matrix4x4::Identity();
        }
    };
    struct CharNode {
        engine::Vector3 pos;
        engine::Vector4 uv;
        engine::Vector4 padding;
        engine::Matrix4x4 localToWorldmatrix;
        engine::Vector3 scale;
        TextNode* parent = nullptr;
        float margin = 0;
        float width = 0;  // the glyph's own width, kept for the layout
    };

    // The singleton, made on first use.
    static FlashText* Instance();
    // A new text renderer that becomes the singleton (the scripts' New).
    static std::shared_ptr<FlashText> New();
    // The singleton when one exists (null after Dispose).
    static FlashText* Existing();

    FlashText();
    ~FlashText();
    FlashText(const FlashText&) = delete;
    FlashText& operator=(const FlashText&) = delete;

    static void SetRenderCamera(engine::CameraComponent* camera) {
        renderCamera = engine::Ref<engine::CameraComponent>(camera);
    }
    void InitRes(const std::string& abPath, LuaFunctionPtr abLoadCallBack);
    void ParseSequenceInfo(const std::vector<std::shared_ptr<engine::Texture2D>>& textures,
                           const std::vector<std::shared_ptr<engine::FrameInfo>>& frameInfos, const std::string& url);
    void SetCharMargin(const std::string& c, float m) { Char2Margin[c] = m; }
    // False (and one error line) when a required curve is missing.
    bool AddText(const std::string& text, engine::Vector4 color, engine::Vector2 pos, float duration,
                 const engine::AnimationCurve* xCur, const engine::AnimationCurve* yCur,
                 const engine::AnimationCurve* scaleCur, const engine::AnimationCurve* alphaCur);
    void Update();
    void Draw();
    static void ClearAll();
    void Dispose(bool destroy);

    float offsetZ = -5;

    // ---- for tests and tools ----
    const std::vector<CharNode>& Characters() const { return charNodeList; }
    std::size_t TextCount() const { return showTextList.size(); }
    const std::vector<engine::Matrix4x4>& Matrices() const { return matx; }
    const std::vector<engine::Vector4>& Uvs() const { return uvs; }
    const std::shared_ptr<engine::CommandBuffer>& Buffer() const { return flashTextBuffer; }
    const std::shared_ptr<engine::Material>& material() const { return renderMaterial; }
    bool Running() const { return running; }

private:
    void ParseTextToCharNode(TextNode& node);
    void CheckLength();
    void Execute(float dt);
    void Fill();

    static inline std::shared_ptr<FlashText> _instance;
    static inline std::vector<std::unique_ptr<TextNode>> textNodePool;
    std::vector<CharNode> charNodeList;
    std::vector<std::unique_ptr<TextNode>> showTextList;
    std::vector<engine::Matrix4x4> matx;
    std::vector<engine::Vector4> uvs, colors;
    engine::MaterialPropertyBlock block;
    std::vector<engine::MaterialPropertyBlock> blocks;
    std::vector<engine::Vector4> frames;
    std::vector<engine::Vector2> sizeList;
    std::vector<engine::Vector4> paddings;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> renderMaterial;
    std::shared_ptr<engine::CommandBuffer> flashTextBuffer;
    engine::Camera* attachedTo_ = nullptr;
    bool running = true;
    std::vector<engine::Matrix4x4> renderMatrix;
    std::vector<engine::Vector4> renderUV, renderColors;
    std::vector<CharNode> tmpTextList;
    std::unordered_map<std::string, int> textDic;
    std::unordered_map<std::string, float> Char2Margin;
    bool inited = false;
    bool warnedGroupCount_ = false;
};

// A unit quad centred on its origin, texture coordinates 0..1.
std::shared_ptr<engine::Mesh> MakeQuadMesh();

}  // namespace wc::GameClient
