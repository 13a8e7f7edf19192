-- A packaged test game for the recycling list: 100 cells of 50 in a
-- 300-high view under the window manager's UI root, stepped by the client's
-- own per-frame pass. The fill notes the frame each cell was filled on; the
-- game prints the fills of the opening, of a rest, and of a forced jump to
-- cell 60. The test reads the lines.
local frames = 0
local view
local fills = {}
local spec = "unset"

local function Report(what)
    local parts = {}
    for _, f in ipairs(fills) do parts[#parts + 1] = f.index .. "@" .. f.frame end
    print("scroll game: " .. what .. " " .. table.concat(parts, ","))
    fills = {}
end

function start()
    local root = GameUIManager.instance.uiRoot
    local holder = BrimTools.AddChild(root)
    holder.name = "ScrollGameHolder"
    local cell = UITexture.Create(holder)
    cell.width = 100
    cell.height = 50
    cell.gameObject.name = "ScrollGameCell"
    local label = UILabel.Create(cell.gameObject, "", 20, "semibold")
    label.gameObject.name = "caption"
    view = UIScrollViewSystem.Create(holder, Vector2.New(100, 300), Vector2.New(100, 50), 100, 1, cell.gameObject,
        function(go, index, caption)
            fills[#fills + 1] = {index = index, frame = frames}
            -- The component list's piece reaches the fill as the clone's own label.
            spec = tostring(caption ~= nil and caption.gameObject.transform.parent == go.transform)
            caption.text = "cell " .. index
        end, "caption|UILabel", 360)
    print("scroll game: created " .. tostring(view ~= nil))
end

function update()
    frames = frames + 1
    if frames == 20 then
        Report("opening")
        print("scroll game: spec " .. spec)
    elseif frames == 60 then
        Report("resting")
        view:MoveTo(60, true)
    elseif frames == 100 then
        Report("jump")
        print("scroll game: first " .. view:GetFirstCellIndex() .. " of " .. view.CellCount)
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
