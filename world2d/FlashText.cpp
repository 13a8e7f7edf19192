/*
 * Turns short strings into glyph quads that move, scale and fade for a set time, and records them
 * into a command buffer on the render camera. InitRes attaches the buffer and requests the atlas,
 * and ParseSequenceInfo builds the glyph tables from it; a text added before that gets no glyphs.
 * AddText lays a text out once into charNodeList, whose entries point back to their text. Each
 * frame, Update ages the texts and fills the matrix, uv and color arrays, then Draw drops finished
 * texts and records the rest. Those arrays share one index with charNodeList.
 */
#include "world2d/FlashText.h"

#include <algorithm>
#include <cmath>

#include "core/helpers/RenderUtil.h"
#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "world2d/RenderObj.h"

namespace wc::GameClient {

using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

// Both triangles share the diagonal from corner 0 to corner 2 and run clockwise with x right and y
// up. The layout relies on the centred origin: it places glyphs by their centres.
std::shared_ptr<engine::Mesh> MakeQuadMesh() {
    auto m = std::make_shared<engine::Mesh>();
    m->set_name("Quad");
    m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->SetTriangles({0, 2, 1, 0, 3, 2});
    return m;
}

// After the singleton's Dispose this makes a fresh renderer, which needs its own InitRes before it
// can draw.
FlashText* FlashText::Instance() {
    if (!_instance) New();
    return _instance.get();
}

std::shared_ptr<FlashText> FlashText::New() {
    auto p = std::make_shared<FlashText>();
    _instance = p;
    return p;
}

FlashText* FlashText::Existing() { return _instance.get(); }

FlashText::FlashText() {
    const auto chars = static_cast<std::size_t>(std::max(MaxTextCount, 0)) * 2;
    charNodeList.reserve(chars);
    showTextList.reserve(static_cast<std::size_t>(std::max(MaxTextCount, 0)) / 2);
    frames.reserve(50);
    paddings.reserve(50);
    sizeList.reserve(50);
    // The staging arrays hold one instanced batch and are sized only here, so a later rise of
    // GroupCount does not enlarge them.
    const auto staging = static_cast<std::size_t>(std::clamp(GroupCount, 1, engine::CommandBuffer::kMaxInstances));
    renderMatrix.resize(staging);
    renderUV.resize(staging);
    renderColors.resize(staging);
    matx.resize(chars);
    uvs.resize(chars);
    colors.resize(chars);
    if (!RenderUtil::SupportInstancing()) blocks.resize(chars);
}

FlashText::~FlashText() = default;

void FlashText::InitRes(const std::string& abPath, LuaFunctionPtr abLoadCallBack) {
    // Only the first call counts: a later one is ignored even with another path, and its callback
    // is dropped.
    if (inited) return;
    inited = true;
    flashTextBuffer = std::make_shared<engine::CommandBuffer>();
    flashTextBuffer->name = "flashTextBuffer";
    flashTextBuffer->objectName = "FlashText";
    // The camera has to be set before this call; otherwise the buffer is recorded but attached to
    // no camera here.
    if (engine::CameraComponent* c = renderCamera.get()) {
        attachedTo_ = c->renderCamera().get();
        attachedTo_->AddCommandBuffer(engine::CameraEvent::AfterImageEffects, flashTextBuffer);
    }
    auto& hook = ResCommon::instance().LoadFrameBundleFun;
    if (!hook) return;
    // The weak reference keeps a pending load from extending the renderer's life. It is empty
    // unless this object is the singleton, and the loaded atlas is then ignored.
    std::weak_ptr<FlashText> self = _instance.get() == this ? _instance : std::shared_ptr<FlashText>();
    hook(abPath,
         [self](const std::vector<std::shared_ptr<engine::Texture2D>>& textures,
                const std::vector<std::shared_ptr<engine::FrameInfo>>& infos, const std::string& url) {
             if (auto t = self.lock()) t->ParseSequenceInfo(textures, infos, url);
         },
         std::move(abLoadCallBack));
}

void FlashText::ParseSequenceInfo(const std::vector<std::shared_ptr<engine::Texture2D>>& textures,
                                  const std::vector<std::shared_ptr<engine::FrameInfo>>& frameInfos,
                                  const std::string& url) {
    // A load can finish after Dispose; its result is then dropped.
    if (!running) return;
    // If no frame info follows, the dictionary stays empty, so lookups fail and the old tables are
    // not read. Texts already laid out keep their own copies of uv and padding.
    textDic.clear();
    if (!instancingShader) {
        if (auto& find = ResCommon::instance().findShader) instancingShader = find("Z/Instancing/InstanceTextRender");
        if (!instancingShader) instancingShader = engine::Shader::Find("Z/Instancing/InstanceTextRender");
    }
    mesh = MakeQuadMesh();
    renderMaterial = std::make_shared<engine::Material>(instancingShader);
    renderMaterial->set_renderQueue(3000);
    for (const auto& t : textures) {
        if (!t) continue;
        if (t->isReadable()) t->Apply(false, true);
        // All textures go to the same property, so the last non-null one stays.
        renderMaterial->SetTexture(RenderObj::mainTexID, t);
    }
    const engine::FrameInfo* info = nullptr;
    for (const auto& f : frameInfos)
        if (f) {
            info = f.get();
            break;
        }
    if (!info) return;
    frames.clear();
    paddings.clear();
    sizeList.clear();
    bool duplicate = false, shortLists = false;
    for (std::size_t g = 0; g < info->names.size(); ++g) {
        // The index g links a name to its entry in frames, paddings and sizeList, so each name
        // must push exactly one entry to all three. For a repeated name, emplace keeps the first
        // index.
        if (!textDic.emplace(info->names[g], static_cast<int>(g)).second) duplicate = true;
        // A glyph the atlas does not fully describe keeps its place with an
        // empty rectangle, no padding and no width.
        if (g >= info->frames.size() || g >= info->padding.size() || g >= info->animationList.size()) shortLists = true;
        frames.push_back(g < info->frames.size() ? info->frames[g] : Vector4{});
        paddings.push_back(g < info->padding.size() ? info->padding[g] : Vector4{1, 1, 0, 0});
        sizeList.push_back(g < info->animationList.size() ? info->animationList[g].size : engine::Vector2{});
    }
    if (duplicate) ZLog::LogWarningOrError("Glyph atlas {0}: a glyph name is given twice; the first is used", url);
    if (shortLists) ZLog::LogWarningOrError("Glyph atlas {0}: some glyphs lack a frame, padding or size", url);
}

bool FlashText::AddText(const std::string& text, Vector4 color, engine::Vector2 pos, float duration,
                        const engine::AnimationCurve* xCur, const engine::AnimationCurve* yCur,
                        const engine::AnimationCurve* scaleCur, const engine::AnimationCurve* alphaCur) {
    if (!yCur || !scaleCur || !alphaCur) {
        ZLog::LogError("FlashText.AddText needs the y, scale and alpha curves; the text \"{0}\" is not shown", text);
        return false;
    }
    // Finished texts still count towards the limit until Draw removes them.
    if (static_cast<int>(showTextList.size()) >= MaxTextCount) return false;
    std::unique_ptr<TextNode> node;
    if (!textNodePool.empty()) {
        node = std::move(textNodePool.back());
        textNodePool.pop_back();
    } else {
        node = std::make_unique<TextNode>();
    }
    // A pooled node still carries its old age and done flag; without the reset, Draw could remove
    // the new text at once.
    node->Reset();
    node->text = text;
    node->color = color;
    node->pos = {pos.x, pos.y, offsetZ};
    node->duration = duration;
    // A missing x curve must clear the one left by the node's previous text, or this text would
    // move along it.
    if (xCur) node->xCur = *xCur;
    else node->xCur.reset();
    node->yCur = *yCur;
    node->scaleCur = *scaleCur;
    node->alphaCur = *alphaCur;
    node->scale = 1;
    // The characters store the node's address. Moving the unique_ptr into the list afterwards
    // leaves the node itself in place, so the address stays valid.
    ParseTextToCharNode(*node);
    showTextList.push_back(std::move(node));
    return true;
}

// Works in two passes because centring needs the total width: the first collects the known glyphs
// and sums their widths, the second places them.
void FlashText::ParseTextToCharNode(TextNode& node) {
    tmpTextList.clear();
    float W = 0;
    // A key length below 1 would never advance: the default is used.
    const auto len = static_cast<std::size_t>(MapCharLen >= 1 ? MapCharLen : 3);
    // Keys are cut by bytes, and a tail shorter than a key is dropped: with length 3, a 7-byte
    // text gives keys at 0 and 3 and its last byte is ignored.
    for (std::size_t start = 0; start + len <= node.text.size(); start += len) {
        const std::string key = node.text.substr(start, len);
        auto it = textDic.find(key);
        if (it == textDic.end()) continue;  // no gap
        const auto g = static_cast<std::size_t>(it->second);
        CharNode c;
        c.uv = frames[g];
        c.padding = paddings[g];
        c.parent = &node;
        const engine::Vector2 size = sizeList[g];
        c.width = size.x;
        // Padding x and y stretch the quad, while z and w shift it. The advance uses the
        // unstretched width, so padding does not alter the spacing.
        c.scale = {size.x * c.padding.x, size.y * c.padding.y, 1};
        auto m = Char2Margin.find(key);
        c.margin = m == Char2Margin.end() ? 0 : m->second;
        tmpTextList.push_back(c);
        W += size.x + 2 * c.margin;
    }
    // With widths 10 and 20, margins of 1 and no padding shift, W is 34 and the cursor starts at
    // -17. The centres land at -11 and 6, and the cursor ends at 17.
    float cursor = -W / 2;
    for (CharNode& c : tmpTextList) {
        const float w = c.width;
        c.pos = {cursor + w / 2 + c.padding.z + c.margin, c.padding.w, 0};
        c.localToWorldmatrix = Matrix4x4::Translate({c.pos.x, c.pos.y, 0}) * Matrix4x4::Scale({c.scale.x, c.scale.y, 1});
        charNodeList.push_back(c);
        cursor += w + 2 * c.margin;
    }
    CheckLength();
}

// Keeps the render arrays at least as long as charNodeList, since Fill indexes them unchecked.
// Sizes round up to a multiple of 128: 1001 characters give 1024. Old contents are discarded, and
// the next Fill rewrites them.
void FlashText::CheckLength() {
    if (matx.size() >= charNodeList.size()) return;
    const std::size_t n = (charNodeList.size() + 127) / 128 * 128;
    matx.assign(n, Matrix4x4::Identity());
    uvs.assign(n, Vector4{});
    colors.assign(n, Vector4{});
    if (!RenderUtil::SupportInstancing()) blocks.assign(n, engine::MaterialPropertyBlock{});
}

void FlashText::TextNode::Update(float dt) {
    time += dt;
    // A finished text keeps its last matrix and color until Draw removes it. A duration of zero
    // ends at the first update.
    if (duration <= time) {
        done = true;
        FlashText::haveTextDone = true;
        return;
    }
    const float x = xCur ? xCur->Evaluate(time) : 0;
    const float y = yCur.Evaluate(time);
    // The curve replaces the alpha passed to AddText rather than multiplying it.
    color.w = alphaCur.Evaluate(time);
    scale = scaleCur.Evaluate(time);
    // Offsets are added to the unchanged start position, so they do not build up from frame to
    // frame.
    localToWorldmatrix = Matrix4x4::Translate({pos.x + x, pos.y + y, pos.z}) * Matrix4x4::Scale({scale, scale, 1});
}

void FlashText::Update() {
    if (!running) return;
    const float dt = RenderObj::frameTimeOverride >= 0 ? RenderObj::frameTimeOverride : engine::Time::deltaTime();
    // A NaN step would make the text's age NaN, and the duration test would then never succeed.
    Execute(std::isnan(dt) ? 0 : dt);
}

void FlashText::Execute(float dt) {
    for (auto& t : showTextList) t->Update(dt);
    Fill();
}

void FlashText::Fill() {
    for (std::size_t i = 0; i < charNodeList.size(); ++i) {
        const CharNode& c = charNodeList[i];
        // The text's matrix is applied last, so its scale also widens the gaps between glyphs,
        // about the text's centre.
        matx[i] = c.parent->localToWorldmatrix * c.localToWorldmatrix;
        uvs[i] = c.uv;
        colors[i] = c.parent->color;
    }
}

void FlashText::Draw() {
    if (!running) return;
    if (haveTextDone) {
        haveTextDone = false;
        for (std::size_t i = 0; i < showTextList.size();) {
            if (!showTextList[i]->done) {
                ++i;
                continue;
            }
            // The characters go first, while their text is still known.
            const TextNode* gone = showTextList[i].get();
            for (std::size_t k = 0; k < charNodeList.size();) {
                if (charNodeList[k].parent != gone) {
                    ++k;
                    continue;
                }
                // The last character fills the gap, so k stays put and that character is tested
                // next.
                charNodeList[k] = charNodeList.back();
                charNodeList.pop_back();
            }
            textNodePool.push_back(std::move(showTextList[i]));
            showTextList[i] = std::move(showTextList.back());
            showTextList.pop_back();
        }
        // The removals moved characters: the render data follows them now,
        // or this frame would draw the old glyphs in the new places.
        Fill();
    }
    if (!flashTextBuffer) return;  // nothing to draw into before InitRes
    // Clearing comes before the resource check, so earlier draws do not linger when there is
    // nothing to draw with.
    flashTextBuffer->Clear();
    if (!mesh || !renderMaterial) return;
    const int n = static_cast<int>(charNodeList.size());
    if (RenderUtil::SupportInstancing()) {
        // The step must lie between 1 and the staging size: zero would never advance, and more
        // would copy past the arrays. With 300 characters and a step of 128, the batches are 128,
        // 128 and 44.
        const int g = DrawBatchSize(GroupCount, static_cast<int>(renderMatrix.size()), "FlashText", warnedGroupCount_);
        for (int start = 0; start < n; start += g) {
            const int length = std::min(g, n - start);
            const auto s = static_cast<std::ptrdiff_t>(start);
            std::copy_n(matx.begin() + s, length, renderMatrix.begin());
            std::copy_n(uvs.begin() + s, length, renderUV.begin());
            std::copy_n(colors.begin() + s, length, renderColors.begin());
            block.SetVectorArray(RenderObj::uvsID, std::span<const Vector4>(renderUV.data(), static_cast<std::size_t>(length)));
            block.SetVectorArray(RenderObj::colorsID,
                                 std::span<const Vector4>(renderColors.data(), static_cast<std::size_t>(length)));
            flashTextBuffer->DrawMeshInstanced(mesh, 0, renderMaterial, 0, renderMatrix.data(), length, &block);
        }
        return;
    }
    // Covers instancing support that was reported when the arrays were sized but no longer is.
    if (blocks.size() < static_cast<std::size_t>(n)) blocks.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        blocks[s].SetVector(RenderObj::uvsID, uvs[s]);
        blocks[s].SetVector(RenderObj::colorsID, colors[s]);
        flashTextBuffer->DrawMesh(mesh, matx[s], renderMaterial, 0, 0, &blocks[s]);
    }
}

// Both lists must be emptied together, because characters point into the texts. Existing is used
// so that clearing does not create a singleton.
void FlashText::ClearAll() {
    if (FlashText* t = Existing()) {
        t->showTextList.clear();
        t->charNodeList.clear();
    }
}

void FlashText::Dispose(bool) {
    // Keeps this alive to the end of the call when the singleton held the last reference.
    std::shared_ptr<FlashText> keep = _instance.get() == this ? std::move(_instance) : nullptr;
    if (flashTextBuffer) {
        // The stored camera pointer is used only while renderCamera still yields the same camera;
        // it may have been replaced or destroyed since InitRes.
        if (attachedTo_ && renderCamera.get() && renderCamera->renderCamera().get() == attachedTo_)
            attachedTo_->RemoveCommandBuffer(engine::CameraEvent::AfterImageEffects, flashTextBuffer.get());
        attachedTo_ = nullptr;
        flashTextBuffer.reset();
    }
    // Stops Update, Draw and late atlas results for callers still holding a reference.
    running = false;
}

}  // namespace wc::GameClient
