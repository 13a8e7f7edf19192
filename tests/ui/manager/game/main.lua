-- A packaged test game for the UI resource manager as the scripts reach it:
-- the clamped cache time, refused times, the preloads' parameter errors and
-- an unknown preload type; it reports what it sees on its third frame.
local frames = 0

function start()
    print("resources game: started")
end

function update()
    frames = frames + 1
    if frames == 3 then
        UIResourceManager.ResCacheTime = 10
        print("resources game: low " .. UIResourceManager.ResCacheTime)
        UIResourceManager.ResCacheTime = 500
        print("resources game: high " .. UIResourceManager.ResCacheTime)
        UIResourceManager.ResCacheTime = 0 / 0
        print("resources game: after nan " .. UIResourceManager.ResCacheTime)
        local m = UIResourceManager.instance
        print("resources game: instance " .. tostring(m ~= nil))
        m:PreLoadDefaultAtlas("", "x")
        m:PreloadDefaultIcon("Icons", "")
        m:PreLoadRes("Nothing", "Sound")
        m:SetResCacheTime("AnAtlas", -1)
        print("resources game: min " .. UIResourceManager.MinResCacheTime .. " icon " .. UIResourceManager.IconCacheTime)
    end
end
