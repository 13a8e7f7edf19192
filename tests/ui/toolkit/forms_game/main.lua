-- A packaged test game for the form controls: an input field with a
-- placeholder and a limit, a toggle, a popup list; it reports what it sees
-- on its third frame.
local E = MirelEngine
local field, label, toggle, popup
local frames, changes, heard, popupChanges = 0, 0, "", 0

function start()
    local top = E.GameObject.New("UI Root")
    local panel = BrimTools.AddChildComp("UIPanel", top)
    field = BrimTools.AddChildComp("UIInput", panel.gameObject)
    label = UILabel.Create(field.gameObject, "Your name", 20)
    field.label = label
    field.characterLimit = 5
    field.onChangeCallBack = function() changes = changes + 1 end
    toggle = BrimTools.AddChildComp("UIToggle", panel.gameObject)
    local mark = toggle.gameObject:AddComponent(UIWidget.GetClassType())
    mark.width = 40
    mark.height = 40
    BrimTools.AddWidgetCollider(toggle.gameObject)
    toggle.onValueChange = function(v) heard = heard .. tostring(v) .. ";" end
    popup = BrimTools.AddChildComp("UIPopupList", panel.gameObject)
    popup:AddItem("Low")
    popup:AddItem("High")
    popup.onChangeCallBack = function() popupChanges = popupChanges + 1 end
    print("forms game: started")
end

function update()
    frames = frames + 1
    if frames ~= 3 then return end
    print("forms game: placeholder " .. label.text)
    field.value = "abcdefg"
    print("forms game: value " .. field.value)
    field.value = "abcde"
    field.value = "xy"
    print("forms game: changes " .. changes)
    toggle.gameObject:SendMessage("OnClick")
    print("forms game: toggle " .. tostring(toggle.value) .. " heard " .. heard)
    local before = popupChanges
    popup.value = "High"
    print("forms game: popup " .. popup.value .. " calls " .. (popupChanges - before))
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
