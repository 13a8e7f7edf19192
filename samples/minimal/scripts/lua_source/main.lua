-- The minimal game: one screen with a badge and a button from the game's own
-- atlas, and a label on the button counting its taps. The host runs this file
-- once, calls "start", then every frame "update", "LateUpdate" and
-- "FixedUpdate", and "Stop" when the game ends.
local taps = 0
local frames = 0

function start()
    print("minimal: start")
    -- The screen's template comes from the game's bundle, loaded across
    -- frames; the callback gets the template (nil when it cannot be loaded).
    AsyncResLoader.LoadGameObjectFromBundle("minimal/screen.mirel3d", function(template)
        if not template then
            print("minimal: the screen's bundle did not load")
            return
        end
        local screen = BrimTools.AddChild(nil, template)
        local button = screen.transform:Find("Button").gameObject
        local label = UILabel.Create(button, "Taps: 0", 32, "semibold")
        label.depth = 2
        button:GetComponent(UIButton.GetClassType()):BindClickEvent(function()
            taps = taps + 1
            label.text = "Taps: " .. taps
            print("minimal: taps " .. taps)
        end)
        -- The loading panel stays until the game closes it: now, as the
        -- game's screen is there.
        if UILoadPanel.Instance then UILoadPanel.Instance:Destroy() end
        print("minimal: screen ready")
    end)
end

function update()
    frames = frames + 1
end

function LateUpdate()
end

function FixedUpdate()
end

-- The window manager is ready (called once, after "start").
function OnCreateUiManager()
end

-- Game messages would arrive here; this game connects to no server.
function OnNetRecv(msgType, netId)
end

function Stop()
    print("minimal: stop with " .. taps .. " taps")
end
