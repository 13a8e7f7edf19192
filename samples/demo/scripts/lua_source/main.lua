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

function start()
    print("demo: start")
    loadTemplateMap()
end

function update()
    frames = frames + 1
    if frames % 60 == 0 then
        print("demo: " .. frames .. " frames, " .. fixedSteps .. " fixed steps")
    end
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
