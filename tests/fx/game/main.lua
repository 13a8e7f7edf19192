-- A packaged test game for the effects, run by wclient on the demo's
-- packaged folder with the test's effect bundles: 61 looping effects fill
-- the particle budget, the 62nd is a placeholder while forced and window
-- ones are real, a one-shot ends and calls its destroy callback, and an
-- effect whose template never loads is destroyed. Each step prints what it
-- saw; the test reads the log.
local frame = 0
local loops, ready = {}, {}
local readyCount = 0
local phase = 0
local missing

local function Make(name, kind, force, weight, onReady, onDestroy)
    local info = SceneFxBuildInfo.New()
    info:Reset()
    info.fxName = name
    info.fxType = kind
    info.forceCreate = force
    info.fxWeight = weight
    info.spawnPos = Vector3.New(0, 0, 0)
    info.sucCallBack = onReady
    info.destroyCallBack = onDestroy
    local fx = CSceneFxManager.GetInstance():CreateSceneFx()
    fx:Create(info)
    return fx
end

local function Kind(fx)
    local go = fx:GetGameobject()
    if go == nil then return "none" end
    return go.name == "_tempFxObj" and "placeholder" or "real"
end

local function Loop(i, force, weight)
    return Make("gtloop", 2, force, weight, function()
        ready[i] = (ready[i] or 0) + 1
        readyCount = readyCount + 1
    end, nil)
end

function start()
    print("fx test: started")
end

function update()
    frame = frame + 1
    if frame == 3 then
        for i = 1, 61 do loops[i] = Loop(i, false, 1) end
        missing = Make("gtmissing", 0, false, 1, function() print("fx test: missing ready") end,
            function() print("fx test: missing destroyed") end)
        phase = 1
    elseif phase == 1 and readyCount >= 61 then
        -- Every one of them plays since the frame it was reported ready.
        phase = 2
    elseif phase == 2 then
        loops[62] = Loop(62, false, 1)
        local forced = Loop(63, true, 1)
        local window = Loop(64, false, 2)
        print("fx test: 62nd " .. Kind(loops[62]) .. ", forced " .. Kind(forced) .. ", window " .. Kind(window))
        Make("gtshot", 0, true, 1, function() print("fx test: shot ready at frame " .. frame) end,
            function() print("fx test: shot destroyed at frame " .. frame) end)
        phase = 3
    elseif phase == 3 and frame >= 150 then
        local once = 0
        for i = 1, 61 do if ready[i] == 1 then once = once + 1 end end
        print("fx test: " .. once .. " of 61 ready once, " .. readyCount .. " reports")
        missing:Destroy()
        phase = 4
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
