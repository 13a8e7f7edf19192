-- A packaged test game for HUD texts and avatars: a label rises and fades
-- for a quarter of a second under the window manager's UI root, stepped by
-- the client's own late pass; its end callback restarts it once. The game
-- prints each end with the label's height, and what CreateAvatar answers
-- to four arguments and to a missing model. The test reads the lines.
local frames = 0
local ends = 0
local hud

local function Key(t, v, slope)
    return MirelEngine.Keyframe.New(t, v, slope, slope)
end

function start()
    local root = GameUIManager.instance.uiRoot
    local label = UILabel.Create(root, "123", 20, "semibold")
    label.transform.localPosition = Vector3.New(0, 10, 0)
    local rise = MirelEngine.AnimationCurve.New(Key(0, 0, 160), Key(0.25, 40, 160))
    local fade = MirelEngine.AnimationCurve.New(Key(0, 1, -4), Key(0.25, 0, -4))
    hud = HUDText.begin(label.gameObject, 0.25, nil, rise, nil, fade, function()
        ends = ends + 1
        print(string.format("hud game: end %d at y %d", ends, math.floor(label.transform.localPosition.y + 0.5)))
        if ends == 1 then hud:Restart() end
    end)
    hud.animationName = "rise"
    print("hud game: began " .. hud.animationName)

    local avatars = AvatarManager.GetInstance()
    local four = avatars:CreateAvatar(nil, 64, 64, 1)
    print("hud game: four arguments give " .. tostring(four))
    print("hud game: no model gives " .. tostring(avatars:CreateAvatar(nil, 64, 64, 1, false)))
end

function update()
    frames = frames + 1
    if frames == 150 then print("hud game: ends " .. ends) end
end

function LateUpdate()
end

function FixedUpdate()
end

function OnCreateUiManager()
end
