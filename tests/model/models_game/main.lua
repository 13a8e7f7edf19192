-- A packaged test game for the model spawners, run by wclient on the demo's
-- model bundles (made by wbundle at build time). Each step prints what it
-- saw; the test reads the log.
local frame = 0
local mgr
local tree, crate, dummy, second
local firstTreeObject
local completions = {}

local function Complete(name, model)
    completions[name] = (completions[name] or 0) + 1
    local go = model:GetInstanceObj()
    print("models test: " .. name .. " complete " .. completions[name] .. " " .. (go and go.name or "without object"))
    return go
end

local function Tree()
    local v = VisualPropertyInfo.New()
    v:setPrefabName("model/prefab/demo_tree.mirel3d")
    return v
end

function start()
    mgr = ModelDataManager.GetInstance()
    print("models test: started")
end

function update()
    frame = frame + 1
    if frame == 3 then
        tree = mgr:CreateModelData(101, 5, function() firstTreeObject = Complete("tree", tree) end, Tree())
        local v = VisualPropertyInfo.New()
        v:addPartElement("Body", "demo_crate", "demo_crate")
        crate = mgr:CreateModelData(102, 5, function() Complete("crate", crate) end, v)
        -- Its bundle is in no version list: the dummy stands for it.
        local missing = VisualPropertyInfo.New()
        missing:setPrefabName("model/prefab/demo_missing.mirel3d")
        dummy = mgr:CreateModelData(103, 5, function() print("models test: missing model complete") end, missing, true,
            function() print("models test: dummy complete") end)
    end
    if frame == 40 then
        -- The tree's object goes to the instance pool and serves the next
        -- model of its key.
        tree:Destroy()
        second = mgr:CreateModelData(104, 5, function()
            local go = Complete("second tree", second)
            local p = go.transform.position
            print(string.format("models test: second tree reuses the first object %s at %.1f %.1f",
                tostring(go == firstTreeObject), p.x, p.y))
        end, Tree())
        second:SetPosition(2, 1, 0)
    end
    if frame == 100 then print("models test: done") end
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
