#pragma once
// Which thread is the game thread.
namespace rt {
// True on the thread that runs the frame loop (the thread that first called MarkGameThread).
bool IsGameThread();
// Makes the calling thread the game thread (the engine does this when it starts; tests may too).
void MarkGameThread();
}  // namespace rt
