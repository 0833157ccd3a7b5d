// The session trace: every request line and its answer, written as they pass, with secrets
// masked so that a trace can be shared when a call misbehaves.
#pragma once

#include <fstream>
#include <string>

#include "session.h"

namespace tlx::host {

// "Password=...;", "PWD=...;" (either case) and the password of "scheme://user:password@host"
// become "***".
std::string maskConnectionSecrets(std::string text);
// A request with string arguments of parameters whose names say password, and values of
// variables whose names do, masked; every other string has its connection secrets masked.
Answer maskRequest(const Answer& request);
// An answer with the same rules applied to its values and changed variables.
Answer maskAnswer(const Answer& answer);

class Trace {
 public:
  // Opens (truncates) `path`; throws std::runtime_error when it cannot.
  Trace(const std::string& path, int maxDepth);
  void request(const std::string& line);
  void answer(const Answer& answer);

 private:
  std::ofstream out_;
  int maxDepth_;
};

}  // namespace tlx::host
