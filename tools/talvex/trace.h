// The session trace: every request line and its answer, written as they pass, with secrets
// masked so that a trace can be shared when a call misbehaves.
#pragma once

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tlx::host {

using Answer = nlohmann::ordered_json;

// "Password=...;", "PWD=...;" (either case) and the password of "scheme://user:password@host"
// become "***".
std::string maskConnectionSecrets(std::string text);

// The parameter names that a member of the object in a session variable declares.
using ParameterNames = std::function<std::vector<std::string>(const std::string& var, const std::string& member)>;

class Trace {
 public:
  // Opens (truncates) `path`; throws std::runtime_error when it cannot.
  Trace(const std::string& path, int maxDepth, ParameterNames parameterNames);
  void request(const std::string& line);
  void answer(std::string_view answer);

 private:
  void maskRequest(Answer& request);
  void maskAnswer(Answer& answer);
  // A value given as a password: masked, or when it is a variable, that variable is secret from
  // then on.
  void secret(Answer& value);
  // The arguments passed to parameters whose names say password.
  void maskArguments(Answer& request, const std::vector<std::string>& params);

  std::ofstream out_;
  int maxDepth_;
  ParameterNames parameterNames_;
  std::set<std::string> secretVars_;  // variables that were given a password
  bool secretResult_ = false;         // the request read a password
};

}  // namespace tlx::host
