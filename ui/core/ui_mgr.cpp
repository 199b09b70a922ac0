#include "ui/core/ui_mgr.h"

#include "foundation/core/timers.h"

void UIMgr::Update() { Timers::ins()->TickAll(); }
