-- The demo game: the host runs this file once, then calls "start" and, every
-- frame, "update", "LateUpdate" and "FixedUpdate".
local frames = 0
local fixedSteps = 0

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

function start()
    print("demo: start")
    LoadGameScreen()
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
