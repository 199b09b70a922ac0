-- The panel and widget prototypes by name. A panel's script object is made by its prototype's
-- "new" when the host binds the panel; its functions are reached through the metatable.
local BattleLog = require "UI/Panel/BattleLog"
local WidgetShowcase = require "UI/Panel/WidgetShowcase"

_PANEL_LIST = {
  UIPanelBattleLog = BattleLog,
  UIPanelWidgetShowcase = WidgetShowcase,
}
_COMPONENT_LIST = {
  ShowcaseRow = WidgetShowcase.Row,
}

-- Dialogs: the host asks, the scripts draw. Until a dialog panel exists the request is written
-- to the battle log with its texts (titles first, as the host sends them), and kept in Dialogs
-- ({kind, texts} in order of asking): nobody presses a headless client's buttons, so its host
-- reads them there.
Dialogs = {}
local function Dialog(kind)
  return function(...)
    local args = { ... }
    local texts = {}
    for _, v in ipairs(args) do
      if type(v) == "string" then texts[#texts + 1] = v end
    end
    Dialogs[#Dialogs + 1] = { kind = kind, texts = texts }
    BattleLog.Say(kind .. ": " .. table.concat(texts, " / "))
  end
end
for _, name in ipairs({ "ShowDialogOKDefaultSort", "ShowDialogOKSort", "ShowDialogOKCancleDefaultSort",
                        "ShowDialogYesNoDefaultSort", "ShowDialogYesNoSort" }) do
  Events.On("UI", name, Dialog(name))
end
Events.On("ui", "pop_msg", function(msg) BattleLog.Say(tostring(msg)) end)
