// Where a command's output goes (rules in output_target.h).
#include "platform/output_target.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace vko {
namespace {

namespace fs = std::filesystem;

// Links are followed at most this often, as the kernel does.
constexpr int kMostLinks = 40;

}  // namespace

Result<OutputTarget> ResolveOutput(const std::string& output) {
  OutputTarget target;
  if (output == "-") {
    target.kind = OutputTarget::Kind::kStandardOutput;
    return target;
  }
  std::error_code ec;
  const fs::file_status named = fs::status(output, ec);
  // status follows links, so a link to a FIFO also ends here with its name as given; a missing
  // name fails all three tests and goes on as a file.
  if (fs::is_fifo(named) || fs::is_character_file(named) || fs::is_socket(named)) {
    target.kind = OutputTarget::Kind::kStream;
    target.path = output;
    return target;
  }
  fs::path path(output);
  // A relative target counts from the link's own directory: out/a pointing to b becomes out/b. The
  // loop ends at the first name that is no link, which need not exist.
  for (int links = 0; fs::is_symlink(fs::symlink_status(path, ec)); ++links) {
    if (links == kMostLinks) return Problem{output + ": too many symbolic links"};
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return Problem{output + ": " + ec.message()};
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    return Problem{output + " is no file that can be written"};
  }
  // A bare name such as x.txt has an empty parent, which is_directory would not accept.
  const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!fs::is_directory(dir, ec)) return Problem{"there is no directory for " + output};
  target.kind = OutputTarget::Kind::kFile;
  target.path = path.lexically_normal().string();
  target.directory = fs::absolute(dir, ec).lexically_normal().string();
  return target;
}

HostTempDirectory::HostTempDirectory() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "vko-output-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern is the real name only after success.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

HostTempDirectory::~HostTempDirectory() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

bool CopyToOutput(const std::string& from, const OutputTarget& target, std::ostream& out) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  if (target.kind == OutputTarget::Kind::kStandardOutput) {
    // Inserting an empty buffer sets failbit, so without this peek an empty file would count as a
    // failed write.
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    out.flush();
    return static_cast<bool>(out);
  }
  std::ofstream stream(target.path, std::ios::binary | std::ios::out);
  if (in.peek() != std::ifstream::traits_type::eof()) stream << in.rdbuf();
  // close writes out what is still buffered and sets failbit on failure, so the state is read only
  // afterwards.
  stream.close();
  return static_cast<bool>(stream);
}

}  // namespace vko
