/*
 * Works out how the link, copy, mask, extract and selection files beside a database must read once
 * its fields have been renumbered, renamed, resized or deleted. One pass lists each kind on the
 * data drive, reads every file against the old definition, maps its field numbers through the
 * moves and, for links, copies and masks, reads or checks the result against the new definition.
 * Nothing is written here: new bytes and messages gather in one SpecUpdate for the caller to put
 * in place. A file that cannot follow the change is reported as left behind, and those of other
 * databases are passed over.
 */
#include "jobs/restructure/spec_update.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/browse_index.h"
#include "engine/extract.h"
#include "engine/extract_selection.h"
#include "jobs/export/export_format.h"
#include "jobs/export/link_spec.h"
#include "jobs/import/copy_spec.h"
#include "jobs/mask/mask.h"
#include "platform/text_file.h"
#include "values/left_behind.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko::restructure {
namespace {

std::string Trimmed(std::string_view s) { return std::string(Trim(s)); }

// Blanks at the ends and the case of letters do not count, so "shop " names SHOP.
bool SameName(std::string_view a, std::string_view b) { return Upper(Trim(a)) == Upper(Trim(b)); }

// A field's name without its padding dots.
std::string NameOf(const DatabaseDefinition& def, int f) {
  return BareFieldName(def.fields[static_cast<size_t>(f)]);
}

// Opened with records of one byte, so the size is a byte count and a single run from record 1
// takes the whole file. An empty file gives an empty string without a read.
std::string ReadBytes(Dos& dos, const std::string& name) {
  const auto file = dos.OpenExistingRecords(name, 1);
  std::string bytes;
  const int64_t size = file->Size();
  if (size > 0) file->ReadRun(1, static_cast<int>(size), bytes);
  return bytes;
}

// Lets text still in memory be read back as if it were a file. The reader owns a copy of the text,
// and the position is shared so that copies of the callback go on from the same place. At the end
// it hands over 0 bytes.
std::unique_ptr<TextReader> ReaderOf(const std::string& text) {
  auto at = std::make_shared<size_t>(0);
  return MakeItemReader([text, at](char* buffer, size_t size) -> size_t {
    const size_t n = std::min(size, text.size() - *at);
    std::copy_n(text.data() + *at, n, buffer);
    *at += n;
    return n;
  });
}

// "NAME, CITY" or "NAME" for a list of names.
std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The words for fields removed from a file and for numbers that moved.
std::string ChangeWords(const std::vector<std::string>& removed, bool moved,
                        const std::string& removedWords,
                        const std::vector<std::string>& more = {}) {
  // Only the parts that apply are joined: CITY removed and other numbers moved gives "the columns
  // removed: CITY; field numbers moved".
  std::vector<std::string> parts;
  if (!removed.empty()) parts.push_back(removedWords + " " + Listed(removed));
  if (moved) parts.push_back("field numbers moved");
  parts.insert(parts.end(), more.begin(), more.end());
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// Gathers the changes for one save. It keeps references to both definitions and to the moves, so
// these must outlive it, and its result is moved out, so one Updater serves one Run.
class Updater {
 public:
  Updater(Dos& dos, const std::string& dataDrive, const std::string& databaseName,
          const DatabaseDefinition& oldDef, const DatabaseDefinition& newDef,
          const FieldMoves& moves)
      : dos_(dos),
        drive_(dataDrive),
        db_(databaseName),
        old_(oldDef),
        new_(newDef),
        moves_(moves) {}

  // A file that cannot be read raises its run-time error, which stops the
  // save before anything is written: no file of the database is left
  // behind unseen.
  SpecUpdate Run() {
    // The listed names are used without a drive; each handler puts the drive in front to open the
    // file and reports the bare name.
    for (const std::string& f : dos_.List(drive_ + "*." + std::string(exporting::kLinkExtension))) {
      DoLink(f);
    }
    for (const std::string& f : dos_.List(drive_ + "*.CPY")) DoCopy(f);
    for (const std::string& f : dos_.List(drive_ + "*.MSK")) DoMask(f);
    for (const std::string& f : dos_.List(drive_ + "*." + std::string(kExtractExtension))) {
      DoExtract(f);
    }
    for (const std::string& f : dos_.List(drive_ + "*." + std::string(kSelectionExtension))) {
      DoSelection(f);
    }
    return std::move(out_);
  }

 private:
  // The new number of an old field, 0 when it was deleted. With field 3 deleted, 2 stays 2, 3
  // gives 0 and 4 gives 3. Numbers outside the old definition come back unchanged, so codes that
  // are not fields pass through.
  int Moved(int f) const {
    return f >= 1 && f <= old_.fieldCount ? moves_[static_cast<size_t>(f)] : f;
  }

  void Replace(const std::string& file, std::string bytes, const std::string& words) {
    out_.files.push_back({file, std::move(bytes)});
    out_.updated.push_back(file + ": " + words);
  }
  // For a file that could not be read under the old definition either: there is a message but no
  // new bytes.
  void Refused(const std::string& file, const std::string& why) {
    out_.leftBehind.push_back(file + ": " + why + "; left as it was");
  }

  // Whether the item file `file` names this database by its first text
  // item; a specification already left behind names it no longer.
  bool NamesThisDatabase(const std::string& file) {
    const auto in = dos_.OpenInput(drive_ + file);
    // An empty file has no first item to read and belongs to no database.
    if (in->AtEnd()) return false;
    const std::string name = in->ReadItem();
    return !LeftBehindReason(name) && SameName(name, db_);
  }

  void DoLink(const std::string& file) {
    using namespace exporting;
    if (!NamesThisDatabase(file)) return;
    const Result<LinkSpec> read = ReadLinkSpec(dos_, drive_ + file, old_);
    if (!read) return Refused(file, "already refused: " + read.problem());
    LinkSpec link = read.value();
    if (link.format == kFormatTable && link.columns.size() >= 2) {
      // Only reading adds this column. Left in, it would be written out and become a real one.
      link.columns.erase(link.columns.begin() + 1);  // the filler reading put in
    }
    // Copied after the filler is gone and before any renumbering: a link left behind is written
    // with its old columns.
    const LinkSpec before = link;
    std::vector<LinkColumn> kept;
    std::vector<std::string> removed;
    bool moved = false;
    std::optional<std::string> why;
    for (size_t i = 0; i < link.columns.size(); ++i) {
      LinkColumn column = link.columns[i];
      // A lookup column carries its field apart from its code, as the source of the lookup; other
      // columns have the field number as their code.
      const int field = column.code == kLookupColumn ? column.lookupField : column.code;
      // Codes of 0 and below that are not lookups name no field, so they stay as they are.
      if (field <= 0 && column.code != kLookupColumn) {
        kept.push_back(column);
        continue;
      }
      const int to = Moved(field);
      if (to == 0) {
        // The first column of a table is its key, and a table without it cannot be used, so the
        // whole link is given up instead of losing one column.
        if (i == 0 && link.format == kFormatTable) {
          why = "its key column was the field " + NameOf(old_, field) + ", which was deleted";
        }
        removed.push_back(NameOf(old_, field));
        continue;
      }
      if (column.code == kLookupColumn) {
        // The source of SOURCE(TABLE...): a number renumbered, a name renamed.
        const std::string text =
            column.expression.substr(std::min<size_t>(2, column.expression.size()));
        const size_t open = text.find('(');
        const std::string source = Trimmed(text.substr(0, open));
        const bool number =
            !source.empty() && source.find_first_not_of("0123456789") == std::string::npos;
        // A source in digits is a field number, so 4 becomes 3 when field 3 is deleted. Any other
        // source is a name and takes the field's name in the new definition, so a rename alone
        // already changes the link.
        const std::string now = number ? std::to_string(to) : NameOf(new_, to);
        if (now != source) {
          column.expression =
              column.expression.substr(0, std::min<size_t>(2, column.expression.size())) + now +
              text.substr(open);
          moved = true;
        }
      } else if (to != column.code) {
        column.code = to;
        moved = true;
      }
      kept.push_back(column);
    }
    // Some column with a code of 0 or above has to remain. This is asked only when a column was
    // removed, so a link that never had such a column is not blamed on the change.
    if (!why && !removed.empty() &&
        std::none_of(kept.begin(), kept.end(), [](const LinkColumn& c) { return c.code >= 0; })) {
      why = "every field it wrote (" + Listed(removed) + ") was deleted";
    }
    if (why) return LeaveLinkBehind(file, before, *why);
    // Nothing this link names has changed, so the file keeps its bytes and is not reported.
    if (removed.empty() && !moved) return;
    link.columns = kept;
    const std::string text = LinkSpecText(link);
    // The new text is parsed against the new definition before it is accepted, so a link that
    // would be refused later is left behind now with the reason.
    const Result<LinkSpec> check = ParseLinkSpecText(text, file, new_);
    if (!check) return LeaveLinkBehind(file, before, check.problem());
    Replace(file, text, ChangeWords(removed, moved, "the columns removed:"));
  }

  void LeaveLinkBehind(const std::string& file, exporting::LinkSpec link, const std::string& why) {
    // The reason takes the place of the database name. The columns stay as they were, and later
    // saves pass the file over because its first item no longer names the database.
    link.databaseName = LeftBehindName(Trimmed(link.databaseName), why);
    out_.files.push_back({file, exporting::LinkSpecText(link)});
    out_.leftBehind.push_back(file + ": " + why + "; it is refused until it is made again");
  }

  void DoCopy(const std::string& file) {
    using namespace importing;
    if (!NamesThisDatabase(file)) return;
    const Result<CopySpec> read = LoadCopySpec(dos_, drive_ + file);
    if (!read) return Refused(file, "already refused: " + read.problem());
    // The check gets a copy of its own, so whatever it does to that copy cannot reach the
    // specification encoded below.
    CopySpec checked = read.value();
    if (const Status s = CheckCopySpec(checked, old_); !s) {
      return Refused(file, "already refused: " + s.problem());
    }
    CopySpec spec = read.value();
    std::vector<std::string> ignored;
    bool moved = false;
    for (size_t i = 0; i < spec.columns.size(); ++i) {
      CopyColumn& column = spec.columns[i];
      // A target of 0 is a column that is read and ignored.
      if (column.target == 0) continue;
      const int to = Moved(column.target);
      // A column marked '?' tells master records apart; without its field, rows could go to the
      // wrong record, so the whole specification is given up.
      if (to == 0 && column.op == '?') {
        return LeaveCopyBehind(file, read.value(),
                               "column " + std::to_string(i + 1) +
                                   " told master records apart by the field " +
                                   NameOf(old_, column.target) + ", which was deleted");
      }
      if (to == 0) ignored.push_back(NameOf(old_, column.target));
      moved = moved || (to != 0 && to != column.target);
      // A deleted field turns its column into an ignored one. The column itself stays, because
      // taking it out would shift every later column against the data being read.
      column.target = to;
    }
    if (ignored.empty() && !moved) return;
    CopySpec again = spec;
    // The new numbers must also pass under the new definition; if they do not, the file is left
    // behind as it was loaded, not half changed.
    if (const Status s = CheckCopySpec(again, new_); !s)
      return LeaveCopyBehind(file, read.value(), s.problem());
    Replace(file, EncodeCopySpec(spec),
            ChangeWords(ignored, moved, "the columns read and ignored (their field was deleted):"));
  }

  void LeaveCopyBehind(const std::string& file, importing::CopySpec spec, const std::string& why) {
    spec.databaseName = LeftBehindName(Trimmed(spec.databaseName), why);
    out_.files.push_back({file, importing::EncodeCopySpec(spec)});
    out_.leftBehind.push_back(file + ": " + why + "; it is refused until it is made again");
  }

  void DoMask(const std::string& file) {
    using namespace vko::mask;
    const std::string name = drive_ + file;
    MaskHead head;
    {
      const auto in = dos_.OpenInput(name);
      // The first reading only learns the mask's own size. The second, with a new reader because
      // the head has been consumed, passes that size back so that the mask is read as fitting its
      // screen.
      const Result<MaskHead> size = ReadMaskHead(*in, -1, -1, db_);
      if (!size) return;
      head = size.value();
    }
    const auto in = dos_.OpenInput(name);
    const Result<MaskHead> read = ReadMaskHead(*in, head.rows, head.columns, db_);
    if (!read || read.value().fit != MaskHead::kFits) return;
    mask::Mask was;
    // The body is read under the old definition, the one its codes and widths were made for.
    if (const Status s = ReadMaskBody(*in, read.value(), old_, was); !s) {
      return Refused(file, "already refused: " + s.problem());
    }
    mask::Mask now = was;
    std::vector<std::string> removed;
    std::vector<std::string> more;
    bool moved = false;
    // Codes not placed keep what they hold; placed ones are filled below.
    for (int code = 1; code <= kLastDatabaseCode; ++code) {
      // Every placed code is cleared before any is filled again. Filling in place would leave a
      // field moved from 4 to 3 on the screen twice, or overwrite one not yet moved.
      if (was.placements[code].placed()) now.placements[code] = Placement{};
    }
    for (int code = 1; code <= kLastDatabaseCode && code <= old_.fieldCount; ++code) {
      const Placement& p = was.placements[code];
      if (!p.placed()) continue;
      const int to = Moved(code);
      if (to == 0) {
        removed.push_back(NameOf(old_, code));
        continue;
      }
      moved = moved || to != code;
      Placement q = p;
      const FieldDef& field = new_.fields[static_cast<size_t>(to)];
      // A number field's type is its count of decimals, and the first character of the placement's
      // text repeats it. When the two differ, that character is replaced and the rest of the text
      // kept.
      if (field.type >= '0' && field.type <= '4' && q.displayType() != field.type) {
        q.text = std::string(1, field.type) + (q.text.empty() ? "" : q.text.substr(1));
        more.push_back(NameOf(new_, to) + " shown with " + std::string(1, field.type) +
                       " decimals");
      }
      // A widened field that would run off the right edge moves left until it just fits: at column
      // 75 and 10 wide on 80 columns, it goes to 70. One wider than the mask stays where it is.
      if (q.column + field.width > now.columns && field.width <= now.columns) {
        q.column = now.columns - field.width;
        more.push_back(NameOf(new_, to) + " moved to column " + std::to_string(q.column));
      }
      now.placements[to] = q;
    }
    now.inputOrder.clear();
    for (const int code : was.inputOrder) {
      // Codes above the database's own are not fields, so they keep their place in the input
      // order; deleted fields drop out and the others keep their sequence.
      if (code > kLastDatabaseCode) {
        now.inputOrder.push_back(code);
      } else if (const int to = Moved(code); to != 0) {
        now.inputOrder.push_back(to);
      }
    }
    // Compares what the file would hold, over all codes and not only the database's, so that a
    // mask the change does not touch is not rewritten.
    bool same = now.inputOrder == was.inputOrder;
    for (int code = 1; code <= kFieldCodes && same; ++code) {
      const Placement& a = now.placements[code];
      const Placement& b = was.placements[code];
      same = a.row == b.row && a.column == b.column && a.flags == b.flags && a.text == b.text;
    }
    if (same) return;
    std::string text;
    {
      auto out = MakeLineWriter([&text](std::string_view bytes) { text += bytes; }, [] {}, 0);
      WriteMask(*out, now);
      // Closed before the text is used, so that all the writer holds has reached it.
      out->Close();
    }
    const std::string words = ChangeWords(removed, moved, "the placements removed:", more);
    // A placement that still does not fit stays: reading the mask then
    // says which field no longer fits it.
    const auto again = ReaderOf(text);
    const Result<MaskHead> check = ReadMaskHead(*again, now.rows, now.columns, db_);
    mask::Mask fits;
    if (check && check.value().fit == MaskHead::kFits) {
      // The mask is read back under the new definition. If it does not fit, its moved placements
      // are still handed over, but it is reported as left behind instead of updated, with the
      // layout message preferred when there is one.
      if (const Status s = ReadMaskBody(*again, check.value(), new_, fits); !s) {
        out_.files.push_back({file, text});
        const std::string why = fits.otherLayout.empty() ? s.problem() : fits.otherLayout;
        out_.leftBehind.push_back(file + ": " + why +
                                  "; it is refused until it is made again (vkotool mask " + db_ +
                                  " " + file.substr(0, file.find('.')) + " --replace)");
        return;
      }
    }
    Replace(file, text, words);
  }

  void DoExtract(const std::string& file) {
    const std::string name = drive_ + file;
    const Result<ExtractHeader> read = ReadExtractHeader(dos_, name);
    if (!read || !read.value().BelongsTo(db_)) return;
    const ExtractHeader& h = read.value();
    // A negative number marks an extract left behind by an earlier save; it is passed over here,
    // so it is neither changed nor reported again.
    if (h.sortField < 1 || h.sortField > old_.fieldCount) return;
    std::string bytes = ReadBytes(dos_, name);
    const int to = Moved(h.sortField);
    std::optional<std::string> why;
    int keyLength = h.keyLength;
    if (to == 0) {
      why = "sorted on " + NameOf(old_, h.sortField) + ", which was deleted";
    } else if (new_.fields[static_cast<size_t>(to)].type == 'C') {
      const int width = new_.fields[static_cast<size_t>(to)].width;
      const int start = h.firstKeyCharacter();
      if (start > width) {
        why = "sorted on " + NameOf(new_, to) + " from character " + std::to_string(start) +
              ", which is now " + std::to_string(width) + " wide";
      } else {
        // The key may not run past the end of the field: for a key of 8 from character 3 of a
        // field now 6 wide, 6 - 3 + 1 leaves 4. A widened field does not lengthen the key.
        keyLength = std::min(keyLength, width - start + 1);
      }
    }
    if (why) {
      // The negated number is no valid field, so the extract is refused, yet it still tells which
      // field it was sorted on.
      PutInt16(bytes, kExtractSortField, static_cast<int16_t>(-h.sortField));
      out_.files.push_back({file, bytes});
      out_.leftBehind.push_back(file + ": " + *why +
                                "; it is refused until it is made again (vkotool extract)");
      return;
    }
    if (to == h.sortField && keyLength == h.keyLength) return;
    // Only these two numbers are patched into the bytes read; the rest of the file stays as it
    // was.
    PutInt16(bytes, kExtractSortField, static_cast<int16_t>(to));
    PutInt16(bytes, kExtractKeyLength, static_cast<int16_t>(keyLength));
    std::vector<std::string> more;
    if (keyLength != h.keyLength) {
      more.push_back("its key cut to " + std::to_string(keyLength) + " characters");
      const std::string index =
          file.substr(0, file.find('.')) + "." + std::string(kBrowseIndexExtension);
      if (dos_.Exists(drive_ + index)) {
        const std::string keys = ReadBytes(dos_, drive_ + index);
        std::string cut;
        // The index holds its keys end to end with nothing between them, so it must be cut
        // together with the header's key length. From 6 to 3, "OSLO  ROMA  " becomes "OSLROM". An
        // incomplete key at the end is dropped.
        for (size_t at = 0; at + static_cast<size_t>(h.keyLength) <= keys.size();
             at += static_cast<size_t>(h.keyLength)) {
          cut += keys.substr(at, static_cast<size_t>(keyLength));
        }
        out_.files.push_back({index, cut});
      }
    }
    Replace(file, bytes, ChangeWords({}, to != h.sortField, "", more));
  }

  // A kept selection names its fields by number and is kept for one layout
  // of the fields: its numbers move with the fields and its layout line
  // becomes the new one. One that selects on a deleted field is left for
  // the old layout, so that it is refused until the extract is made again.
  void DoSelection(const std::string& file) {
    const std::string text = ReadBytes(dos_, drive_ + file);
    const std::string oldLayout = SelectionLayout(old_);
    std::string out;
    bool ours = false;
    bool layoutSeen = false;
    std::optional<std::string> why;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // The last line may have no line end; it then runs to the end of the text.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      // The carriage return is taken off for parsing and put back below, line by line, so a file
      // with mixed line ends keeps them.
      const bool cr = !line.empty() && line.back() == '\r';
      if (cr) line.pop_back();
      const std::string_view trimmed = Trim(line);
      const size_t blank = trimmed.find(' ');
      const std::string key(trimmed.substr(0, blank));
      const std::string_view rest =
          blank == std::string_view::npos ? std::string_view{} : Trim(trimmed.substr(blank + 1));
      if (key == "database") {
        ours = SameName(rest, db_);
      } else if (key == "layout") {
        if (rest != oldLayout) return;  // kept for another layout: refused already
        layoutSeen = true;
        line = "layout " + SelectionLayout(new_);
      } else if (key == "sort" || key == "where") {
        const size_t numberEnd = rest.find(' ');
        const std::string number(rest.substr(0, numberEnd));
        int f = 0;
        // Any character but a digit, or a number grown too large, turns the result negative, and
        // later digits cannot bring it back: -1 * 10 + 9 is still -1. A line without a number
        // gives 0, so the test below catches both.
        for (char c : number) f = (c >= '0' && c <= '9' && f < 10000) ? f * 10 + (c - '0') : -1;
        if (f < 1 || f > old_.fieldCount) return;  // not a field of this layout: leave it
        const int to = Moved(f);
        if (to == 0) {
          // Reading goes on, because a later line may still show that the file belongs to another
          // database or layout, in which case nothing is reported.
          why = (key == "sort" ? "sorted on " : "selecting on ") + NameOf(old_, f) +
                ", which was deleted";
        } else {
          // Only the number changes; the rest of the line is carried over as written, so with
          // field 3 deleted "where 4" becomes "where 3" with its condition intact.
          line = key + " " + std::to_string(to) +
                 (numberEnd == std::string_view::npos ? "" : std::string(rest.substr(numberEnd)));
        }
      }
      out += line + (cr ? "\r\n" : "\n");
      // A text without a final line end must not gain one.
      if (end == text.size() && text.back() != '\n') out.pop_back();
    }
    // Judged after the last line, since the database and layout lines may stand anywhere. Without
    // both, the file is not known to be this database's.
    if (!ours || !layoutSeen) return;
    if (why) {
      // No new bytes are handed over: the file keeps its old layout line, which no longer matches
      // the new definition.
      out_.leftBehind.push_back(file + ": " + *why +
                                "; the extract is made again with vkotool extract");
      return;
    }
    if (out == text) return;
    Replace(file, std::move(out), "field numbers moved");
  }

  Dos& dos_;
  std::string drive_;
  std::string db_;
  const DatabaseDefinition& old_;
  const DatabaseDefinition& new_;
  const FieldMoves& moves_;
  // Filled by the handlers in the order Run calls them, which is also the order of the messages.
  SpecUpdate out_;
};

}  // namespace

// The definitions and the moves are only borrowed for the call. The result holds its own bytes and
// messages, and a run-time error from reading leaves through here with no result.
SpecUpdate BringSpecsAlong(Dos& dos, const std::string& dataDrive, const std::string& databaseName,
                           const DatabaseDefinition& oldDef, const DatabaseDefinition& newDef,
                           const FieldMoves& moves) {
  return Updater(dos, dataDrive, databaseName, oldDef, newDef, moves).Run();
}

}  // namespace vko::restructure
