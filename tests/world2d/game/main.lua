-- A packaged test game for sprite groups, run by wclient on the demo's frame
-- bundle (made by the bundle tool): a group of its own plays a two-frame
-- animation once on one sprite and reports its end. Each step prints what
-- it saw; the test reads the log.
local camera, group
local frame, reports, shown = 0, 0, {}

local function QuadMesh()
    local mesh = MirelEngine.Mesh.New()
    mesh.vertices = {Vector3.New(-0.5, -0.5, 0), Vector3.New(0.5, -0.5, 0), Vector3.New(0.5, 0.5, 0),
                     Vector3.New(-0.5, 0.5, 0)}
    mesh.uv = {Vector2.New(0, 0), Vector2.New(1, 0), Vector2.New(1, 1), Vector2.New(0, 1)}
    mesh.triangles = {0, 2, 1, 0, 3, 2}
    return mesh
end

function start()
    camera = MirelEngine.Camera.New()
    camera.orthographic = true
    GameClient.RenderObj.instance:SetRenderCamera(camera)
    local shader = ShaderManager.GetInstance():FindShader("Z/Instancing/SpriteGroup")
    group = GameClient.RenderObjGroup.New(QuadMesh(), MirelEngine.Material.New(shader))
    group.Name = "sprite_test"
    group:AddModel("demo/sprite_atlas.mirel3d", function(name)
        -- Sprite 7 plays "twinkle" (frames 0 and 1) once, reporting 7.
        group:CommitBatch({2, 3, 7, 1, 0, 0, 0, 7, "twinkle", false, 1, 7})
        print("sprite test: frames loaded")
    end)
    print("sprite test: started")
end

function update()
end

function LateUpdate()
    frame = frame + 1
    group:UpdateFrame(MirelEngine.Time.deltaTime)
    GameClient.RenderObj.instance:Update(camera)
    GameClient.RenderObj.instance:Draw(camera)
    local report = group:GetCallback()
    if #report > 0 then
        reports = reports + 1
        print("sprite test: callback " .. table.concat(report, ","))
    end
    if frame == 100 then print("sprite test: " .. reports .. " reports in 100 frames") end
end

function FixedUpdate()
end

function OnCreateUiManager()
end

function OnNetRecv(msgType, netId)
end

function Stop()
end
