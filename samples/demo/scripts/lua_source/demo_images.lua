-- The demo's images: a window from the image bundle (a framed background
-- drawn as a sliced texture, sprites from the bundle's atlas, a radial
-- cooldown over an icon) and a row of icon textures the script hands to
-- texture widgets it creates.
local DemoImages = {}

local bundle = "demo/images.mirel3d"
local cooldown
local clock = 0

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
        cooldown = window.transform:Find("Cooldown"):GetComponent(UISprite.GetClassType())
        print("images: window with " .. window.transform.childCount .. " parts")
    end)
end

-- The cooldown's shade sweeps away over three seconds, then starts again.
function DemoImages.Update(dt)
    if not cooldown then return end
    clock = (clock + dt) % 3
    cooldown.fillAmount = 1 - clock / 3
end

return DemoImages
