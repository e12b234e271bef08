// The session: what survives the change from one program to the next.
//
// A session file holds the kernel's shared area (its bytes at their offsets)
// followed by the serialized common block. Its path reaches each program
// handed down as VKO_SESSION (platform/hand_down.h), the stand-in for the
// kernel location word of the program prefix.
//
// File layout: "VKOS" magic, a 16-bit version (2), the run's token (32
// hexadecimal digits), the 0x160 shared-area bytes, a 32-bit length and
// that many bytes of common block.
//
// A session serves only the run that made it. The run's token, random and
// made when the run starts, is handed down beside the path as
// VKO_SESSION_TOKEN and written into every save; a session file whose
// token is not the one handed down (left behind by a run that was killed,
// or named by hand) is refused, so that it cannot open a database without
// its password.
//
// Naming: "vko-session-PID-XXXXXX", PID being the process that runs the
// programs of the run (chaining replaces the program, not the process), a
// save in progress adding ".YYYYYY". A run that is killed leaves its file
// behind; the next run started removes the files of this pattern in its
// directory whose process has ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/shared_area.h"

namespace vko {

struct SessionData {
  SharedArea shared;
  std::string commonBlock;  // serialized by the frame; opaque here
  std::string runToken;     // read from the file; a save writes this run's own
};

// The session file the program before handed down: $VKO_SESSION, empty
// when it is not set.
std::string HandedDownSessionPath();

// A new empty session file for a run that starts here, which only the user
// may read, in $XDG_RUNTIME_DIR, else in the temporary directory. VKO_SESSION
// is set to it and VKO_SESSION_TOKEN to a new token, so that the programs
// chained to find it and know it for theirs. Empty when no file could be
// made. The session files of ended runs there are removed first:
// only regular files of the user's own, named by the pattern above.
std::string NewSessionForThisRun();

// Reads the session file of this run. A problem, in words for the user,
// when it is missing or unreadable, when DecodeSession refuses its bytes or
// when it holds another token than the one handed down.
Result<SessionData> LoadSession(const std::string& path);
// The session in the bytes of a whole session file; nullopt when its magic,
// version, token or length do not add up exactly.
std::optional<SessionData> DecodeSession(std::string_view bytes);
// Writes it atomically (temporary file + rename) with the token handed
// down to this run (zeros, which no run has, without one). Returns false on
// failure.
bool SaveSession(const std::string& path, const SessionData& data);

}  // namespace vko
