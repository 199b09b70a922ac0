#pragma once
// The editor benchmarks' start: the physics settings, the loaders and the script host kept across
// scenes, and the component table, as the client sets them up before a map editor scene.

// False when the content cannot be read (RT_PACKAGE_DIR unset). With `panels`, the UI loader too,
// so an editor scene shows its panels and a capture scene its canvas.
bool StartEditorLoaders(bool panels);
