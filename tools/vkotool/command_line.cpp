/*
 * Turns the words after a command's name into options and operands, which the command then asks
 * for by name. Parse goes through the words once, looks each option up in the command's own table
 * and then in the shared one, and appends name and value to `given_`; Has, Value and Values search
 * that list in order. A mistake in the words comes back as a Problem, while a query for an
 * undeclared name throws. The names and the table are kept as views and the input as a pointer, so
 * all of them must outlive the CommandLine.
 */
#include "tools/vkotool/command_line.h"

#include <istream>
#include <ostream>
#include <stdexcept>
#include <streambuf>

namespace vko {
namespace {

constexpr OptionSpec kEveryCommand[] = {kHelpOption, kQuietOption};

std::string Shown(const OptionSpec& o) { return "--" + std::string(o.name); }

// A buffer that takes every byte and keeps none.
class Discard : public std::streambuf {
 protected:
  // Returning end-of-file here would put the stream into a failed state; not_eof gives another
  // value even when `c` is end-of-file itself.
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

const OptionSpec* CommandLine::Find(std::string_view name) const {
  for (const OptionSpec& o : options_) {
    if (o.name == name) return &o;
  }
  for (const OptionSpec& o : kEveryCommand) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

const OptionSpec* CommandLine::FindLetter(char letter) const {
  for (const OptionSpec& o : options_) {
    if (o.letter == letter) return &o;
  }
  for (const OptionSpec& o : kEveryCommand) {
    if (o.letter == letter) return &o;
  }
  return nullptr;
}

// A name the command never declared is a slip of its code, not of the user.
const OptionSpec& CommandLine::Declared(std::string_view name) const {
  const OptionSpec* o = Find(name);
  if (o == nullptr)
    throw std::logic_error("the option --" + std::string(name) + " is not declared");
  return *o;
}

bool CommandLine::Has(std::string_view name) const {
  const OptionSpec& o = Declared(name);
  for (const auto& [given, value] : given_) {
    if (given == o.name) return true;
  }
  return false;
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
  const OptionSpec& o = Declared(name);
  // Parse leaves a single entry for an option that does not repeat; for one that does, the last
  // entry wins.
  std::optional<std::string> last;
  for (const auto& [given, value] : given_) {
    if (given == o.name) last = value;
  }
  return last;
}

std::vector<std::string> CommandLine::Values(std::string_view name) const {
  const OptionSpec& o = Declared(name);
  std::vector<std::string> all;
  for (const auto& [given, value] : given_) {
    if (given == o.name) all.push_back(value);
  }
  return all;
}

std::ostream& CommandLine::Summary(std::ostream& out) const {
  // Static, so the returned stream stays valid after the CommandLine is gone. The buffer comes
  // first because the stream is built on it.
  static Discard discard;
  static std::ostream nowhere(&discard);
  return quiet() ? nowhere : out;
}

Result<CommandLine> CommandLine::Parse(std::span<const OptionSpec> options,
                                       const std::vector<std::string>& args, std::istream& input,
                                       bool optionsBeforeOperands) {
  CommandLine line;
  line.options_ = options;
  line.input_ = &input;
  // Records option `o`, said as `said`: its value is `inlineValue` when the
  // word held one, else the next word.
  size_t i = 0;
  // Captures `i` by reference: taking the next word as a value advances the outer loop too, so
  // that word is not read again as an option or operand.
  const auto take = [&](const OptionSpec& o, std::string_view said,
                        std::optional<std::string> inlineValue) -> Status {
    if (o.value.empty()) {
      // For a long option `said` is the whole word, so "--trim=yes" is cut at the "=" and reported
      // as "--trim".
      if (inlineValue)
        return Problem{std::string(said.substr(0, said.find('='))) + " takes no value"};
      line.given_.emplace_back(o.name, std::string());
      return Status::Done();
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        return Problem{std::string(said) + " needs a value (" + Shown(o) + " " +
                       std::string(o.value) + ")"};
      }
      inlineValue = args[++i];
    }
    // Dropping the earlier entry makes the last value win: "-o one --output=two" leaves only
    // "two".
    if (!o.repeats) {
      std::erase_if(line.given_, [&](const auto& g) { return g.first == o.name; });
    }
    line.given_.emplace_back(o.name, std::move(*inlineValue));
    return Status::Done();
  };

  bool optionsEnded = false;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The optionsEnded test must come first, or a second "--" would be taken as a separator
    // instead of an operand. An empty word is an operand as well.
    if (optionsEnded || a == "-" || a.size() < 2 || a[0] != '-') {
      line.operands_.push_back(a);
      if (optionsBeforeOperands) optionsEnded = true;
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a[1] == '-') {
      // The first "=" divides the word, so a value may hold more of them: "--output=x=y" has "="
      // at 8, the six characters from 2 as its name, and the value "x=y".
      const size_t eq = a.find('=');
      const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const OptionSpec* o = line.Find(name);
      if (o == nullptr) return Problem{"unknown option --" + name};
      std::optional<std::string> value;
      if (eq != std::string::npos) value = a.substr(eq + 1);
      if (const Status s = take(*o, a, std::move(value)); !s) return Problem{s.problem()};
    } else {
      // Letters: flags bundled, the first one that takes a value ends the
      // word and takes the rest of it, if any, as its value.
      for (size_t at = 1; at < a.size(); ++at) {
        const OptionSpec* o = line.FindLetter(a[at]);
        if (o == nullptr) return Problem{"unknown option -" + std::string(1, a[at])};
        const std::string said = "-" + std::string(1, a[at]);
        if (o->value.empty()) {
          if (const Status s = take(*o, said, std::nullopt); !s) return Problem{s.problem()};
          continue;
        }
        std::optional<std::string> value;
        // In "-tof" the letter "o" at position 2 takes "f". In "-to" nothing is left, so the value
        // stays unset and `take` turns to the next word.
        if (at + 1 < a.size()) value = a.substr(at + 1);
        if (const Status s = take(*o, said, std::move(value)); !s) return Problem{s.problem()};
        break;
      }
    }
  }
  return line;
}

}  // namespace vko
