-- A packaged test game for the window manager: it opens the demo's window
-- template "DemoSettings" (made by the bundle tool), hears both window
-- calls, finds the scene-input catcher under the UI root, opens the open
-- panel index a second time and closes it.
local frames = 0
local heard = {}

function OnWindowLoadCallback(panelIndex, window)
    heard[#heard + 1] = "load " .. panelIndex .. " " .. window.name
end

function OnWindowDisplay(panelIndex)
    heard[#heard + 1] = "display " .. panelIndex
end

-- The UI root's children of that name.
local function Count(name)
    local root = GameUIManager.instance.uiRoot.transform
    local n = 0
    for i = 0, root.childCount - 1 do
        if root:GetChild(i).name == name then n = n + 1 end
    end
    return n
end

function start()
    local ui = GameUIManager.instance
    -- A missing icon list counts as empty; an empty layout opens nothing.
    ui:OpenWindow("DemoSettings", 3, 0, {"DemoAtlas"}, nil)
    ui:OpenWindow("", 4, 0, nil, nil)
    print("window game: started")
end

function update()
    frames = frames + 1
    local ui = GameUIManager.instance
    if frames == 10 then
        print("window game: heard " .. table.concat(heard, ","))
        print("window game: catcher " .. Count("SceneEventDispatcher"))
        ui:OpenWindow("DemoSettings", 3, 0, {"DemoAtlas"}, {})
    elseif frames == 14 then
        print("window game: windows " .. Count("DemoSettings"))
        ui:CloseWindow(3)
    elseif frames == 16 then
        print("window game: after close " .. Count("DemoSettings"))
    end
end
