#pragma once
// The script host's build constants.

class LuaConst {
 public:
  // Chooses the 64-bit or the 32-bit script bundles.
  static constexpr bool isX64 = sizeof(void*) > 4;
  static inline bool openLuaSocket = true;
  // No remote script debugger is ever connected.
  static inline bool openLuaDebugger = false;
};
