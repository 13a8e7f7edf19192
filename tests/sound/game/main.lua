-- A packaged test game for the sound manager, run by wclient on the demo's
-- sound bundles. Each step prints what it saw; the test reads the log.
local sound
local frame = 0
local bellSeen, bellGone = false, false

function start()
    sound = soundManager.GetInstance()
    -- Two requests of one name before its bundle arrived, on channels 3 and 5.
    sound:PlaySound("demo_bell", false, 1, 3)
    sound:PlaySound("demo_bell", false, "loud", 5)
    sound:Play3DSound("demo_river", Vector3.New(1, 0, 0), 10, 1)
    sound:Play3DSound("demo_river", Vector3.New(-1, 0, 0), 10, 1, 0)
    print("sound test: started")
end

function update()
    frame = frame + 1
    if not bellSeen and sound:IsSoundPlaying("demo_bell") then
        bellSeen = true
        print("sound test: bell playing")
    elseif bellSeen and not bellGone and not sound:IsSoundPlaying("demo_bell") then
        bellGone = true
        print("sound test: bell over")
    end
    if frame == 70 then
        local root = MirelEngine.GameObject.Find("Sound3dRoot")
        print("sound test: positional sounds " .. root.transform.childCount)
        sound:CleanAll3DSound()
    elseif frame == 71 then
        print("sound test: positional sounds after clean " .. MirelEngine.GameObject.Find("Sound3dRoot").transform.childCount)
        -- Eleven concurrent sounds of a cached clip on the first idle channel.
        for i = 1, 11 do sound:PlaySound("demo_bell", true, 2.0, -1) end
        print("sound test: eleven asked")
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
