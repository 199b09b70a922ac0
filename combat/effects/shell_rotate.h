#pragma once
// A spent shell spins as it is thrown out, and stops spinning when it is put away.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class ShellRotate : public rt::ScriptBehaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
  rt::Ref<rt::Rigidbody> m_pRigidbody;
};
