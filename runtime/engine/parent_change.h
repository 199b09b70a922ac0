#pragma once
// A wrapper around every parent change, for a layer above the engine that keeps state of the moved
// subtree across it: the UI keeps its rectangles' anchored positions, which live in the
// transforms' local positions.
namespace rt {

class Transform;

// Runs `change(context)` once (the parent change itself) with whatever it keeps around it.
using ParentChangeWrap = void (*)(Transform* moved, bool worldPositionStays, void (*change)(void*), void* context);
// One wrapper for the process; null for none.
void SetParentChangeWrap(ParentChangeWrap wrap);

}  // namespace rt
