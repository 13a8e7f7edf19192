-- The demo game: the host runs this file once, then calls "start" and, every
-- frame, "update", "LateUpdate" and "FixedUpdate".
local frames = 0
local fixedSteps = 0
local DemoImages = require("demo_images")
local DemoRadar = require("demo_radar")

-- The object-template map "1001" made at build time: its tiles around the
-- centre, and a path around the wall in row 5 (rows are x, columns y).
local function loadTemplateMap()
    local maps = PrefabSceneLoadManager.GetInstance()
    maps:LoadPrefabScene("1001", function(id)
        maps:LoadRangeTileByCenter(id, 1, 1, 2, 2, function(progress)
            if progress >= 1 then print("demo: tiles around the centre of map " .. id .. " loaded") end
        end)
        if maps:FindWay(id, Vector2.New(0, 0), Vector2.New(9, 0), 0) then
            local parts = {}
            for _, p in ipairs(maps:GetFindWayPath():ToTable()) do
                parts[#parts + 1] = "(" .. p.x .. "," .. p.y .. ")"
            end
            print("demo: path " .. table.concat(parts, " "))
        end
    end)
end

-- The first game screen: its layout template and its picture come from the
-- demo's bundle, loaded across frames through batches.
local function LoadGameScreen()
    AsyncResLoader.LoadGameObjectFromBundle("demo/screen.mirel3d", function(template)
        if template then
            print("game screen: " .. template.name .. " with " .. template.transform.childCount .. " parts")
        end
    end)
    AsyncResLoader.LoadTextureFromBundle("demo/screen.mirel3d", "picture", function(picture)
        if picture then
            print("game screen: picture " .. picture.width .. "x" .. picture.height)
        end
    end)
end

-- The widgets window from its template: it fades in; a button counts its
-- clicks; an experience bar fills; a list of 30 items in a grid scrolls by
-- drags and flings and comes to rest centred on an item (the demo's replay
-- replay/scroll_list.txt drives the button and the list).
local widgets = {}

-- Pictures made before the picture has loaded get it when it arrives.
local waitingPictures = {}

local function Picture(parent, w, h, depth, color)
    local t = UITexture.Create(parent)
    t.mainTexture = widgets.picture
    if not widgets.picture then waitingPictures[#waitingPictures + 1] = t end
    t.width = w
    t.height = h
    t.depth = depth
    t.color = color
    return t
end

-- A caption in the dynamic font over a widget.
local function Caption(parent, text, size, x, y)
    local label = UILabel.Create(parent, text, size, "semibold")
    label.transform.localPosition = Vector3.New(x or 0, y or 0, 0)
    label.depth = 8
    return label
end

local function BuildWidgets(uiRoot)
    AsyncResLoader.LoadGameObjectFromBundle("demo/widgets.mirel3d", function(template)
        if not template then return end
        local go = BrimTools.AddChild(uiRoot, template)
        local window = go.transform:Find("Window").gameObject
        local fade = TweenAlpha.Begin(window, 1.0, 1)
        local shown
        fade.onValueChangeCallBack = function(v) shown = v end
        fade.onFinishedCallBack = function() print(string.format("demo widgets: window shown at alpha %.2f", shown)) end

        local clicksGo = window.transform:Find("Clicks").gameObject
        Picture(clicksGo, 200, 100, 5, Color.New(1, 0.8, 0.3, 1))
        local clicks = 0
        local caption = Caption(clicksGo, "Click me", 22)
        local button = clicksGo:GetComponent(UIButton.GetClassType())
        local function at(what)
            print(string.format("demo widgets: button %s at %.3f", what, MirelEngine.Time.realtimeSinceStartup))
        end
        button:BindPlaySoundEvent(function() at("sound") end)
        button:BindPressEvent(function() at("press") end)
        button:BindReleaseEvent(function() at("release") end)
        button:BindClickEvent(function()
            clicks = clicks + 1
            caption.text = "Clicks: " .. clicks
            at("click " .. clicks)
        end)

        local barGo = window.transform:Find("Experience").gameObject
        local bar = barGo:GetComponent(UIProgressBar.GetClassType())
        bar.backgroundWidget = Picture(barGo, 800, 30, 3, Color.New(0.15, 0.15, 0.2, 1))
        bar.foregroundWidget = Picture(barGo, 800, 30, 4, Color.New(0.4, 1, 0.5, 1))
        bar.value = 0
        Caption(barGo, "Experience", 18)
        bar:OnValueChange(function(v)
            if v >= 0.8 then print("demo widgets: experience full at " .. string.format("%.2f", v)) end
        end)
        widgets.bar = bar

        local list = window.transform:Find("List").gameObject
        local grid = list.transform:Find("Grid").gameObject
        for i = 1, 30 do
            local shade = (i % 5) / 5
            local item = Picture(grid, 180, 180, 10, Color.New(0.5 + shade * 0.5, 1 - shade * 0.6, 0.6 + shade * 0.4, 1))
            -- A caption in the distance-field font, clipped by the list's panel.
            Caption(item.gameObject, "Item " .. i, 28).depth = 12
            BrimTools.AddWidgetCollider(item.gameObject)
            item.gameObject:AddComponent(UIDragScrollView.GetClassType())
        end
        widgets.list = list:GetComponent(UIPanel.GetClassType())
        print("demo widgets: widgets ready with 30 items")

        local column = window.transform:Find("Column").gameObject
        local columnGrid = column:GetComponent(UIGrid.GetClassType())
        columnGrid.arrangement = 1
        columnGrid.cellHeight = 50
        widgets.column = {}
        for i = 1, 3 do
            local cell = Picture(column, 120, 40, 6, Color.New(0.9, 0.5 + i * 0.15, 0.3, 1))
            Caption(cell.gameObject, "Row " .. i, 18)
            widgets.column[i] = cell.transform
        end
    end)
end

local function StepWidgets()
    local bar = widgets.bar
    if bar and bar.value < 0.8 then bar.value = math.min(0.8, bar.value + 0.01) end
    if widgets.column and frames % 60 == 30 then
        local ys = {}
        for i, t in ipairs(widgets.column) do ys[i] = math.floor(t.localPosition.y + 0.5) end
        print("demo widgets: column at " .. table.concat(ys, " "))
        widgets.column = nil
    end
end

-- The settings window, left of the icon row, is the window template
-- "DemoSettings" (gui/UI/DemoSettings.mirel3d, made by the bundle tool),
-- opened at start through the window manager as panel 1; it stays hidden
-- until the gem of its title has the atlas "DemoAtlas". It holds a radio
-- group of difficulties and a popup list of qualities, both kept in the
-- stored settings; a name field (the demo's replay replay/settings.txt
-- types into it) kept there too; a press-played tween and sound on its
-- button; a table of stats; and two buttons pinned to the screen's top
-- corners. The choices are written to disk when the demo stops.
local settings = {}

local function ReportSettings(when)
    local chosen = "none"
    for _, t in ipairs(settings.toggles) do
        if t.toggle.value then chosen = t.name end
    end
    print("demo settings: " .. when .. " difficulty " .. chosen .. ", quality " .. settings.quality.value ..
          ", name " .. (settings.name.value == "" and "(none)" or settings.name.value))
end

local function BuildSettings(go)
    do
        settings.root = go
        local window = go.transform:Find("Window").gameObject
        Picture(window, 520, 170, 0, Color.New(0.1, 0.12, 0.2, 0.85)).transform.localPosition = Vector3.New(0, 5, 0)
        Caption(window, "Settings", 20, -215, 70)

        local group = window.transform:Find("Difficulty").gameObject
        settings.toggles = {}
        for _, name in ipairs({"Easy", "Normal", "Hard"}) do
            local tgo = group.transform:Find(name).gameObject
            local box = Picture(tgo, 100, 32, 2, Color.New(0.3, 0.3, 0.4, 1))
            Caption(tgo, name, 18)
            local entry = {name = name, toggle = tgo:GetComponent(UIToggle.GetClassType()), box = box}
            local function show()
                local on = entry.toggle.value
                entry.box.color = on and Color.New(0.95, 0.7, 0.2, 1) or Color.New(0.3, 0.3, 0.4, 1)
            end
            entry.toggle.onValueChange = function(v)
                show()
                if v and settings.ready then print("demo settings: difficulty " .. name .. " chosen") end
            end
            show()
            settings.toggles[#settings.toggles + 1] = entry
        end

        local qgo = window.transform:Find("Quality").gameObject
        Picture(qgo, 150, 32, 2, Color.New(0.25, 0.4, 0.6, 1))
        local qlabel = Caption(qgo, "", 18)
        settings.quality = qgo:GetComponent(UIPopupList.GetClassType())
        settings.quality.onChangeCallBack = function() qlabel.text = "Quality: " .. settings.quality.value end
        qlabel.text = "Quality: " .. settings.quality.value

        local ngo = window.transform:Find("Name").gameObject
        Picture(ngo, 240, 32, 2, Color.New(0.05, 0.05, 0.1, 1))
        settings.name = ngo:GetComponent(UIInput.GetClassType())
        local nlabel = Caption(ngo, "", 18)
        nlabel.width = 220
        settings.name.label = nlabel
        settings.name.defaultText = "Your name"
        settings.name.onChangeCallBack = function()
            if settings.ready then print("demo settings: name now " .. settings.name.value) end
        end

        local ago = window.transform:Find("Apply").gameObject
        Picture(ago, 150, 32, 2, Color.New(0.3, 0.6, 0.35, 1))
        Caption(ago, "Apply", 18)
        -- The button's tween waits for a press (its player runs it forward
        -- on the press and back on the release).
        local grow = ago:GetComponent(TweenScale.GetClassType())
        grow.enabled = false
        grow.onFinishedCallBack = function()
            print(string.format("demo settings: apply button at scale %.2f", ago.transform.localScale.x))
        end
        UIEventListener.Get(ago).on_click = function() ReportSettings("applied") end

        local stats = window.transform:Find("Stats").gameObject
        for _, text in ipairs({"Level", "12", "Gold", "340", "Wins", "7", "Rank", "Silver"}) do
            local cell = Caption(stats, text, 16)
            cell.pivot = 0
        end

        for _, corner in ipairs({"Help", "Quit"}) do
            local cgo = go.transform:Find(corner).gameObject
            Picture(cgo, 120, 40, 2, Color.New(0.5, 0.3, 0.6, 1))
            Caption(cgo, corner, 18)
        end
        settings.reportAt = frames + 5
    end
end

-- The window manager's two calls: the window exists (still hidden; its
-- widgets are decorated now, before its table lays out its cells), and it
-- has been shown for a frame.
function OnWindowLoadCallback(panelIndex, window)
    print("demo: window " .. panelIndex .. " loaded")
    if panelIndex == 1 then BuildSettings(window) end
end

function OnWindowDisplay(panelIndex)
    print("demo: window " .. panelIndex .. " displayed")
end

local function StepSettings()
    if settings.reportAt and frames >= settings.reportAt then
        settings.reportAt = nil
        ReportSettings("restored")
        -- Nothing stored leaves every option of the group off: the first
        -- is the default.
        local any = false
        for _, t in ipairs(settings.toggles) do any = any or t.toggle.value end
        if not any then
            settings.toggles[1].toggle.value = true
            print("demo settings: no stored difficulty, " .. settings.toggles[1].name .. " by default")
        end
        settings.ready = true
    end
end

-- The settings window closes on quit (the radio group writes its choice
-- then); the client writes the stored settings to disk as it quits.
local function SaveSettings()
    if not settings.root then return end
    ReportSettings("saved")
    settings.root:SetActive(false)
end

-- Text on the game screen: a title in the distance-field font, a line
-- with markup colours that needs the dynamic font (Greek letters are not in
-- the distance-field font), a chat panel that wraps and grows downwards,
-- and a label that shrinks its text to fit its box.
-- Damage numbers over the map: each label rises, swells and fades along
-- curves built here; its end callback puts it back among the idle ones.
damage = {count = 0, landed = 0, idle = {}}

local function Key(t, v, slope)
    return MirelEngine.Keyframe.New(t, v, slope or 0, slope or 0)
end

local function FloatDamage()
    if not damage.parent then return end
    damage.count = damage.count + 1
    local n = 40 + (damage.count * 37) % 260
    local label = table.remove(damage.idle)
    if label then
        label.gameObject:SetActive(true)
        label.text = tostring(n)
    else
        label = UILabel.Create(damage.parent, tostring(n), 34, "semibold")
        label.effectStyle = 1
        label.depth = 20
    end
    label.color = Color.New(1, 0.35 + (damage.count % 3) * 0.2, 0.2, 1)
    label.transform.localPosition = Vector3.New(470 + (damage.count % 4) * 40, -300, 0)
    if not damage.rise then
        -- Straight up; a swell that settles; full until half-way, then gone.
        damage.rise = MirelEngine.AnimationCurve.New(Key(0, 0, 56), Key(1.6, 90, 56))
        damage.swell = MirelEngine.AnimationCurve.New(Key(0, 0.6), Key(0.25, 1.4), Key(0.6, 1))
        damage.fade = MirelEngine.AnimationCurve.New(Key(0, 1), Key(0.8, 1), Key(1.6, 0, -1.25))
    end
    HUDText.begin(label.gameObject, 1.6, nil, damage.rise, damage.swell, damage.fade, function()
        damage.landed = damage.landed + 1
        if damage.landed == 1 then print("demo: damage " .. n .. " floated and faded") end
        label.gameObject:SetActive(false)
        damage.idle[#damage.idle + 1] = label
    end)
end

function CreateLabels(root)
    -- The labels' own panel draws after the game screen's first queues.
    local textPanel = UIPanel.Create(root)
    textPanel.renderQueue = 1
    textPanel.startingRenderQueue = 3100
    local parent = textPanel.gameObject
    local function place(label, x, y)
        label.transform.localPosition = Vector3.New(x, y, 0)
        return label
    end
    local title = place(UILabel.Create(parent, "Labels and text", 40, "semibold"), 0, 326)
    title.gradientTop = {r = 1, g = 0.95, b = 0.6, a = 1}
    title.gradientBottom = {r = 1, g = 0.6, b = 0.2, a = 1}
    title.applyGradient = true
    title.effectStyle = 2
    title.effectColor = {r = 0.3, g = 0.12, b = 0.02, a = 1}
    local line = place(UILabel.Create(parent,
        "[ff5050]red[-], [50ff50]green[-] and [60a0ff]blue[-] markup: \u{3b1}\u{3b2}\u{3b3} [80]faded", 28,
        "semibold"), 0, 130)
    line.effectStyle = 1
    -- The chat panel is a rich label: coloured, bold and outlined runs, an
    -- inline sprite cycling through three sprites of the atlas bundle
    -- "DemoAtlas", and a run that answers a tap (the replay
    -- replay/rich_text.txt taps it).
    local chat = UIRichlabel.Create(parent, "", 600, 120)
    chat.pivot = 0
    place(chat, -620, -90)
    chat.align = 1
    chat:AddCallback(1, function(_, param) print("demo: clicked " .. param) end)
    chat.layoutCallback = function(_, w, h, lines)
        print("demo: chat laid out " .. w .. "x" .. h .. " in " .. lines .. " lines")
    end
    chat.text = '<font size="22"><font color="#FFD040"><b>Guide</b></font>: welcome to the ' ..
        '<stroke color="#402000" size="2">north gate</stroke>, traveller ' ..
        '<sprite atlas="DemoAtlas" sprite="gem" sprite="disc" sprite="star" width="24" height="24"/>.' ..
        ' The raid starts at dusk.<br><font color="#80C0FF">Player</font>: ' ..
        '<event id="1" param="seat"><font color="#60FF60"><u>save me a seat</u></font></event> by the fire!</font>'
    damage.parent = parent
    local fit = place(UILabel.Create(parent, "This sentence is far too long for its little box", 32, "semibold"), -350, -230)
    fit.overflowMethod = 0
    fit.width = 300
    fit.height = 32
end

-- A recycling list of 1,000 cells under the chat panel, three rows in
-- view: only the rows near its window own an object, handed from cell to
-- cell as it scrolls, and the fill gives each its "item N" caption. It
-- lives under the window manager's UI root, whose camera its render cache
-- follows; that camera has an orthographic size of 1 (the root scales).
local recycled = {fills = 0}

local function CreateRecyclingList()
    local holder = BrimTools.AddChild(GameUIManager.instance.uiRoot)
    holder.name = "RecyclingList"
    holder.transform.localPosition = Vector3.New(-80, -214, 0)
    local cell = UITexture.Create(holder)
    cell.mainTexture = widgets.picture
    cell.width = 180
    cell.height = 22
    cell.color = Color.New(0.2, 0.45, 0.7, 1)
    local caption = UILabel.Create(cell.gameObject, "", 18, "semibold")
    caption.gameObject.name = "caption"
    caption.depth = 2
    recycled.view = UIScrollViewSystem.Create(holder, Vector2.New(190, 72), Vector2.New(180, 24), 1000, 1,
        cell.gameObject, function(_, index, label)
            label.text = "item " .. (index + 1)
            recycled.fills = recycled.fills + 1
        end, "caption|UILabel", 1)
end

local function StepRecyclingList()
    local view = recycled.view
    if view and not recycled.reported and recycled.fills >= 3 then
        recycled.reported = true
        print("demo: recycling list of " .. view.CellCount .. " cells shows item 1 first")
    end
end

-- The UI root of the game screens (root, orthographic camera, panel) from
-- its template; a header and a footer are anchored to its panel.
local function CreateUiRoot()
    AsyncResLoader.LoadGameObjectFromBundle("demo/ui_root.mirel3d", function(template)
        if not template then return end
        local go = BrimTools.AddChild(nil, template)
        local root = go:GetComponent(UIRoot.GetClassType())
        local panel = go:GetComponent(UIPanel.GetClassType())
        local function bar(bottomRel, bottomAbs, topRel, topAbs)
            local w = BrimTools.AddChildComp("UIWidget", go)
            local function side(rel, abs)
                local a = UIRect.AnchorPoint.New()
                a.target = panel.transform
                a.relative = rel
                a.absolute = abs
                return a
            end
            w.leftAnchor = side(0, 0)
            w.rightAnchor = side(1, 0)
            w.bottomAnchor = side(bottomRel, bottomAbs)
            w.topAnchor = side(topRel, topAbs)
            w:ResetAnchors()
            w:UpdateAnchors()
            return w
        end
        DemoImages.Load(go)
        local header = bar(1, -60, 1, 0)
        local footer = bar(0, 0, 0, 40)
        print("ui root: active height " .. root.activeHeight .. ", header " .. header.width .. "x" .. header.height ..
              ", footer " .. footer.width .. "x" .. footer.height)
        -- The icon in the middle of the screen answers touches; the demo's
        -- replay (replay/tap_icon.txt) taps it, drags it and holds it.
        local icon = BrimTools.AddChildComp("UIWidget", go)
        icon.width = 120
        icon.height = 120
        BrimTools.AddWidgetCollider(icon.gameObject)
        local listener = UIEventListener.Get(icon.gameObject)
        listener.on_press = function(_, pressed) print("demo: icon on_press " .. tostring(pressed)) end
        listener.on_click = function() print("demo: icon tapped") end
        listener.on_dragStart = function() print("demo: icon on_dragStart") end
        listener.on_drag = function() print("demo: icon on_drag") end
        listener.on_dragEnd = function() print("demo: icon on_dragEnd") end
        listener.on_longPress = function() print("demo: icon on_longPress") end
        CreateLabels(go)
        UICamera.TouchCallback = function(pos)
            print(string.format("demo: touch at %d %d", math.floor(pos.x + 0.5), math.floor(pos.y + 0.5)))
        end
        AsyncResLoader.LoadTextureFromBundle("demo/screen.mirel3d", "picture", function(picture)
            widgets.picture = picture
            for _, t in ipairs(waitingPictures) do t.mainTexture = picture end
            waitingPictures = {}
            BuildWidgets(go)
            CreateRecyclingList()
            DemoRadar.Load(go)
        end)
    end)
end

-- Sound: music on the game screen, a click for the collisions of a frame
-- (the first idle channel; none idle: the sound manager says so), a murmur
-- looping in place and a bell ringing every two seconds at its place.
local sound

local function StartSound()
    sound = soundManager.GetInstance()
    sound:PlayBGMusic("demo_music", true, 0.6)
    sound:Play3DSound("demo_river", Vector3.New(20, 0, 0), 60, 5)
    sound:Play3DSound("demo_bell", Vector3.New(-10, 5, 0), 40, 2, 2)
end

-- Sprite groups on the map camera, drawn from the demo's atlas as
-- instanced batches: gems gliding along the strip under the game screen
-- ("demo_sprites_a", placed by the script) and stars circling in the strip
-- left of it ("demo_sprites_b", the gems and stars taking turns), each star
-- a body of the job world that moves it and its circle shadow (the group
-- "demo_shadows"). Each second the pairs the body world found rise there as
-- a floating number.
local sprites
local kGems, kStars = 24, 8
-- The stars' bodies: ids clear of the world's own 300, in a layer no filter
-- pairs, so they move without touching the pair counts.
local kStarBody, kStarLayer = 1000, 3
-- The job world (below); the stars' bodies join it.
local world

local function QuadMesh()
    local mesh = MirelEngine.Mesh.New()
    mesh.vertices = {Vector3.New(-0.5, -0.5, 0), Vector3.New(0.5, -0.5, 0), Vector3.New(0.5, 0.5, 0),
                     Vector3.New(-0.5, 0.5, 0)}
    mesh.uv = {Vector2.New(0, 0), Vector2.New(1, 0), Vector2.New(1, 1), Vector2.New(0, 1)}
    mesh.triangles = {0, 2, 1, 0, 3, 2}
    return mesh
end

-- A curve through (time, value) pairs, straight between them.
local function Line(t0, v0, t1, v1)
    local slope = (v1 - v0) / (t1 - t0)
    return MirelEngine.AnimationCurve.New(MirelEngine.Keyframe.New(t0, v0, slope, slope),
                                          MirelEngine.Keyframe.New(t1, v1, slope, slope))
end

local function GemPlace(i, t)
    return -9.2 + ((i - 1) * 0.8 + t * 1.5) % 19.2, -4.6 + 0.15 * math.sin(t * 3 + i)
end
local function StarCentre(i)
    return -9.45, -1.3 + (i - 1) * 0.75
end

-- The stars' bodies orbit their centres from their start angles (i
-- radians), neighbours turning opposite ways.
local function AddStarBodies()
    local batch = {0}
    local r = 0.18
    for i = 1, kStars do
        local x, y = StarCentre(i)
        local id = kStarBody + i
        for _, v in ipairs({0, id, x + r * math.cos(i), y + r * math.sin(i), 0, 0.2, 0, 0, kStarLayer, 1,
                            17, id, r, 2.5, x, y, i, (i % 2 == 0) and 1 or -1, -1}) do
            batch[#batch + 1] = v
        end
        batch[1] = batch[1] + 2
    end
    world:CommitBatch(batch)
end

local function StartSprites(camera)
    local shader = ShaderManager.GetInstance():FindShader("Z/Instancing/SpriteGroup")
    local renderer = GameClient.RenderObj.instance
    renderer:SetRenderCamera(camera)
    local function group(name, offsetZ)
        local g = GameClient.RenderObjGroup.New(QuadMesh(), MirelEngine.Material.New(shader))
        g.Name = name
        -- In front of the camera: a group's depth is its offset less 10.
        g.offsetZ = offsetZ
        g.EnableProp = true
        g:SetTransparentMode(true)
        return g
    end
    local function fill(g, count, firstId, animation, place)
        g:AddModel("demo/sprite_atlas.mirel3d", function()
            local batch = {0}
            for i = 1, count do
                local x, y = place(i, 0)
                local id = firstId + i
                for _, v in ipairs({3, id, 1, x, y, 0, id, animation, true, 0.5, 0}) do batch[#batch + 1] = v end
                batch[1] = batch[1] + 2
            end
            g:CommitBatch(batch)
        end)
    end
    -- The shadow group first: it draws behind the stars, and its atlas (its
    -- "circleshadow" size) must be in before a star adds its shadow.
    local shadows = group("demo_shadows", 10.05)
    local stars = group("demo_sprites_b", 10)
    stars.havePhysics = true
    stars.needCircleShadow = true
    stars.CircleShadowScale = 0.9
    stars.CircleShadowYOffset = -0.3
    shadows:AddModel("demo/shadow_atlas.mirel3d", function()
        renderer:SetCircleShadowRog(shadows)
        if world then AddStarBodies() end
        fill(stars, kStars, kStarBody, "twinkle", StarCentre)
    end)
    local gems = group("demo_sprites_a", 10)
    fill(gems, kGems, 0, "gem", GemPlace)
    sprites = {{group = gems, count = kGems, place = GemPlace}, {group = stars}}
    sprites.camera = camera
    sprites.clock = 0
    GameClient.FlashText.MapCharLen = 1
    GameClient.FlashText.SetRenderCamera(camera)
    local text = GameClient.FlashText.New()
    text:InitRes("demo/digits.mirel3d", nil)
    sprites.text = text
    sprites.rise, sprites.size, sprites.fade = Line(0, 0, 1.5, 2), Line(0, 1.6, 1.5, 1), Line(0, 1, 1.5, 0.2)
    print("demo: sprite groups " .. sprites[1].group.Name .. " and " .. sprites[2].group.Name)
end

local function FloatNumber(n)
    if not sprites then return end
    sprites.text:AddText(tostring(n), Vector4.New(1, 0.85, 0.3, 1), Vector2.New(-9.45, -3.9), 1.5, nil,
                         sprites.rise, sprites.size, sprites.fade)
end

-- Moves every gem to its place of the moment (the stars follow their
-- bodies), then steps and draws the groups and the floating numbers.
local function StepSprites(dt)
    if not sprites then return end
    sprites.clock = sprites.clock + dt
    local gems = sprites[1]
    local batch = {gems.count}
    for i = 1, gems.count do
        local x, y = gems.place(i, sprites.clock)
        for _, v in ipairs({10, i, x, y}) do batch[#batch + 1] = v end
    end
    gems.group:CommitBatch(batch)
    for k = 1, 2 do sprites[k].group:UpdateFrame(dt) end
    local renderer = GameClient.RenderObj.instance
    renderer:Update(sprites.camera)
    sprites.text:Update()
    renderer:Draw(sprites.camera)
end

-- Rain over the map: the map camera (the main camera the rain follows) from
-- its template, then the weather object is asked by message for its sound
-- hooks (thunder rings the bell, a gust the hit) and for the rain bundle.
local function StartRain()
    AsyncResLoader.LoadGameObjectFromBundle("demo/map_camera.mirel3d", function(template)
        if not template then return end
        BrimTools.AddChild(nil, template)
        local camera = MirelEngine.Camera.main
        if camera then StartSprites(camera) end
        local weather = MirelEngine.GameObject.Find("GlobaRainManagerObject")
        if not weather then return end
        weather:SendMessage("RegisterLightSoundFunc", function()
            if sound then sound:PlaySound("demo_bell", false, 0.8, -1) end
        end)
        weather:SendMessage("RegisterWindSoundFunc", function()
            if sound then sound:PlaySound("demo_hit", false, 0.3, -1) end
        end)
        weather:SendMessage("OpenRain", "weather/rain.mirel3d")
        print("demo: rain opened over the map")
    end)
end

-- The job world: 300 bodies on lines, orbits and Bezier paths in layers 1
-- and 2, paired through the one filter key 1|2, stepped on the workers.
-- Once a second the demo logs its bodies, the pairs found and the motions
-- finished.
local worldClock, worldPairs, worldFinished = 0, 0, 0

local function buildWorld()
    world = GameClient.PhysicWorldFloat.New()
    GameClient.PhysicWorld.Instance = world
    PhysicPosition = {}
    world:Start()
    local batch = {0, 10, 1, 2}
    local n = 1
    local function add(...)
        for _, v in ipairs({...}) do batch[#batch + 1] = v end
        n = n + 1
    end
    for i = 1, 300 do
        local layer = (i % 2) + 1
        local x, y = (i * 37) % 100, (i * 53) % 100
        add(0, i, x, y, 0, 0.8, 0, 0, layer, 1)
        local kind = i % 3
        if kind == 0 then
            add(3, i, ((i % 7) - 3) * 2, ((i % 5) - 2) * 2)
        elseif kind == 1 then
            add(17, i, 3 + i % 5, 2 + i % 3, x, y, 0, (i % 2 == 0) and 1 or -1, i)
        else
            add(18, i, x, y, 100 - x, 100 - y, 0.5, 0.3, 5 + i % 4, i, i, 0)
        end
    end
    batch[1] = n
    world.BatchCommit = function()
        if batch then
            world:CommitBatch(batch)
            batch = nil
        end
    end
end

-- Effects: a fire that loops on the game screen, and, once the fire is
-- ready, a one-shot spark when the world reports collisions (at most one
-- every half second). Both go through the scene-effect pool with the
-- shared description.
local fireReady = false
local sparkWait, sparks = 0, 0
local function PlayEffect(kind, x, y, onReady)
    local info = SceneFx.mSceneBuildInfo
    info:Reset()
    info.fxName = "demo_fire"
    info.fxType = kind
    info.spawnPos = Vector3.New(x, y, 0)
    info.sucCallBack = onReady
    local fx = CSceneFxManager.GetInstance():CreateSceneFx()
    fx:Create(info)
    return fx
end
local function StartEffects()
    PlayEffect(2, -1.2, -3.2, function()
        fireReady = true
        print("demo: fire ready")
    end)
end
local function StepEffects(dt, pairs)
    sparkWait = sparkWait - dt
    if not fireReady or pairs == 0 or sparkWait > 0 then return end
    sparkWait = 0.5
    sparks = sparks + 1
    PlayEffect(0, 1 + (sparks % 5) * 1.2, -2.4 + (sparks % 3) * 0.6)
end

local function stepWorld()
    local dt = MirelEngine.Time.deltaTime
    world:Update(dt)
    world:PullAllPos()
    world:Finish()
    worldFinished = worldFinished + #world:GetCallback() / 2
    local pairs = #GameClient.PhysicWorld.GetCollisionList() / 2
    if pairs > 0 and sound then sound:PlaySound("demo_hit", false, 0.5, -1) end
    StepEffects(dt, pairs)
    worldPairs = worldPairs + pairs
    worldClock = worldClock + dt
    if worldClock >= 1 then
        print("demo world: " .. PhysicPosition[0] .. " bodies, " .. worldPairs .. " pairs, " .. worldFinished .. " finished motions")
        FloatNumber(worldPairs)
        worldClock, worldPairs, worldFinished = 0, 0, 0
    end
end

-- The skeletal hero: the skeleton manifest and shaders first, then
-- "demo_hero" by name; it walks on the map with after-images, and its
-- "step" events come through its KovelEventHandler. It paces up and down
-- the free strip right of the game screen's frame.
local heroSteps = 0
local hero
local function HeroPlace(t)
    return Vector3.New(9.45, -1.6 + 1.9 * math.sin(t * 0.8), 0)
end
local function LoadHero()
    KovelLoader.LoadKovel("demo_hero", function(go)
        hero = go
        hero.transform.localScale = Vector3.New(0.7, 0.7, 1)
        hero.transform.position = HeroPlace(0)
        local anim = hero:GetComponent(Mirel.SkeletonAnimation.GetClassType())
        if anim then anim:OpenGhostEffect(0.1, 3) end
        local handler = hero:GetComponent(KovelEventHandler.GetClassType())
        if handler then
            handler:ResisterEventCallBack(function(_, name)
                heroSteps = heroSteps + 1
                if heroSteps == 1 then print("demo: hero event " .. name) end
            end)
        end
        print("demo: hero " .. hero.name .. " walks")
        -- Its name plate, under the window manager's UI root, follows it.
        local plate = BrimTools.AddChild(GameUIManager.instance.uiRoot)
        plate.name = "HeroPlate"
        local label = UILabel.Create(plate, "Hero", 20, "semibold")
        label.transform.localPosition = Vector3.New(0, 100, 0)
        label.depth = 20
        UIFollowTarget.Create(plate.transform, hero.transform)
    end)
end

-- The fire on the game screen: the effect "demo_fire" from its bundle,
-- under the window manager's UI root in the top strip between the help
-- button and the title; its particle systems play by themselves. (The
-- scene-effect pool's fire and sparks burn on the map below the screen.)
local function LightFire()
    AsyncResLoader.LoadGameObjectFromBundle("effect/demo_fire_prefab.mirel3d", function(template)
        if not template then return end
        local fire = BrimTools.AddChild(GameUIManager.instance.uiRoot, template)
        fire.name = "demo_fire"
        fire.transform.localPosition = Vector3.New(-380, 305, 0)
    end)
end

-- The 2D map "demo2d" after the first screen: the terrain helper is told by
-- message to take the 2D branch, then changes scene with every stage and tip
-- logged; when the map data is in, the change is closed (by message too) and
-- the map's content is made.
local function OnMapReady(go)
    -- The map's own content (models, effects, sprites) joins here.
    go:SendMessage("LoadComponentAsync")
    print("demo: map demo2d ready")
end

local function ChangeTo2DMap()
    local helper = TerrainHelper.GetInstance()
    local go = helper.gameObject
    go:SendMessage("SetIs2DMap", true)
    helper:ChangeScene("demo2d", "demo2d", false,
        function() end,
        function(interrupted)
            if interrupted then return end
            go:SendMessage("ChangeSceneSuccess")
            go:SendMessage("loadingEnd")
            OnMapReady(go)
        end,
        function(stage) print("demo: stage " .. stage) end,
        function(tip) print("demo: tip " .. tip) end)
end

-- The map's models: a ready-made tree, a static crate and a skinned orc,
-- one handle each; they stand once their spawners build them. The tree and
-- the crate stand in the free strip right of the game screen's frame, above
-- the hero's walk.
local models = {}
local function CreateModels()
    local mgr = ModelDataManager.GetInstance()
    local kinds = {
        {name = "tree", key = 9001, kind = 5, at = {9.45, 3.1},
         build = function(v) v:setPrefabName("model/prefab/demo_tree.mirel3d") end},
        {name = "crate", key = 9002, kind = 5, at = {9.45, 2.3},
         build = function(v) v:addPartElement("Body", "demo_crate", "demo_crate") end},
        {name = "orc", key = 9003, kind = 3, at = {-3, -3}, build = function(v)
            v:addPartElement("Body", "demo_orc", "demo_orc")
            v:setBoneAndAnim("demo_orc_bone", "demo_orc_anim")
        end},
    }
    for _, k in ipairs(kinds) do
        local vpi = VisualPropertyInfo.New()
        k.build(vpi)
        local model
        model = mgr:CreateModelData(k.key, k.kind, function()
            model:SetPosition(k.at[1], k.at[2], 0)
            print("demo: model " .. k.name .. " stands")
        end, vpi)
        if model then models[#models + 1] = model end
    end
end

-- A broken screen script when the desktop host's settings ask for one
-- ("DemoScriptError = true" in platform/host.txt): the same error on two
-- frames, for the on-screen error list and the error upload.
local raiseScriptError = false

-- Touches beside every window reach the scene's functions.
local function ListenToTheScene()
    InputEventManager.GetInstance().onClick = function(pos)
        print(string.format("demo: scene onClick at %d %d", math.floor(pos.x + 0.5), math.floor(pos.y + 0.5)))
    end
end

function start()
    print("demo: start")
    GameUIManager.instance:OpenWindow("DemoSettings", 1, 300, {"DemoAtlas"}, {})
    ListenToTheScene()
    raiseScriptError = PlatformSDK.GetInstance():CallPlatformFunc("DemoScriptError", "", "") == "true"
    LoadGameScreen()
    LightFire()
    CreateUiRoot()
    StartSound()
    buildWorld()
    loadTemplateMap()
    StartRain()
    KovelLoader.LoadManifest()
    CreateModels()
end

function update()
    frames = frames + 1
    if frames % 60 == 0 then
        print("demo: " .. frames .. " frames, " .. fixedSteps .. " fixed steps")
        print("demo: models " .. #models)
    end
    if world then stepWorld() end
    if frames == 5 then LoadHero() end
    if hero then hero.transform.position = HeroPlace(frames / 60) end
    DemoImages.Update(MirelEngine.Time.deltaTime)
    -- The update screen gives way to the game screen after a moment.
    if frames == 90 and UILoadPanel.Instance then UILoadPanel.Instance:Destroy() end
    if frames == 92 then
        ChangeTo2DMap()
        StartEffects()
    end
    if frames > 95 and frames % 40 == 0 then FloatDamage() end
    StepWidgets()
    StepRecyclingList()
    StepSettings()
    if raiseScriptError and (frames == 30 or frames == 31) then
        local screen = nil
        print(screen.title)
    end
end

function LateUpdate()
    StepSprites(MirelEngine.Time.deltaTime)
end

function FixedUpdate()
    fixedSteps = fixedSteps + 1
end

function OnCreateUiManager()
    print("demo: ui manager")
end

-- Game messages arrive here once the scripts connect to a game server.
function OnNetRecv(msgType, netId)
end

function Stop()
    SaveSettings()
    if widgets.list then
        print(string.format("demo widgets: list offset %d", math.floor(widgets.list.clipOffset.x + 0.5)))
    end
    print("demo: stop after " .. frames .. " frames")
end
