// The fourteen body parts by type, apart from the character classes so that code
// naming a part need not see them.
#pragma once

struct BodyParts {
  enum Type : int { H = 0, N, AL, EL, HL, AR, ER, HR, T, Hip, LL, KL, LR, KR, Max };
};
