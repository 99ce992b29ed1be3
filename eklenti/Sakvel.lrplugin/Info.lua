--[[
Sakvel for Lightroom Classic: search the catalog in everyday language, find similar
photos and groups of near-identical photos with the Sakvel application on this computer.
The application installs this folder into Lightroom's plug-in folder, keeps it at its
own version by the VERSION line below, and rewrites the five menu titles for its
interface language.
]]

return {
	LrSdkVersion = 10.0,
	LrSdkMinimumVersion = 10.0,
	LrToolkitIdentifier = 'sakvel.lrplugin',
	LrPluginName = 'Sakvel',

	LrLibraryMenuItems = {
		{ title = 'Search in Everyday Language…', file = 'Ara.lua' },
		{ title = 'Find Similar', file = 'Benzer.lua' },
		{ title = 'Find Similar Groups…', file = 'Gruplar.lua' },
		{ title = 'Bring Sorted Results to Front', file = 'OneGetir.lua' },
		{ title = 'Sync Photo List', file = 'KareListesi.lua' },
	},

	VERSION = { major = 1, minor = 0, revision = 0, build = 1, display = '1.0.0' },
}
