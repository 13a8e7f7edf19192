-- A loading view that keeps every call the host makes on it, in order, in
-- the table RecordedView, so the update's tests read what the panel showed.
RecordedView = { calls = {}, tips = {}, errTips = {}, updateTips = {}, simpleTips = {}, confirmSizes = {} }

local view = RecordedView

local function note(name, list, value)
    view.calls[#view.calls + 1] = name
    if list then list[#list + 1] = value end
end

function OpenPlatformLoadingView() note("OpenPlatformLoadingView") end
function ClosePlatformLoadingView() note("ClosePlatformLoadingView") end
function ShowPlatformTopTips(text) note("ShowPlatformTopTips", view.tips, text) end
function ShowPlatformErrTips(text) note("ShowPlatformErrTips", view.errTips, text) end
function ShowPlatformUpdateTips(text) note("ShowPlatformUpdateTips", view.updateTips, text) end
function ShowPlatformSimpleTipsPanel(text) note("ShowPlatformSimpleTipsPanel", view.simpleTips, text) end
function ClosePlatformSimpletipsPanel() note("ClosePlatformSimpletipsPanel") end
function ResetPlatformProcessbar() note("ResetPlatformProcessbar") end
function SetPlatformProcess(value) note("SetPlatformProcess") end
-- The prompt stays open until the test answers it through the host.
function ShowConfirmUpdateButton(show, size) note("ShowConfirmUpdateButton", view.confirmSizes, size) end
