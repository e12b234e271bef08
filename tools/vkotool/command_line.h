// The command line of a vkotool command, read by one parser for every
// command.
//
// A command declares its options in one table of `OptionSpec`; --help (-h)
// and --quiet (-q) belong to every command besides. The forms are those of
// the GNU tools:
//
//   --name            a flag
//   --name=VALUE      an option with its value in the same word
//   --name VALUE      ... or in the next word, whatever that word begins with
//   -x  -xVALUE  -x VALUE   the same by the option's letter; flags by their
//                     letters may be bundled (-qh)
//   --                the end of the options: every later word is an operand
//   -                 an operand (standard input or output where a file is
//                     named)
//
// Options and operands may come in any order (for a command that hands its
// later words on to another program, options end at the first operand). A
// long name is matched whole,
// never by an abbreviation, so that an option added later cannot make an
// abbreviation in somebody's script ambiguous. An option given twice keeps
// its last value unless its table entry says it repeats.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace vko {

struct OptionSpec {
  std::string_view name;        // the long name, without "--"
  char letter = 0;              // the short name, 0 for none
  std::string_view value = {};  // how the value is called ("FILE"); empty for a flag
  bool repeats = false;         // every value is kept, in order
};

// The options of every command.
inline constexpr OptionSpec kHelpOption = {"help", 'h'};
inline constexpr OptionSpec kQuietOption = {"quiet", 'q'};
// The option of every command that writes a named file: an existing file is
// refused without it.
inline constexpr OptionSpec kReplaceOption = {"replace"};

// Whether a file operand stands for the standard input or output.
inline bool IsStandardStream(std::string_view path) { return path == "-"; }

class CommandLine {
 public:
  // The operands, in order, without the options.
  const std::vector<std::string>& operands() const { return operands_; }

  // Whether the option `name` (a name of the table) was given.
  bool Has(std::string_view name) const;
  // Its last value; nullopt when it was not given.
  std::optional<std::string> Value(std::string_view name) const;
  // All its values, in order.
  std::vector<std::string> Values(std::string_view name) const;

  bool quiet() const { return Has(kQuietOption.name); }
  bool replace() const { return Has(kReplaceOption.name); }

  // Where the summary goes: `out`, or nowhere with --quiet.
  std::ostream& Summary(std::ostream& out) const;

  // The standard input of the run.
  std::istream& input() const { return *input_; }

  // Reading a command line; tests build one this way too. With
  // `optionsBeforeOperands` every word from the first operand on is an
  // operand.
  static Result<CommandLine> Parse(std::span<const OptionSpec> options,
                                   const std::vector<std::string>& args, std::istream& input,
                                   bool optionsBeforeOperands = false);

 private:
  const OptionSpec* Find(std::string_view name) const;
  const OptionSpec* FindLetter(char letter) const;
  const OptionSpec& Declared(std::string_view name) const;

  std::span<const OptionSpec> options_;
  std::vector<std::pair<std::string_view, std::string>> given_;  // name, value
  std::vector<std::string> operands_;
  std::istream* input_ = nullptr;
};

}  // namespace vko
