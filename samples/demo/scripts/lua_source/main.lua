-- The demo game: the host runs this file once, then calls "start" and, every
-- frame, "update", "LateUpdate" and "FixedUpdate".
local frames = 0
local fixedSteps = 0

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

-- A body world: 300 bodies on lines, orbits and Bezier paths in layers 1
-- and 2, paired through the one filter key 1|2. Once a second the demo logs
-- its bodies, the pairs found and the motions finished.
local world
local worldClock, worldPairs, worldFinished = 0, 0, 0

local function buildWorld()
    world = GameClient.PhysicWorldFloatNoTorv.New()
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

local function stepWorld()
    local dt = MirelEngine.Time.deltaTime
    world:Update(dt)
    world:PullAllPos()
    world:Finish()
    worldFinished = worldFinished + #world:GetCallback() / 2
    worldPairs = worldPairs + #GameClient.PhysicWorld.GetCollisionList() / 2
    worldClock = worldClock + dt
    if worldClock >= 1 then
        print("demo world: " .. PhysicPosition[0] .. " bodies, " .. worldPairs .. " pairs, " .. worldFinished .. " finished motions")
        worldClock, worldPairs, worldFinished = 0, 0, 0
    end
end

function start()
    print("demo: start")
    LoadGameScreen()
    buildWorld()
    loadTemplateMap()
end

function update()
    frames = frames + 1
    if frames % 60 == 0 then
        print("demo: " .. frames .. " frames, " .. fixedSteps .. " fixed steps")
    end
    if world then stepWorld() end
end

function LateUpdate()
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
    print("demo: stop after " .. frames .. " frames")
end
