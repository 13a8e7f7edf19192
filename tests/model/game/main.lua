-- A packaged test game for the skeleton loader, run by wclient on the demo's
-- skeleton bundles. Each step prints what it saw; the test reads the log.
local frame = 0
local instances, events, completions = 0, 0, 0

local function Loaded(go)
    instances = instances + 1
    print("kovel test: instance " .. instances .. " " .. go.name .. " at frame " .. frame)
    local handler = go:GetComponent(KovelEventHandler.GetClassType())
    handler:ResisterEventCallBack(function(first, name)
        events = events + 1
        if events == 1 then print("kovel test: event " .. tostring(first) .. " " .. name) end
    end)
    handler:RegisterCompleteEvent(function(...)
        completions = completions + 1
        if completions == 1 then print("kovel test: complete with " .. select("#", ...) .. " arguments") end
    end)
    local anim = go:GetComponent(Mirel.SkeletonAnimation.GetClassType())
    print("kovel test: playing " .. anim.AnimationName .. ", loop " .. tostring(anim.loop))
end

function start()
    -- Before the manifest the dependencies cannot be known: refused, and
    -- this callback never runs.
    KovelLoader.LoadKovel("demo_hero", function() print("kovel test: called back before the manifest") end)
    KovelLoader.LoadManifest()
    print("kovel test: started")
end

function update()
    frame = frame + 1
    if frame == 3 then KovelLoader.LoadKovel("demo_hero", Loaded) end
    -- Cached by now: the second instance comes at the end of this frame.
    if frame == 60 then KovelLoader.LoadKovel("demo_hero", Loaded) end
    if frame == 100 then
        print("kovel test: " .. instances .. " instances, " .. (events > 1 and "steps" or "no steps"))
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
