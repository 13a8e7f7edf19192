-- The demo's images: a window from the image bundle (a framed background
-- drawn as a sliced texture, sprites from the bundle's atlas, a radial
-- cooldown over an icon) and a row of icon textures the script hands to
-- texture widgets it creates. The script finds the window's sprites with one
-- lookup and keeps the star turning. Two rows of runes on the banner come
-- through the runtime icon atlas: each is its own texture in the bundle
-- "gui/Dynamic/DemoRunes", and the atlas packs them into one texture they
-- then share (the demo logs how many icons it holds).
local DemoImages = {}

local bundle = "demo/images.mirel3d"
local cooldown
local star
local clock = 0
local spin = 0
local runes = {}
local runesReported = false

-- Six runes a row, two rows between the banner's gem and star.
local function LoadRunes(window)
    for i = 0, 11 do
        local rune = UITexture.Create("rune_" .. i, window, "Dynamic/DemoRunes")
        rune.depth = 3
        rune:SetSize(32, 32)
        rune.transform.localPosition = Vector3.New(-110 + (i % 6) * 44, 234 - math.floor(i / 6) * 38, 0)
        runes[#runes + 1] = rune
    end
end

-- Once every rune shows a packed icon: how many textures they share.
local function ReportRunes()
    if runesReported or #runes == 0 then return end
    local textures = {}
    for _, rune in ipairs(runes) do
        local t = rune.mainTexture
        if not t or t.width <= 32 then return end  -- still a loose icon
        local seen = false
        for _, other in ipairs(textures) do seen = seen or other == t end
        if not seen then textures[#textures + 1] = t end
    end
    runesReported = true
    print(string.format("demo: runtime atlas %d of %d icons (%dx%d)", #textures, #runes, textures[1].width,
                        textures[1].height))
end

function DemoImages.Load(parent)
    AsyncResLoader.LoadGameObjectFromBundle(bundle, function(template)
        if not template then return end
        local window = BrimTools.AddChild(parent, template)
        local row = window.transform:Find("Icons").gameObject
        for i = 0, 3 do
            AsyncResLoader.LoadTextureFromBundle(bundle, "icon_" .. i, function(texture)
                if not texture then return end
                local icon = UITexture.Create(row)
                icon:SetTexture(texture)
                icon:MakePixelPerfect()
                icon.depth = 5
                icon.transform.localPosition = Vector3.New(i * 110, 0, 0)
            end)
        end
        LoadRunes(window)
        cooldown = window.transform:Find("Cooldown"):GetComponent(UISprite.GetClassType())
        print("images: window with " .. window.transform.childCount .. " parts")
        -- The window's sprites in one call: all three, or none when one is missing.
        local controls = Util.GetControl(window, "Star", "UISprite", "Gem", "UISprite", "Cooldown", "UISprite")
        print("demo: controls " .. controls.Length)
        if controls.Length == 3 then star = controls[0].transform end
        print(string.format("demo: screen diagonal %.1f inches", Util.GetDeviceScreenSize()))
    end)
end

-- The cooldown's shade sweeps away over three seconds, then starts again.
function DemoImages.Update(dt)
    ReportRunes()
    if not cooldown then return end
    clock = (clock + dt) % 3
    cooldown.fillAmount = 1 - clock / 3
    -- The star turns a full circle every eight seconds, about the screen's axis.
    if not star then return end
    spin = (spin + dt * 45) % 360
    local half = math.rad(spin) / 2
    Util.SetTransformLocalRotation(star, 0, 0, math.sin(half), math.cos(half))
end

return DemoImages
