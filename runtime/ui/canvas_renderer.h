#pragma once
// Draws canvases through the rasteriser's draw lists: overlay canvases onto the screen buffer after
// the cameras, camera canvases with their camera, world-space canvases with every camera whose
// culling mask holds their layer. Graphics draw in hierarchy order; canvases by sorting order.
// Rectangular masks clip axis-aligned quads; text is drawn as one box per character advance.
namespace rt {

class Camera;
class DrawList;

class CanvasRenderer {
 public:
  // Adds what `camera` (null: the overlay pass) sees of the canvases.
  static void Draw(const Camera* camera, DrawList& list);
  // Hooks the canvases into the render loop (done when the first canvas wakes).
  static void EnsureRegistered();
};

}  // namespace rt
