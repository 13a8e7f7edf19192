/*
 * Declares a widget that stores a UTF-16 string with its style, lays it out and fills vertex lists
 * with the result. The getters mostly hand back stored fields, while changes go through the set_
 * methods or ProcessText, whose dirty flags and calculated sizes live next to the settings.
 * UsesSDF decides which extra vertex lists the widget asks for, so the font choice also settles
 * the shape of the geometry. Fonts, SDF materials, failed font names and the list of labels are
 * static, so a change to one of them can reach every label in the process.
 */
#pragma once
// The text widget. A label names its font; it draws with the SDF or bitmap
// font of that name while every character of its text exists there and
// falls back to the dynamic font of the same name otherwise. Effects are
// extra copies of the glyph quads (dynamic and bitmap fonts) or per-vertex
// parameters read by the SDF shader through one pooled material per font.
// Layout is the text engine's (BrimText).
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/text/DynamicFont.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIWidget.h"

namespace engine {
// A forward declaration is enough here because the bundle is only held in a shared_ptr, which may
// name an incomplete type. A source file that calls into the bundle needs its full header.
class AssetBundle;
}

namespace wc {



// The settings and caches are public fields, so other code can write them directly. Such a write
// raises none of the dirty flags by itself, whereas a setter gets the chance to do so.
class UILabel : public UIWidget {
public:
    using Effect = LabelEffect;
    // Only the first value is numbered, so the rest follow as 1, 2 and 3. Inserting a value in the
    // middle would renumber those after it and change the meaning of any number already stored.
    enum class Overflow { ShrinkContent = 0, ClampContent, ResizeFreely, ResizeHeight };
    enum class Crispness { Never = 0, OnDesktop, Always };

    // Held through shared_ptr by labels and by the static font map alike. Labels that hold the
    // same FontInfo share its shadow settings, so changing useShadow or shadowOffset affects all
    // of them. The info can exist while its font is null, which is why trueTypeFont and isValid
    // look at both levels.
    struct FontInfo {
        std::shared_ptr<engine::DynamicFont> font;
        // The material drawing the font's atlas ("Unlit/Text").
        std::shared_ptr<engine::Material> material;
        bool useShadow = false;
        float shadowOffset = 1;
    };
    // A record of the text, size and font name of an earlier font choice. The valid flag is needed
    // because the defaults, empty text and size 0, could otherwise pass for a real record.
    struct AutoChangeFontInfo {
        std::u16string lastText;
        int lastSize = 0;
        std::string lastFontName;
        bool valid = false;
    };
    // One entry of sdfMatPool. The material is shared, so a label still holding it keeps it alive
    // after the entry has left the pool.
    struct SDFMatPoolInfo {
        std::shared_ptr<engine::Material> mat;
        float time = 0;
    };
    // Built-in resources by path ("Font/semibold_sdf", "Shader/SdfText", ...):
    // the asset of that kind, or null. The default reads `builtinBundle`.
    using LoadBuiltin = std::function<std::shared_ptr<engine::Object>(const std::string& path, engine::AssetType type)>;

    // Held as UTF-16 code units: a character outside the basic plane takes two of them, so size()
    // can be larger than the number of visible characters.
    std::u16string mText;
    std::u16string mProcessedText;
    std::string mFontName;
    // Tells a name that was set to the empty string from one that was not set, since both leave
    // mFontName empty.
    bool mFontNameSet = false;
    // isValid tests this font and mTrueTypeFont only. A label that has nothing but sdfFont or
    // typeFont filled in still reports itself as not valid.
    engine::Ref<UIFont> mFont;
    std::shared_ptr<FontInfo> mTrueTypeFont;
    std::shared_ptr<FontInfo> mActiveTTF;
    engine::Ref<UIFont> sdfFont;
    std::shared_ptr<FontInfo> typeFont;
    bool bUseBitmapFont = false;
    bool useArtFont = false;
    AutoChangeFontInfo autoChangeFontInfo;
    bool keepCharactorLine = true;
    int mFontSize = 16;
    engine::FontStyle mFontStyle = engine::FontStyle::Normal;
    BrimText::Alignment mAlignment = BrimText::Alignment::Automatic;
    bool mEncoding = true;
    BrimText::SymbolStyle mSymbols = BrimText::SymbolStyle::Normal;
    int mMaxLineCount = 0;
    Effect mEffectStyle = Effect::None;
    engine::Color mEffectColor = engine::Color::black();
    engine::Vector2 mEffectDistance{1, 1};
    // The raw setting. Read it through effectOutlineDilate, which raises it to the process-wide
    // minimum: a stored 0.2 with a minimum of 0.5 comes back as 0.5, and the field itself stays at
    // 0.2.
    float mEffectOutlineDilate = 0.5f;
    float mEffectUnderlayDilate = 1;
    Overflow mOverflow = Overflow::ShrinkContent;
    std::shared_ptr<engine::Material> mMaterial;
    std::shared_ptr<engine::Material> mDesignedMat;
    bool mApplyGradient = false;
    engine::Color mGradientTop = engine::Color::white();
    engine::Color mGradientBottom{0.7f, 0.7f, 0.7f, 1};
    int mSpacingX = 0;
    int mSpacingY = 0;
    // Selects which pair of spacing fields the effectiveSpacing getters return. Both pairs are
    // kept, so switching back restores the earlier values.
    bool mUseFloatSpacing = false;
    float mFloatSpacingX = 0;
    float mFloatSpacingY = 0;
    bool mShrinkToFit = false;
    int mMaxLineWidth = 0;
    int mMaxLineHeight = 0;
    float mLineWidth = 0;
    bool mMultiline = true;
    Crispness keepCrispWhenShrunk = Crispness::OnDesktop;
    float mDensity = 1;
    float mScale = 1;
    int mPrintedSize = 0;
    engine::Vector2 mCalculatedSize{};
    // This flag and dirty start true because a new label has no layout yet; mProcessedText is
    // empty and the printed size is still zero.
    bool mShouldBeProcessed = true;
    bool dirty = true;
    bool matDirty = false;
    bool blink = false;
    bool mUseShaderBold = false;
    bool mPremultiply = false;

    // Process-wide state.
    static inline std::string sForceDefaultFontName = "semibold";
    // ForceDefaultFontName returns the stored name whatever this switch says, so a caller has to
    // test the switch separately.
    static inline bool useForceDefaultFont = false;
    static inline std::string defaultFontPrefix = "semibold";
    static inline engine::Ref<UIFont> sStaticBitmapFont;
    static inline std::shared_ptr<FontInfo> sStaticFont;
    // Static in spite of its m prefix, as mList is: there is one default font for the whole
    // process, not one per label.
    static inline std::shared_ptr<FontInfo> mDefaultFont;
    // A floor applied when the value is read, not when it is stored. Raising it changes what the
    // getter returns for existing labels at once, but does not mark them as changed.
    static inline float MinEffectOutlineDilate = 0.5f;
    static inline float MinEffectUnderlayDilate = 0.5f;
    static inline std::map<std::string, std::shared_ptr<FontInfo>> fontPair;
    static inline std::map<std::string, engine::Ref<UIFont>> sdfFontPair;
    // Names whose SDF or bitmap font failed to load (not retried).
    static inline std::set<std::string> sdfFontFailed;
    // Keyed by font and mode, so labels with the same font and mode meet at one material. Writing
    // a value for a single label into that material would change the others too, which is why
    // per-label effect values travel in the vertices.
    static inline std::map<std::string, SDFMatPoolInfo> sdfMatPool;
    static inline int checkFrameCount = 0;
    // These are raw pointers that keep nothing alive. A label must be out of the list before it is
    // destroyed, or a later walk over the list would follow a dangling pointer.
    static inline std::vector<UILabel*> mList;
    static inline engine::Ref<UIRoot> cachedRoot;
    static inline std::shared_ptr<engine::AssetBundle> builtinBundle;
    // Starts as an empty std::function, and calling an empty one throws std::bad_function_call.
    // Code that uses it directly has to test it first.
    static inline LoadBuiltin loadBuiltin;
    // An asset of the built-in resources through loadBuiltin.
    static std::shared_ptr<engine::Object> Builtin(const std::string& path, engine::AssetType type);
    // Seconds a pooled SDF material stays in the pool after its creation.
    static constexpr float kSDFMatPoolTime = 180;

    ~UILabel() override;
    std::shared_ptr<engine::Component> Clone() const override;

    // ---- properties
    const std::u16string& text() const { return mText; }
    void set_text(const std::u16string& value);
    const std::string& FontName() const { return mFontName; }
    void set_FontName(const std::string& value);
    bool useBitmapFont() const { return bUseBitmapFont; }
    void set_useBitmapFont(bool value);
    bool get_useArtFont() const { return useArtFont; }
    void set_useArtFont(bool value);
    int fontSize() const { return mFontSize; }
    void set_fontSize(int value);
    engine::FontStyle fontStyle() const { return mFontStyle; }
    void set_fontStyle(engine::FontStyle value);
    BrimText::Alignment alignment() const { return mAlignment; }
    void set_alignment(BrimText::Alignment value);
    bool applyGradient() const { return mApplyGradient; }
    void set_applyGradient(bool value);
    engine::Color gradientTop() const { return mGradientTop; }
    void set_gradientTop(engine::Color value);
    engine::Color gradientBottom() const { return mGradientBottom; }
    void set_gradientBottom(engine::Color value);
    int spacingX() const { return mSpacingX; }
    void set_spacingX(int value);
    int spacingY() const { return mSpacingY; }
    void set_spacingY(int value);
    bool useFloatSpacing() const { return mUseFloatSpacing; }
    void set_useFloatSpacing(bool value);
    float floatSpacingX() const { return mFloatSpacingX; }
    void set_floatSpacingX(float value);
    float floatSpacingY() const { return mFloatSpacingY; }
    void set_floatSpacingY(float value);
    // Gives the spacing as a float in either mode. With mSpacingY at 3 and mFloatSpacingY at 2.5
    // the result is 2.5 while float spacing is on and 3.0 while it is off.
    float effectiveSpacingY() const { return mUseFloatSpacing ? mFloatSpacingY : static_cast<float>(mSpacingY); }
    float effectiveSpacingX() const { return mUseFloatSpacing ? mFloatSpacingX : static_cast<float>(mSpacingX); }
    bool supportEncoding() const { return mEncoding; }
    void set_supportEncoding(bool value);
    BrimText::SymbolStyle symbolStyle() const { return mSymbols; }
    void set_symbolStyle(BrimText::SymbolStyle value);
    Overflow overflowMethod() const { return mOverflow; }
    void set_overflowMethod(Overflow value);
    int maxLineCount() const { return mMaxLineCount; }
    void set_maxLineCount(int value);
    Effect effectStyle() const { return mEffectStyle; }
    void set_effectStyle(Effect value);
    engine::Color effectColor() const { return mEffectColor; }
    void set_effectColor(engine::Color value);
    engine::Vector2 effectDistance() const { return mEffectDistance; }
    void set_effectDistance(engine::Vector2 value);
    float effectOutlineDilate() const { return std::max(mEffectOutlineDilate, MinEffectOutlineDilate); }
    void set_effectOutlineDilate(float value);
    // Works like the outline getter with its own minimum. The default of 1 lies above the starting
    // minimum of 0.5 and passes unchanged, while a stored 0.3 is returned as 0.5.
    float effectUnderlayDilate() const { return std::max(mEffectUnderlayDilate, MinEffectUnderlayDilate); }
    void set_effectUnderlayDilate(float value);
    bool Blink() const { return blink; }
    void set_Blink(bool value);
    bool useShaderBold() const { return mUseShaderBold; }
    void set_useShaderBold(bool value);
    UIFont* bitmapFont() const { return mFont.get(); }
    void set_bitmapFont(UIFont* value);
    // Null when there is no font info and also when the info has no font. The pointer is borrowed
    // from the shared FontInfo, so it must not be kept beyond the life of that font.
    engine::DynamicFont* trueTypeFont() const { return mTrueTypeFont ? mTrueTypeFont->font.get() : nullptr; }
    void set_trueTypeFont(std::shared_ptr<FontInfo> value);
    // Not const, unlike the plain getters around it, so it cannot be called on a const label and
    // may update the label before it returns.
    const std::u16string& processedText();
    // Returns the stored size without starting a layout. Before the first layout it is 0, and
    // after a change it can still describe the earlier text.
    int printedSize() const { return mPrintedSize; }
    engine::Vector2 printedSizeVector() const { return mCalculatedSize; }
    bool isValid() const { return mFont.get() != nullptr || (mTrueTypeFont && mTrueTypeFont->font); }
    int quadsPerCharacter() const;
    int defaultFontSize() const;

    static std::string DefaultFontName();
    static const std::string& ForceDefaultFontName() { return sForceDefaultFontName; }
    static void set_ForceDefaultFontName(const std::string& value);
    static std::shared_ptr<FontInfo> defaultFont();

    // ---- widget overrides
    WidgetType widgetType() const override { return WidgetType::Label; }
    std::shared_ptr<engine::Material> material() const override;
    void set_material(std::shared_ptr<engine::Material> m) override;
    std::shared_ptr<engine::Texture> mainTexture() const override;
    engine::Vector4 drawingDimensions() const override;
    void MarkAsChanged() override;
    void MakePixelPerfect() override;
    // Both OnFill forms are declared because overriding just one would hide the other from calls
    // made through UILabel.
    void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) override;
    void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols, BetterListVector2* uv2s,
                BetterListVector4* uv3s, BetterListVector3* normals) override;
    // The three require methods give the same answer, so the second and third UV sets and the
    // normals are requested together or not at all. Changing one alone would leave the SDF path
    // with an incomplete set of vertex data.
    bool requireUV2() const override { return UsesSDF(); }
    bool requireUV3() const override { return UsesSDF(); }
    bool requireNormal() const override { return UsesSDF(); }
    void set_width(int value) override;
    void set_height(int value) override;

    // ---- operations
    void SilenceSetText(const std::u16string& value);
    // Only raises the flag and touches no material, so it is cheap to call many times. The work is
    // left to whatever later reads matDirty.
    void MarkMatDirty() { matDirty = true; }
    void CheckSDFMatStateDirty();
    void ProcessText() { ProcessText(false, true); }
    void ProcessText(bool legacyMode, bool full);
    void AssumeNaturalSize();
    bool AutoChangeFont(bool force);
    void UpdateBrimText();
    void UpdateBrimText(bool request);

    int GetCharacterIndexAtPosition(engine::Vector2 localPos, bool precise);
    int GetCharacterIndex(engine::Vector2 localPos) { return GetCharacterIndexAtPosition(localPos, false); }
    std::u16string GetWordAtPosition(engine::Vector2 localPos);
    // Const, so it works from the label as it stands, while the lookup by position above it may
    // change the label on the way.
    std::u16string GetWordAtCharacterIndex(int characterIndex) const;
    std::u16string GetUrlAtPosition(engine::Vector2 localPos);
    std::u16string GetUrlAtCharacterIndex(int characterIndex) const;
    // Keys of caret moves.
    enum class CaretKey { UpArrow, DownArrow, Home, End, Other };
    // Shares its name with the position lookup but takes an existing index and a key. The argument
    // types alone choose between the two.
    int GetCharacterIndex(int currentIndex, CaretKey key);
    void PrintOverlay(int start, int end, UIGeometry* caret, UIGeometry* highlight, engine::Color caretColor,
                      engine::Color highlightColor);
    // Passes a height of 1000000, so in practice the height does not limit the wrapping. Use the
    // other form when the text has to fit a real height.
    bool Wrap(const std::u16string& text, std::u16string& final) { return Wrap(text, final, 1000000); }
    bool Wrap(const std::u16string& text, std::u16string& final, int height);
    int CalculateOffsetToFit(const std::u16string& text);

    // The effect copies of [start, end) moved by (x, y).
    void ApplyShadow(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols, BetterListVector2* uv2s,
                     BetterListVector4* uv3s, BetterListVector3* normals, int start, int end, float x, float y);
    // The shared SDF material of the font and mode, with the effect
    // parameters of this label.
    std::shared_ptr<engine::Material> GenUILabelMatOutlineUnderlay(const std::string& fontName,
                                                                   engine::Vector4& parameters);

    // ---- statics
    static UILabel* Create(engine::GameObject* parent);
    static UILabel* Create(engine::GameObject* parent, const std::u16string& text, int size);
    static UILabel* Create(engine::GameObject* parent, const std::u16string& text, int size,
                           const std::string& fontName);
    static UILabel* CreateSilence(engine::GameObject* parent, const std::u16string& text, int size,
                                  const std::string& fontName);
    // Returns a plain pointer that gives the caller no ownership. Expect null, because a font can
    // fail to load and a name recorded in sdfFontFailed is not tried again.
    static UIFont* GetSDFFont(const std::string& name, bool isUseArtFont);
    static std::shared_ptr<FontInfo> GetDynamicFont(const std::string& name);
    // The packaged bundle of the game's font NAME ("gui/Font/NAME.mirel3d").
    static std::string GameFontBundlePath(const std::string& name);
    // Its asset NAME when that is a distance-field font asset, else null.
    static std::shared_ptr<engine::Font> GameSdfFontAsset(const std::string& name);
    static void UpdateSDFShader(const std::shared_ptr<engine::Shader>& shader);
    static void UpdateDynamicShader(const std::shared_ptr<engine::Shader>& shader);
    static void ChangeFontParent();
    static void ClearFont();
    static void RequestCharactersInTexture(const std::string& fontName, const std::u16string& text, int size);
    static void SetFontShadow(const std::string& fontName, float offset);
    // The extra atlas texels around each SDF glyph quad that the shader
    // needs to draw a bold face or an outline or underlay without cutting
    // it off at the quad's edge.
    static float GetStylePadding(bool boldByShader, Effect style);
    // A name scripts may use: no folder separators, "..", ':' or NUL.
    static bool IsSafeFontName(const std::string& name);
    // Every process-wide cache and setting back to its start (tests).
    static void ResetStatics();

protected:
    void Awake() override;
    void OnInit() override;
    void OnStart() override;
    void UpgradeFrom265() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool UsesSDF() const;
    void ApplyOffsetTo(BetterListVector3& verts, int start);
    void FitText(bool processIfShould);
    // Static, and told only which font was rebuilt. It has no label of its own, so the labels
    // using that font must be found through shared state.
    static void OnFontRebuilt(engine::DynamicFont& font);
    // The pool key of the last material request ("{font}_{True|False}").
    std::string poolKey_, poolKeyFont_;
    // Starts at -1, which matches neither 0 nor 1, the values a bool converts to. The first
    // request therefore cannot be mistaken for a repeat of an earlier one.
    int poolKeyMode_ = -1;
    // One flag for the whole process, to go with the static rebuild handler: a flag per label
    // would allow the handler to be registered once for every label.
    static inline bool sRebuildHooked = false;
};

}  // namespace wc
