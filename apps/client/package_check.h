#pragma once
// The package the client was pointed at, checked before anything runs on it.
#include <string>

// Why the offline fight cannot start on the package with `map` as its map (empty: any map the
// user names, checked apart): one line naming the file and the reason; "" when it can. It opens the built-in resources
// and every bundle the manifest lists, loads the character template and reads the packaged maps. What the checks log
// stays off the console (the one line says it); a check that passes says its log again.
std::string CheckPackage(const std::string& map);
