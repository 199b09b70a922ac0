#pragma once
// The screen as a player sees it, written to a PNG file: every camera and the canvases over them,
// rendered now (a headless client renders no frame of its own) and read back at the screen's size.
#include <string>

// False with `why` set when the picture cannot be encoded or written; the file is written whole
// or not at all.
bool WriteScreenPicture(const std::string& path, std::string& why);
