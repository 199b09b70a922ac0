-- A panel that shows the scripted widgets at work: it runs a batch of four loading steps on its
-- own loading bar, fills a long reusable list whose rows say their number, and lays out a tag
-- cloud. Its widgets are handed to it in `list` and `tags` when the host binds it.
local WidgetShowcase = { rows = 10000, tags = { "", "", "" } }
WidgetShowcase.__index = WidgetShowcase

function WidgetShowcase.new(proto)
  return setmetatable({ steps = 0 }, proto)
end

function WidgetShowcase:Start()
  for i = 1, 4 do
    self.cs:AddLoadingTask(function() self.steps = self.steps + 1 end, "step " .. i, "{1}: {0}%")
  end
  if self.list then self.list:Initialize(WidgetShowcase.rows) end
  if self.tags then
    for i, name in ipairs(WidgetShowcase.tags) do self.tags:AddTag(i, name, i - 1) end
    self.tags:Show()
  end
end

-- One row of the list: told which data item it shows now.
local ShowcaseRow = {}
ShowcaseRow.__index = ShowcaseRow

function ShowcaseRow.new(proto)
  return setmetatable({}, proto)
end

function ShowcaseRow:Awake()
  self.label = self.cs:GetText("Label")
end

function ShowcaseRow:StartRenderReuseScrollViewItem(index)
  self.index = index
  if self.label then self.label.text = "row " .. index end
end

function ShowcaseRow:EndRenderReuseScrollViewItem()
  self.index = nil
end

WidgetShowcase.Row = ShowcaseRow
return WidgetShowcase
