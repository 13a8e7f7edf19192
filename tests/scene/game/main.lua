-- A packaged test game for scene changes, run by wclient on the demo's 2D map
-- bundles (made by the map and bundle tools at build time). The terrain helper
-- takes the 2D branch by message, changes scene by script with every stage
-- logged, changes again once the first change is closed, and a call with an
-- argument count no form takes is refused by the binding. Each step prints
-- what it saw; the test reads the log.
local frames = 0
local changes = 0

local function Change()
    local helper = TerrainHelper.GetInstance()
    local go = helper.gameObject
    changes = changes + 1
    local n = changes
    helper:ChangeScene("demo2d", "demo2d", false,
        function() end,
        function(interrupted)
            print("scene test: change " .. n .. " config " .. tostring(interrupted))
            if interrupted then return end
            go:SendMessage("ChangeSceneSuccess")
            go:SendMessage("loadingEnd")
        end,
        function(stage) print("scene test: change " .. n .. " stage " .. stage) end,
        function(tip) end)
end

function start()
    -- The 2D branch is chosen through the message registry, not a setter.
    TerrainHelper.GetInstance().gameObject:SendMessage("SetIs2DMap", true)
    print("scene test: started")
end

function update()
    frames = frames + 1
    if frames == 3 then Change() end
    if frames == 120 then Change() end
    if frames == 240 then
        print("scene test: five arguments")
        -- No form of the call takes five arguments: the binding logs its
        -- refusal, changes nothing and lets the script go on.
        TerrainHelper.GetInstance():ChangeScene("demo2d", "demo2d", false, nil, nil)
        print("scene test: after the refused call")
    end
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
