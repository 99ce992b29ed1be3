-- Loads the plug-in's description as Lightroom does and checks what Lightroom needs
-- from it: the toolkit fields, the five library menu entries and the version table.
local yol = assert(arg[1], "usage: lua InfoKontrol.lua <Info.lua>")
local info = dofile(yol)
assert(type(info) == "table", "Info.lua must return a table")
assert(type(info.LrSdkVersion) == "number", "LrSdkVersion")
assert(type(info.LrToolkitIdentifier) == "string" and #info.LrToolkitIdentifier > 0, "LrToolkitIdentifier")
assert(type(info.LrPluginName) == "string", "LrPluginName")
local menuler = assert(info.LrLibraryMenuItems, "LrLibraryMenuItems")
local beklenen = { "Ara.lua", "Benzer.lua", "Gruplar.lua", "OneGetir.lua", "KareListesi.lua" }
assert(#menuler == #beklenen, "five menu entries")
for i, dosya in ipairs(beklenen) do
	assert(menuler[i].file == dosya, "menu entry " .. i .. " names " .. dosya)
	assert(type(menuler[i].title) == "string" and #menuler[i].title > 0, "menu entry " .. i .. " has a title")
end
local v = assert(info.VERSION, "VERSION")
for _, alan in ipairs({ "major", "minor", "revision" }) do
	assert(math.type(v[alan]) == "integer", "VERSION." .. alan)
end
print("Info.lua ok: " .. info.LrPluginName .. " " .. (v.display or ""))
