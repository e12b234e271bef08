#include "engine/repair/structure_swap.h"

#include "engine/definition.h"
#include "platform/run_time_error.h"
#include "values/database_ref.h"

namespace vko {
namespace {

// The files of one change of structure of `base` ("B:SHOP").
struct SwapFiles {
  SwapFiles(const std::string& base, const StructureSwap& swap)
      : definition(DatabaseFile(base, kDefinitionExtension)),
        marker(DatabaseFile(base, kSwapMarkerExtension)),
        dataWork(DatabaseFile(base, kSwapDataExtension)),
        definitionWork(DatabaseFile(base, kSwapDefinitionExtension)),
        sideList(DatabaseFile(base, kSwapSideListExtension)),
        base_(base) {
    const std::string name = base.size() > 2 && base[1] == ':' ? base.substr(2) : base;
    drive = base.size() > 2 && base[1] == ':' ? base.substr(0, 2) : std::string();
    farWork = DatabaseFile(std::string(1, swap.workDrive) + ":" + name, kSwapDataExtension);
    if (swap.file != kNoDataFile) {
      data = DatabaseFile(
          base, swap.file == 0 ? std::string(kMasterExtension) : DetailExtension(swap.file));
    }
    if (swap.newDetailFile > 0) newDetail = DatabaseFile(base, DetailExtension(swap.newDetailFile));
  }
  bool farIsOther() const { return farWork != dataWork; }
  // The work file of side file i (1..99): NAME.$01 ...
  std::string SideWork(size_t i) const {
    std::string extension = "$";
    extension += static_cast<char>('0' + i / 10);
    extension += static_cast<char>('0' + i % 10);
    return DatabaseFile(base_, extension);
  }
  std::string SideWorkPattern() const { return DatabaseFile(base_, "$??"); }

  std::string definition;
  std::string marker;
  std::string dataWork;        // the rewritten data file, on the data drive
  std::string definitionWork;  // the new definition
  std::string farWork;         // the rewritten data file on the work drive
  std::string data;            // the data file replaced ("" when none)
  std::string newDetail;       // the detail file added ("" when none)
  std::string sideList;        // the files beside the database replaced
  std::string drive;           // the data drive ("B:")

 private:
  std::string base_;
};

void DeleteIfThere(Dos& dos, const std::string& name) {
  if (dos.Exists(name)) dos.Delete(name);
}

// The side files' work files and their list, whatever of them is there.
void DeleteSideWork(Dos& dos, const SwapFiles& files) {
  for (const std::string& name : dos.List(files.SideWorkPattern())) {
    const std::string work = files.drive + name;
    if (work != files.dataWork) DeleteIfThere(dos, work);
  }
  DeleteIfThere(dos, files.sideList);
}

// The names (with the drive) of the files the side list replaces, in order.
std::vector<std::string> SideTargets(Dos& dos, const SwapFiles& files) {
  std::vector<std::string> targets;
  if (!dos.Exists(files.sideList)) return targets;
  const auto in = dos.OpenInput(files.sideList);
  while (!in->AtEnd()) {
    const std::string line = in->ReadLine();
    if (!line.empty()) targets.push_back(files.drive + line);
  }
  return targets;
}

void WriteMarker(Dos& dos, const SwapFiles& files, char step, const StructureSwap& swap) {
  auto marker = dos.OpenRecords(files.marker, kSwapMarkerLength);
  marker->Write(1, EncodeSwapMarker(step, swap));
  marker->Flush();
}

// Before the point of no return: the work files go, the database's own
// files were never touched. A work drive that cannot be reached any more
// keeps its work file (it is no part of the database); that is said.
std::vector<std::string> Undo(Dos& dos, const SwapFiles& files) {
  std::vector<std::string> notes;
  DeleteIfThere(dos, files.dataWork);
  DeleteIfThere(dos, files.definitionWork);
  DeleteSideWork(dos, files);
  if (files.farIsOther()) {
    try {
      DeleteIfThere(dos, files.farWork);
    } catch (const RunTimeError&) {
      notes.push_back("the work file " + files.farWork +
                      " could not be removed; it may be deleted");
    }
  }
  DeleteIfThere(dos, files.marker);
  return notes;
}

// After it: each exchange not done yet is done, told by its work file being
// there still. The new detail file is emptied only while the new definition
// is not in place, so nothing written into it since is lost.
void Forward(Dos& dos, const SwapFiles& files) {
  if (!files.data.empty() && dos.Exists(files.dataWork)) dos.Replace(files.dataWork, files.data);
  const std::vector<std::string> sides = SideTargets(dos, files);
  for (size_t i = 0; i < sides.size(); ++i) {
    const std::string work = files.SideWork(i + 1);
    if (dos.Exists(work)) dos.Replace(work, sides[i]);
  }
  if (dos.Exists(files.definitionWork)) {
    if (!files.newDetail.empty()) {
      DeleteIfThere(dos, files.newDetail);
      dos.OpenRecords(files.newDetail, kDefinitionRecordLength)->Flush();
    }
    dos.Replace(files.definitionWork, files.definition);
  }
  DeleteIfThere(dos, files.sideList);
  dos.Delete(files.marker);
}

int RecordLengthOf(const DatabaseDefinition& def, int file) {
  return file == 0 ? def.masterRecordLength
                   : def.detail[static_cast<size_t>(file)].detailRecordLength;
}

void CopyRecords(Dos& dos, const std::string& from, const std::string& to, int length) {
  auto source = dos.OpenExistingRecords(from, length);
  auto target = dos.OpenRecords(to, length);
  const int64_t count = source->Size() / length;
  std::string record;
  for (int32_t r = 1; r <= count; ++r) {
    source->Read(r, record);
    target->Write(r, record);
  }
  target->Flush();
}

// The definition to put in place: the structure of `wanted`, the counters
// of the files that stay from `disk`, a new detail file empty.
DatabaseDefinition Compose(const DatabaseDefinition& wanted, const DatabaseDefinition& disk,
                           const StructureSwap& swap) {
  DatabaseDefinition next = wanted;
  next.masterCount = disk.masterCount;
  for (int k = 1; k <= kMaxDetailFiles; ++k) {
    DetailFileDef& d = next.detail[static_cast<size_t>(k)];
    const DetailFileDef& was = disk.detail[static_cast<size_t>(k)];
    if (k == swap.newDetailFile) {
      d.detailCount = 0;
      d.highestRecord = 0;
      d.freeHead = -1;
    } else if (k <= disk.detailFileCount) {
      d.detailCount = was.detailCount;
      d.highestRecord = was.highestRecord;
      d.freeHead = was.freeHead;
    }
  }
  if (next.password == kPasswordWithheld) next.password = disk.password;
  next.defReals = disk.defReals;
  next.modifiedFlag = "1";
  return next;
}

}  // namespace

std::string EncodeSwapMarker(char step, const StructureSwap& swap) {
  std::string image(kSwapMarkerLength, '\0');
  image.replace(kSwapMagicAt, kSwapMagic.size(), kSwapMagic);
  image[kSwapStepAt] = step;
  image[kSwapFileAt] = static_cast<char>(swap.file);
  image[kSwapNewFileAt] = static_cast<char>(swap.newDetailFile);
  image[kSwapDriveAt] = swap.workDrive;
  return image;
}

SwapMarker DecodeSwapMarker(std::string_view image) {
  SwapMarker marker;
  if (image.size() < static_cast<size_t>(kSwapMarkerLength) ||
      image.substr(kSwapMagicAt, kSwapMagic.size()) != kSwapMagic) {
    return marker;
  }
  const char step = image[kSwapStepAt];
  const int file = static_cast<uint8_t>(image[kSwapFileAt]);
  const int added = static_cast<uint8_t>(image[kSwapNewFileAt]);
  const char drive = image[kSwapDriveAt];
  if ((step != kStepBuilding && step != kStepReplacing) ||
      (file > kMaxDetailFiles && file != kNoDataFile) || added > kMaxDetailFiles || drive < 'A' ||
      drive > 'Z') {
    return marker;
  }
  marker.present = true;
  marker.step = step;
  marker.swap = {file, added, drive};
  return marker;
}

Status SwapStructure(Dos& dos, const std::string& base, const StructureSwap& swap,
                     const DatabaseDefinition& newDef, const WorkFileWriter& writeWorkFile,
                     const std::function<void()>& copied,
                     const std::vector<SwapSideFile>& sideFiles) {
  const SwapFiles files(base, swap);
  if (sideFiles.size() > static_cast<size_t>(kMaxSwapSideFiles)) {
    return Problem{"more than " + std::to_string(kMaxSwapSideFiles) +
                   " files beside the database would change with it"};
  }
  for (const SwapSideFile& side : sideFiles) {
    if (side.name.empty() || side.name.find(':') != std::string::npos) {
      return Problem{"\"" + side.name + "\" is no file name beside the database"};
    }
  }
  const auto lock = dos.LockDatabase(base);
  if (!lock) return Problem{"the database " + base + " is in use by another program"};
  if (dos.Exists(files.marker)) {
    return Problem{"a change of the structure of " + base +
                   " was interrupted; recover the database first"};
  }
  const DatabaseDefinition disk = LoadDefinition(dos, files.definition);
  if (disk.modifiedFlag == "1") {
    return Problem{"the database " + base + " is marked in use; recover it first"};
  }
  DatabaseDefinition next = Compose(newDef, disk, swap);
  if (const Status usable = CheckDefinition(next); !usable) return usable;

  // Work files a stopped change left behind hold nothing of worth.
  DeleteIfThere(dos, files.dataWork);
  DeleteIfThere(dos, files.definitionWork);
  DeleteSideWork(dos, files);
  if (files.farIsOther()) DeleteIfThere(dos, files.farWork);

  bool flagSet = false;
  try {
    WriteMarker(dos, files, kStepBuilding, swap);
    if (swap.file != kNoDataFile) {
      writeWorkFile(files.farWork);
      if (files.farIsOther()) {
        CopyRecords(dos, files.farWork, files.dataWork, RecordLengthOf(next, swap.file));
        dos.Delete(files.farWork);
        if (copied) copied();
      }
    }
    if (!sideFiles.empty()) {
      // The list first: whatever work file exists, the list names it.
      std::string list;
      for (const SwapSideFile& side : sideFiles) list += side.name + "\r\n";
      auto out = dos.OpenOutput(files.sideList, false);
      out->Write(list);
      out->Close();
      for (size_t i = 0; i < sideFiles.size(); ++i) {
        auto work = dos.OpenOutput(files.SideWork(i + 1), false);
        work->Write(sideFiles[i].bytes);
        work->Close();
      }
    }
    {
      auto work = dos.OpenRecords(files.definitionWork, kDefinitionRecordLength);
      const std::string image = EncodeDefinition(next);
      for (int r = 1; r <= kDefinitionRecords; ++r) {
        work->Write(
            r, std::string_view(image).substr(static_cast<size_t>(r - 1) * kDefinitionRecordLength,
                                              kDefinitionRecordLength));
      }
      work->Flush();
    }
    DatabaseDefinition marked = disk;
    marked.modifiedFlag = "1";
    RewriteCounters(dos, files.definition, marked, {.modifiedFlag = true});
    flagSet = true;
    WriteMarker(dos, files, kStepReplacing, swap);
  } catch (const RunTimeError&) {
    // The first error is the one reported; what the undoing cannot do is
    // left to recovery, which the marker or the flag sends the user to.
    try {
      (void)Undo(dos, files);
      if (flagSet) RewriteCounters(dos, files.definition, disk, {.modifiedFlag = true});
    } catch (const RunTimeError&) {
    }
    throw;
  }
  // From here on the change is finished, now or by recovery.
  Forward(dos, files);
  next.modifiedFlag = "0";
  RewriteCounters(dos, files.definition, next, {.modifiedFlag = true});
  return Status::Done();
}

std::vector<std::string> FinishStructureSwap(Dos& dos, const std::string& base) {
  const std::string markerName = DatabaseFile(base, kSwapMarkerExtension);
  if (!dos.Exists(markerName)) return {};
  std::string image;
  dos.OpenExistingRecords(markerName, kSwapMarkerLength)->Read(1, image);
  const SwapMarker marker = DecodeSwapMarker(image);
  if (!marker.present) {
    // Only the first write of a change makes the marker: nothing else began.
    dos.Delete(markerName);
    return {"the unfinished marker of a change of structure that had not begun was removed"};
  }
  const SwapFiles files(base, marker.swap);
  if (marker.step == kStepBuilding) {
    std::vector<std::string> done = Undo(dos, files);
    done.insert(done.begin(),
                "a change of structure stopped before its new files were complete was undone: "
                "the database is as it was before");
    return done;
  }
  Forward(dos, files);
  return {"a change of structure stopped while its new files were put in place was finished"};
}

}  // namespace vko
