// Fuzz target: key scripts. The input is the script's text; a script that
// parses is played to its end as a program takes its keys, parsed whole and
// decoded key by key; read from a file through windows of a few bytes, it
// counts and decodes alike, gives its characters alike when they are taken
// several at once, and a script that does not parse fails alike.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/key_script.h"
#include "platform/run_time_error.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::InputView(data, size);
  const Result<std::deque<ScriptKey>> parsed = ParseKeyScript(input);
  const std::string& error = parsed.problem();
  if (parsed.ok() == !error.empty()) std::abort();  // an error, and only then a message
  const std::optional<std::deque<ScriptKey>> keys =
      parsed ? std::optional<std::deque<ScriptKey>>(parsed.value()) : std::nullopt;

  // The same text from a file, through windows of 1 to 4 bytes.
  // The file is removed once both readers have it open.
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("vko_key_script_fuzz_" + std::to_string(std::random_device{}())))
          .string();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    const bool written = std::fwrite(input.data(), 1, input.size(), f) == input.size();
    std::fclose(f);
    const size_t chunk = 1 + (input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 4);
    std::optional<ScriptText> text = ScriptText::Open(path, chunk);
    std::optional<ScriptText> again = ScriptText::Open(path, chunk);
    std::optional<ScriptText> taken = ScriptText::Open(path, chunk);
    std::remove(path.c_str());
    if (written && text) {
      const Result<size_t> counted = CountScriptKeys(*text, 0);
      if (counted.ok() != keys.has_value() || counted.problem() != error) std::abort();
      if (keys && counted.value() != keys->size()) std::abort();
      if (keys && again) {
        ScriptTextKeys windowed(std::move(*again), keys->size(), 0);
        for (const ScriptKey& key : *keys) {
          const std::optional<char> polled = windowed.PollKey();
          if (polled.has_value() != key.typedAhead) std::abort();
          if ((polled ? *polled : windowed.WaitKey()) != key.code) std::abort();
        }
      }
      // Characters taken at once are the keys the waits would take; only a
      // special key or the end stops a take short.
      if (keys && taken) {
        ScriptTextKeys taking(std::move(*taken), keys->size(), 0);
        const size_t most = 1 + (input.size() > 1 ? static_cast<unsigned char>(input[1]) % 8 : 0);
        size_t i = 0;
        while (i < keys->size()) {
          char out[8];
          const size_t n = taking.TakeCharacters(out, most);
          for (size_t k = 0; k < n; ++k, ++i) {
            if (i >= keys->size() || out[k] != (*keys)[i].code) std::abort();
            if (static_cast<unsigned char>(out[k]) < 32) std::abort();
          }
          if (n < most && i < keys->size()) {
            if (static_cast<unsigned char>((*keys)[i].code) >= 32) std::abort();
            if (taking.WaitKey() != (*keys)[i].code) std::abort();
            ++i;
          }
        }
        if (taking.remaining() != 0) std::abort();
      }
    }
  }
  if (!keys) return 0;
  // A script never yields more keys than it has bytes.
  if (keys->size() > input.size()) std::abort();

  ScriptKeys script = ScriptKeys::FromText(input);
  size_t taken = 0;
  try {
    for (;;) {
      while (script.PollKey()) ++taken;
      script.WaitKey();
      ++taken;
    }
  } catch (const KeysExhausted&) {
  }
  if (taken != keys->size() || script.remaining() != 0) std::abort();

  // The reader that decodes the text key by key gives the same keys, the
  // first half skipped as for a chained program.
  const Result<size_t> count = CountScriptKeys(input);
  if (!count || count.value() != keys->size()) std::abort();
  ScriptTextKeys text(std::string(input), count.value());
  const size_t skipped = keys->size() / 2;
  text.Skip(skipped);
  for (size_t i = skipped; i < keys->size(); ++i) {
    const ScriptKey& key = (*keys)[i];
    const std::optional<char> polled = text.PollKey();
    if (polled.has_value() != key.typedAhead) std::abort();
    const char code = polled ? *polled : text.WaitKey();
    if (code != key.code) std::abort();
  }
  if (text.remaining() != 0 || text.PollKey()) std::abort();
  return 0;
}
