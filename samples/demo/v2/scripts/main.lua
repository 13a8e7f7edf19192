-- The demo's second version, served as a hot update: this small main script
-- takes the place of the first version's (no game screen), says which version
-- runs and counts its frames (the update also brings "data/news.txt"); the
-- first version's other scripts come along in the same package.
local frames = 0
local fixedSteps = 0

function start()
    print("demo: start (version 2)")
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
