#pragma once
// The inspector's look, built in code: the 21 editor templates the registry serves (rows,
// component editors, the object editor), the storage that holds them and the window. The shipped
// resource "MapEditorsMap" is written from these by tools/inspector_content.
#include <string>
#include <vector>

#include "editor_panels/inspector/editors_map.h"
#include "runtime/engine/template.h"

class InspectorWindow;

namespace inspector_look {

// Row heights in pixels.
constexpr float kRowHeight = 20;

// The templates by registry index (10: the range row, which the registry gives the range record).
std::vector<rt::Prefab*> MakeEditors();
// A storage component on a new inactive object, holding MakeEditors().
EditorsMapStorage* MakeStorage();
// A window filling `parent` (a canvas rectangle), whose panel stacks the editor it makes.
InspectorWindow* MakeWindow(rt::Component* parent, rt::Prefab* gameObjectEditor);

// Where the shipped templates live: the bundle of the editor templates and the resource.
constexpr const char* kBundle = kInspectorBundle;
constexpr const char* kFolder = "Inspector";

struct ContentFile {
  std::string path;  // below content/
  std::string text;
};
// The shipped content in file form: the editor templates and the window template in the bundle,
// and the resource "MapEditorsMap" whose storage names them.
std::vector<ContentFile> WriteContent();
// The asset path of a template of the bundle ("Assets/RawResources/Inspector/<name>.prefab").
std::string AssetPathOf(const std::string& name);

}  // namespace inspector_look
