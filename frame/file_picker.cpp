// The file picker.
#include "frame/file_picker.h"

#include "frame/common_block.h"
#include "frame/prompter.h"
#include "platform/dos_name.h"
#include "platform/kernel.h"
#include "platform/message_numbers.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

// Each entry takes four characters, three letters and a slash, so the entry at offset p is kind p
// / 4.
constexpr std::string_view kKinds = "EXT/CEL/LAB/REP/LTR/BRW/PRC/TBL/MSK/LNK/CPY/USE/INX";
constexpr size_t kKindNameWidth = 8;
constexpr size_t kFirstPartKinds = 6;  // names 0..5 fill message 32's first part

// Whether the file exists; nullopt for a name the platform refuses. Such a
// name is not handed on at all.
std::optional<bool> Exists(Kernel& kernel, const std::string& name) {
  DosName checked;
  if (CheckDosName(name, 'A', checked) != 0) return std::nullopt;
  try {
    return kernel.FileExists(name);
  } catch (const RunTimeError& e) {
    // The kernel may still refuse a name that passed the check above. These two errors count as
    // the same refusal; any other goes on to the caller.
    if (e.number == kBadFileNumber || e.number == kBadFileName) return std::nullopt;
    throw;
  }
}

PickResult Pick(Prompter& prompter, std::string_view pattern, bool ask) {
  Kernel& kernel = prompter.kernel();
  const CommonBlock& common = prompter.common();
  PickResult result;
  // This marker stands until a name or Esc replaces it, so the early returns below need not set
  // it.
  result.entry = common.noKeyMarker;

  kernel.NewLine();
  std::string heading = prompter.GetMessage(msg::kFilesOnDrive).first;
  if (const auto kind = FileKindOfPattern(pattern)) {
    const MessageParts names = prompter.GetMessage(msg::kFileKinds);
    heading = FileKindName(*kind, names.first, names.second) + ": " + heading;
  }
  kernel.ShowText(heading);
  kernel.NewLine();
  result.listed = kernel.ListFiles(pattern);
  if (result.listed == 0) {
    kernel.NewLine();
    prompter.ShowMessage(msg::kNoFiles);
    kernel.NewLine();
    kernel.NewLine();
    prompter.WaitSpace();
    kernel.NewLine();
    return result;
  }
  kernel.NewLine();
  if (!ask) {
    kernel.NewLine();
    return result;
  }
  const std::string continueText = prompter.GetMessage(msg::kSpaceBar).second;
  for (;;) {
    kernel.NewLine();
    prompter.ShowMessage(msg::kFileName);
    kernel.ShowText(continueText);
    const std::string entry = prompter.InputLine(8, 'F');
    kernel.NewLine();
    if (entry.empty()) continue;
    // Esc has to be tested before the file name is put together, or the marker itself would be
    // looked up as a file.
    if (entry == common.escapeMarker) {
      result.entry = entry;
      return result;
    }
    const std::optional<bool> exists = Exists(kernel, PickedFileName(pattern, entry));
    if (exists.value_or(false)) {
      result.entry = entry;
      return result;
    }
    if (!exists) kernel.ShowText("\a");
    kernel.PrinterOff();
    // Keys typed ahead are dropped here, so that they do not answer the repeated question.
    kernel.DiscardPendingInput();
  }
}

}  // namespace

PickResult PickFile(Prompter& prompter, std::string_view pattern) {
  return Pick(prompter, pattern, true);
}

PickResult ListFilesOnly(Prompter& prompter, std::string_view pattern) {
  return Pick(prompter, pattern, false);
}

std::optional<int> FileKindOfPattern(std::string_view pattern) {
  // Sizes are unsigned, so for a shorter pattern size() - 3 would wrap round.
  if (pattern.size() < 3) return std::nullopt;
  const std::string_view extension = pattern.substr(pattern.size() - 3);
  // Only whole entries of the table count: a match must start a kind name.
  for (size_t p = 0; p + 3 <= kKinds.size(); p += 4) {
    if (kKinds.substr(p, 3) == extension) return static_cast<int>(p / 4);
  }
  return std::nullopt;
}

// The names form one run of 8-character slots, cut after slot 5. Kind 7 starts at 56, which is
// past 48, so it is read at place 8 of the second part.
std::string FileKindName(int kind, std::string_view firstPart, std::string_view secondPart) {
  const size_t start = static_cast<size_t>(kind) * kKindNameWidth;
  std::string_view source = firstPart;
  size_t place = start;
  if (start >= kFirstPartKinds * kKindNameWidth) {
    source = secondPart;
    place = start - kFirstPartKinds * kKindNameWidth;
  }
  // substr throws when its start lies past the end, so a part that is too short gives an empty
  // view, which resize then fills with blanks.
  std::string name(place < source.size() ? source.substr(place, kKindNameWidth)
                                         : std::string_view{});
  name.resize(kKindNameWidth, ' ');
  return name;
}

// The entry takes the place of the star at position 2: "B:*.LNK" and "SALES" give "B:" + "SALES" +
// ".LNK". The entry is neither shortened nor checked here; Exists does the checking.
std::string PickedFileName(std::string_view pattern, std::string_view entry) {
  std::string name(pattern.substr(0, 2));
  name += entry;
  if (pattern.size() > 3) name += pattern.substr(3, 4);
  return name;
}

}  // namespace vko
