-- A packaged test game for the texture widget: each widget shows a texture
-- of its own name, so the draw list the client writes tells them apart.
local E = MirelEngine

local function texture(name, w, h)
    local t = E.Texture2D.New(w or 64, h or 64)
    t.name = name
    return t
end

local function widget(panel, name, tex, depth, w, h)
    local t = UITexture.Create(panel.gameObject)
    t.gameObject.name = name
    t:SetTexture(tex)
    t.depth = depth
    t.width = w or 128
    t.height = h or 128
    return t
end

function start()
    local top = E.GameObject.New("UI Root")
    local kinds = BrimTools.AddChildComp("UIPanel", top)
    -- The layouts: Simple 0, Sliced 1, Tiled 2, Filled 3, MirroredSimple 5.
    widget(kinds, "simple", texture("t_simple"), 1).type = 0
    local sliced = widget(kinds, "sliced", texture("t_sliced"), 2)
    sliced.type = 1
    sliced.border = Vector4.New(16, 16, 16, 16)
    -- 64 x 64 tiles over 128 x 192: two columns, three rows.
    widget(kinds, "tiled", texture("t_tiled"), 3, 128, 192).type = 2
    widget(kinds, "mirrored", texture("t_mirrored"), 4).type = 5
    local empty = widget(kinds, "empty", texture("t_empty"), 5)
    empty.type = 3
    empty.fillAmount = 0.0005
    widget(kinds, "gray", texture("t_gray"), 6).Gray = true

    -- Batching: two widgets of one texture share one draw; a pair of one
    -- texture around a widget of another draws three times.
    local shared = E.GameObject.New("Shared")
    local pair = BrimTools.AddChildComp("UIPanel", shared)
    local one = texture("t_one")
    widget(pair, "one_a", one, 1)
    widget(pair, "one_b", one, 2)
    local apart = E.GameObject.New("Apart")
    local split = BrimTools.AddChildComp("UIPanel", apart)
    local outer, inner = texture("t_outer"), texture("t_inner")
    widget(split, "outer_a", outer, 1)
    widget(split, "inner", inner, 2)
    widget(split, "outer_b", outer, 3)
    print("texture game: started")
end

function update()
end

function LateUpdate()
end

function FixedUpdate()
end

function OnCreateUiManager()
end

function OnNetRecv(msgType, netId)
end

function Stop()
end
