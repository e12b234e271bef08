// vkotool create: a new, empty database from a text description.
#include <fstream>
#include <sstream>

#include "engine/create_database.h"
#include "engine/repair/check_database.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/description.h"
#include "tools/vkotool/replace_database.h"

namespace vko {
namespace {

constexpr OptionSpec kCreateOptions[] = {kReplaceOption};

int RunCreate(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

extern const Command kCreateCommand;
const Command kCreateCommand = {
    "create",
    "create a new, empty database from a text description",
    "Usage: vkotool create [--replace] DESCRIPTION DIR\n"
    "\n"
    "Creates the database described in the file DESCRIPTION (\"-\": the standard\n"
    "input) in the directory DIR (made when missing): its definition file, an\n"
    "empty master file, an empty file for each detail file and an empty key index.\n"
    "An existing database of the same name in DIR is refused; --replace removes\n"
    "every file of it first (unless another program has it open), and its records\n"
    "are lost.\n"
    "\n"
    "The description is a UTF-8 text, one statement a line, \"#\" starting a comment:\n"
    "\n"
    "  database NAME            base name of the files, 1 to 8 letters or digits\n"
    "  title TEXT               the database title, up to 30 characters; in\n"
    "                           double quotes it may hold \"#\" and outer blanks\n"
    "  field NAME TYPE [WIDTH]  a field of the master record, or of the detail\n"
    "                           file declared last\n"
    "  detail ORDER             starts a detail file whose chains are kept in\n"
    "                           A (ascending) or D (descending) order of its first\n"
    "                           field, or E (entry order: new records first)\n"
    "\n"
    "Field types: C character (width 1 to 80), D date (width 10, may be left out),\n"
    "0 to 4 a number with that many decimals (width 2 to 14, decimals at most\n"
    "width - 3). Field names have 1 to 16 characters, begin with a letter and hold\n"
    "no blank and none of + - * / = @ ( ). The first field is the key field and is\n"
    "a character field. A database has at most 90 fields and 8 detail files.\n"
    "\n"
    "Example (tools/vkotool/samples/customer.txt has a longer one):\n"
    "\n"
    "  database PARTS\n"
    "  title    Parts list\n"
    "  field PARTNO   C 8\n"
    "  field NAME     C 30\n"
    "  field PRICE    2 10\n"
    "  detail A\n"
    "  field DELIVERED D\n"
    "  field QUANTITY  0 6\n",
    kCreateOptions,
    RunCreate,
};

namespace {

// In bytes: 1 << 20 is 1,048,576, the 1 MB of the error message.
constexpr std::streamsize kLargestDescription = 1 << 20;

// Reads and parses the whole description before it touches the directory, so a faulty description
// neither makes DIR nor removes an existing database. After that come the refusal or removal of
// old files, the creation, and a check of the result.
int RunCreate(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = line.operands();
  if (args.size() != 2)
    return UsageError(kCreateCommand, "give a description file and a directory", err);
  const std::string& path = args[0];
  const std::string& dir = args[1];

  std::ifstream file;
  // Binary mode hands the bytes to the parser unchanged, line endings included. For "-" the file
  // stays unopened and line.input() is read instead.
  if (!IsStandardStream(path)) file.open(path, std::ios::binary);
  std::istream& in = IsStandardStream(path) ? line.input() : file;
  // A failed open sets the stream's fail state, so this one test covers a missing or unreadable
  // file as well as an input that has already failed.
  if (!in) {
    err << "vkotool create: cannot read the description " << path << "\n";
    return kExitFailure;
  }
  // One byte more than the limit, so that size can be told from excess: a text of 1,048,576 bytes
  // is accepted, while a longer one fills the extra byte and is refused below without being read
  // to its end.
  std::string text(static_cast<size_t>(kLargestDescription) + 1, '\0');
  in.read(text.data(), kLargestDescription + 1);
  text.resize(static_cast<size_t>(in.gcount()));
  // A text shorter than the buffer leaves the eof and fail bits set, which is the normal case
  // here; therefore only bad() is taken as a read error.
  if (in.bad() || static_cast<std::streamsize>(text.size()) > kLargestDescription) {
    err << "vkotool create: " << path << " is no description (unreadable or larger than 1 MB)\n";
    return kExitFailure;
  }
  const DescriptionResult parsed =
      ParseDescription(text, IsStandardStream(path) ? "standard input" : path, TodayStoredDate());
  if (!parsed.ok) {
    err << "vkotool create: " << parsed.error << "\n";
    return kExitFailure;
  }
  const Description& d = parsed.description;

  // With true, a missing directory is made, parents included.
  std::unique_ptr<Dos> dos = OpenDirectory(dir, true);
  // Any one file of the database counts, not just the definition, so leftovers of an incomplete
  // database are also refused or, with --replace, removed.
  const std::string existing = ExistingDatabaseFile(*dos, kToolDrive, d.databaseName);
  if (!MayWrite(kCreateCommand, line, !existing.empty(), dir + "/" + existing, err)) {
    return kExitFailure;
  }
  if (!existing.empty()) {
    // Must succeed before CreateDatabase runs; on a problem, such as a file another program has
    // open, the command stops here and creates nothing.
    if (const Status s = RemoveDatabaseFiles(*dos, kToolDrive, d.databaseName); !s) {
      err << "vkotool create: " << dir << "/" << d.databaseName << ": " << s.problem()
          << "; nothing was written\n";
      return kExitFailure;
    }
  }
  CreateDatabase(*dos, kToolDrive, d.databaseName, d.definition);
  // Examines the files just written with the general database check, so success is reported only
  // for a database that passes it. When it does not pass, the problems are listed and this path
  // leaves the files where they are.
  const CheckReport report = CheckDatabase(*dos, kToolDrive, d.databaseName);
  if (!report.clean()) {
    for (const std::string& p : report.problems) err << "  " << p << "\n";
    err << "vkotool create: the new database does not check clean\n";
    return kExitFailure;
  }
  const int fields = d.definition.fieldCount;
  const int details = d.definition.detailFileCount;
  line.Summary(out) << "created " << dir << "/" << d.databaseName << ": " << fields
                    << (fields == 1 ? " field, " : " fields, ") << details
                    << (details == 1 ? " detail file\n" : " detail files\n");
  return kExitOk;
}

}  // namespace
}  // namespace vko
