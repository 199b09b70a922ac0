#pragma once
// The start-up components of a headless run, as the first scene holds them: the resources
// manager (whose loaders register our script bundles and read the UI bundles), the ad manager and
// its listener, the UI canvas the scripts open their panels in (five layers under "Root", the UI
// manager and the dialog service), and the script host, which starts the scripts at the first frame.
#include <string>

namespace StartUp {

// Builds them unless the script host exists. The start-up object lives across scenes; the canvas
// does too with `canvasAcrossScenes`, else it belongs to the active scene.
void Build(bool canvasAcrossScenes = false);

// The physics in force, as --verbose prints it: the solver's iterations and whether each
// fighter's parts are kept from colliding with each other.
std::string PhysicsLine();

}  // namespace StartUp
