#pragma once
// The head icon and the head text bubble over a character.
#include "runtime/engine/component.h"

class HeadIcon : public rt::MonoBehaviour {};
class HeadWord : public rt::MonoBehaviour {};
