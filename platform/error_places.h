// Every error place of the system in one table. A run-time error carries a
// place, shown by the error handler beside the error number ("70 9201"), so
// that a report names the code that raised it. Places are grouped by the
// code that owns them:
//
//   22xx  key index            25xx  read-only engine      92xx  disk files
//   23xx  data files, records  90xx  DOS names             93xx  in-memory files
//   24xx  record maintenance   91xx  printer, text files   100xx index rebuild
//                              94xx  message file
//                                                          110xx vkotool
//                                                          120xx link module
//
// A number stands for one place only; the table's check below refuses a
// number given twice.
#pragma once

#include <array>

namespace vko::place {

// Key index.
inline constexpr int kIndexNodeRange = 2201;
inline constexpr int kIndexNodeBeyondEnd = 2202;
inline constexpr int kIndexKeyLengthZero = 2203;
inline constexpr int kIndexKeyLengthField = 2204;
inline constexpr int kIndexHeader = 2205;
inline constexpr int kIndexTooDeep = 2206;
inline constexpr int kIndexFull = 2207;
inline constexpr int kIndexNotOpen = 2208;
inline constexpr int kIndexNoPosition = 2209;
inline constexpr int kIndexLongWalk = 2210;

// Data files and records.
inline constexpr int kRecordsDefinition = 2301;
inline constexpr int kRecordsMasterShort = 2302;
inline constexpr int kRecordsDetailShort = 2303;
inline constexpr int kRecordsLinkRange = 2304;
inline constexpr int kRecordsLinkBeyondEnd = 2305;
inline constexpr int kRecordsFreedInChain = 2306;
inline constexpr int kRecordsChainLoop = 2307;
inline constexpr int kRecordsNoDetailFile = 2308;
inline constexpr int kRecordsMasterNumber = 2309;
inline constexpr int kRecordsFieldNumber = 2310;

// Record maintenance.
inline constexpr int kMaintenanceMasterFull = 2401;
inline constexpr int kMaintenanceKeyMissing = 2402;
inline constexpr int kMaintenanceBadMaster = 2403;
inline constexpr int kMaintenanceChainEnds = 2404;
inline constexpr int kMaintenanceNotPrepared = 2405;
inline constexpr int kMaintenanceIndexFull = 2406;
inline constexpr int kMaintenanceNotOpen = 2407;
inline constexpr int kMaintenanceReadOnly = 2408;

// Read-only engine.
inline constexpr int kReadOnlyDefinition = 2501;
inline constexpr int kReadOnlyShortFile = 2502;
inline constexpr int kReadOnlyLink = 2503;
inline constexpr int kReadOnlyNoFile = 2504;
inline constexpr int kReadOnlyNotOpen = 2505;

// Platform: DOS names, printer, text files, disk and in-memory files.
inline constexpr int kDosName = 9001;
inline constexpr int kFilePrinter = 9101;
inline constexpr int kPipePrinter = 9102;
inline constexpr int kNoPrinter = 9103;
inline constexpr int kTextFileRead = 9111;
inline constexpr int kTextFileClosed = 9112;
inline constexpr int kPosixDos = 9201;
inline constexpr int kWorkFile = 9202;
inline constexpr int kMemoryDos = 9301;

// Message file.
inline constexpr int kMessageFile = 9401;

// Index rebuild.
inline constexpr int kRebuildDefinition = 10001;
inline constexpr int kRebuildMissingFile = 10002;

// vkotool.
inline constexpr int kToolMakeDirectory = 11001;
inline constexpr int kToolNoDirectory = 11002;
inline constexpr int kToolDemoInUse = 11003;

// Link module.
inline constexpr int kLinkRecordNumber = 12001;
inline constexpr int kLinkTableRead = 12002;

inline constexpr std::array kAll = {
    kIndexNodeRange,
    kIndexNodeBeyondEnd,
    kIndexKeyLengthZero,
    kIndexKeyLengthField,
    kIndexHeader,
    kIndexTooDeep,
    kIndexFull,
    kIndexNotOpen,
    kIndexNoPosition,
    kIndexLongWalk,
    kRecordsDefinition,
    kRecordsMasterShort,
    kRecordsDetailShort,
    kRecordsLinkRange,
    kRecordsLinkBeyondEnd,
    kRecordsFreedInChain,
    kRecordsChainLoop,
    kRecordsNoDetailFile,
    kRecordsMasterNumber,
    kRecordsFieldNumber,
    kMaintenanceMasterFull,
    kMaintenanceKeyMissing,
    kMaintenanceBadMaster,
    kMaintenanceChainEnds,
    kMaintenanceNotPrepared,
    kMaintenanceIndexFull,
    kMaintenanceNotOpen,
    kMaintenanceReadOnly,
    kReadOnlyDefinition,
    kReadOnlyShortFile,
    kReadOnlyLink,
    kReadOnlyNoFile,
    kReadOnlyNotOpen,
    kDosName,
    kFilePrinter,
    kPipePrinter,
    kNoPrinter,
    kTextFileRead,
    kTextFileClosed,
    kPosixDos,
    kWorkFile,
    kMemoryDos,
    kMessageFile,
    kRebuildDefinition,
    kRebuildMissingFile,
    kToolMakeDirectory,
    kToolNoDirectory,
    kToolDemoInUse,
    kLinkRecordNumber,
    kLinkTableRead,
};

constexpr bool AllDistinct() {
  for (size_t i = 0; i < kAll.size(); ++i) {
    for (size_t j = i + 1; j < kAll.size(); ++j) {
      if (kAll[i] == kAll[j]) return false;
    }
  }
  return true;
}
static_assert(AllDistinct(), "an error place is given twice");

}  // namespace vko::place
