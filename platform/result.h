// The result of an operation that can meet an expected problem: a damaged
// file, a wrong description, a name that is not there. The problem is said in
// plain words, ready to be shown to the user. Run-time errors of the classic
// numbering (a disk that is full, a device error) are not results: they
// travel as RunTimeError to the program's one error handler.
//
//   Result<int> r = ...;            Status s = ...;
//   if (!r) Show(r.problem());      if (!s) Show(s.problem());
//   Use(r.value());
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vko {

// What went wrong, in words for the user.
struct Problem {
  std::string text;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT(google-explicit-constructor)
  Result(Problem problem) : state_(std::move(problem)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  // Empty when the result is a value.
  const std::string& problem() const {
    static const std::string kNone;
    return ok() ? kNone : std::get<Problem>(state_).text;
  }

 private:
  std::variant<T, Problem> state_;
};

// A result without a value: done, or a problem.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Problem problem)
      : problem_(std::move(problem.text)) {}  // NOLINT(google-explicit-constructor)
  static Status Done() { return Status(); }

  bool ok() const { return !problem_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Empty when done.
  const std::string& problem() const {
    static const std::string kNone;
    return problem_ ? *problem_ : kNone;
  }

 private:
  std::optional<std::string> problem_;
};

}  // namespace vko
