-- A packaged test game for rich text: labels report their layouts (a line
-- break, a colour run, hostile markup), and a frame effect reports the
-- frames it showed; on frame 30 it says it is still running.
local E = MirelEngine
local frames, fx, seen, last = 0, nil, "", ""
local colour

local function rich(parent, name, text)
    local l = UIRichlabel.Create(parent, "", 400, 40)
    l.layoutCallback = function(_, w, h, lines)
        print("rich game: " .. name .. " lines " .. lines)
    end
    l.text = text
    return l
end

function start()
    local top = E.GameObject.New("UI Root")
    local panel = BrimTools.AddChildComp("UIPanel", top)
    local parent = panel.gameObject
    rich(parent, "break", "a<br>b")
    colour = rich(parent, "colour", '<font color="#FF000080">red</font>')
    rich(parent, "unclosed", string.rep("<b>", 30) .. "x")
    rich(parent, "nested", string.rep("<b>", 3000) .. "y" .. string.rep("</b>", 3000))
    fx = UIExFrameASprite.CreateFrameEffect("fx", parent, "effects", 3)
    print("rich game: started")
end

function update()
    frames = frames + 1
    if fx and fx.spriteName ~= last then
        last = fx.spriteName
        seen = seen .. last .. ";"
    end
    if frames == 5 then
        local node = colour.gameObject:GetComponentInChildren(UILabel.GetClassType())
        local c = node.color
        print(string.format("rich game: colour %.3f %.3f %.3f %.3f", c.r, c.g, c.b, c.a))
    end
    if frames == 30 then print("rich game: frame 30 frames " .. seen) end
end
