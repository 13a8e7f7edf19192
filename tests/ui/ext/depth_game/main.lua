-- A packaged test game for the polygon widget and the depth helper: the
-- sizes of a polygon, the refusal of two points, one helper per object,
-- and on frame 20 the queue the helper's model follows.
local E = MirelEngine
local frames, model, helper = 0, nil, nil

function start()
    local top = E.GameObject.New("UI Root")
    local panel = BrimTools.AddChildComp("UIPanel", top)
    local parent = panel.gameObject
    local poly = UIPolygon.Create(parent, {Vector2.New(-30, -10), Vector2.New(50, -10), Vector2.New(50, 20)})
    poly.color = Color.New(0, 1, 0, 1)
    print("depth game: polygon " .. poly.width .. " x " .. poly.height .. " green " .. poly.color.g)
    local none = UIPolygon.Create(parent, {Vector2.New(0, 0), Vector2.New(1, 1)})
    print("depth game: two points give " .. tostring(none))
    model = E.GameObject.New("Model")
    model.transform.parent = parent.transform
    local a = UIDepthHelper.Begin(model, false)
    local b = UIDepthHelper.Begin(model, true)
    a:SetRefreshDrawCall(false)
    print("depth game: one helper per object " .. tostring(a == b))
    helper = a
    print("depth game: started")
end

function update()
    frames = frames + 1
    if frames == 20 then print("depth game: frame 20 helper enabled " .. tostring(helper.enabled)) end
end
