-- The radar under the chat window: a polygon widget (a six-pointed star of
-- two triangles, drawn by its own mesh) between a blue picture below it and
-- a model above it, the model being an ordinary mesh renderer that a depth
-- helper slots into the widgets' order; and a strip over the middle whose
-- texture scrolls sideways. The pieces come from the screen bundle's
-- "Radar" template; the script adds the polygon.
local DemoRadar = {}

function DemoRadar.Load(parent)
    AsyncResLoader.LoadGameObjectFromBundle("demo/screen.mirel3d", "Radar", false, function(template)
        if not template then return end
        local go = BrimTools.AddChild(parent, template)
        local poly = UIPolygon.Create(go, {Vector2.New(0, 40), Vector2.New(-36, -22), Vector2.New(36, -22),
                                           Vector2.New(0, -40), Vector2.New(36, 22), Vector2.New(-36, 22)})
        poly.gameObject.name = "radar"
        poly.transform.localPosition = Vector3.New(-2, -118, 0)
        poly.depth = 21
        poly.color = Color.New(0.3, 1, 0.45, 0.9)
        local model = go.transform:Find("Model").gameObject
        local helper = UIDepthHelper.Begin(model, false)
        print(string.format("demo: radar %dx%d at depth %d between depths 20 and %d", poly.width, poly.height,
                            poly.depth, helper.depth))
    end)
end

return DemoRadar
