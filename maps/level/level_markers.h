#pragma once
// Markers of level objects and of the character template that code tests for.
#include "runtime/engine/component.h"

// A kill-zone trigger: a character part inside it dies.
class Kill : public rt::MonoBehaviour {};
// The edge-death particle object of the character template.
class EdgeDieParticle : public rt::MonoBehaviour {};
