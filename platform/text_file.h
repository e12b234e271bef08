// Sequential text files: the item reader and the CR LF line writer, over any
// byte source or sink (a host file, a file held in memory).
//
// Item form, read by ReadItem:
//   - items are separated by commas and by line ends (CR LF, LF or CR);
//   - blanks before an item are skipped, and so are empty lines between
//     items; a line end right after a comma (or the end of the file right
//     after one) ends an empty item, so "a,\r\n" holds the items "a" and "";
//   - a bare text runs to the next separator, its trailing blanks dropped;
//   - a text in double quotes keeps commas, blanks and line ends up to the
//     closing quote; what follows the closing quote up to the next separator
//     is dropped; a missing closing quote ends the text at the end of file;
//   - an empty item between two commas is the empty text.
// A Ctrl-Z byte (1Ah) ends the file: nothing after it is read. Bytes pass
// through unchanged (PC character set). Reading an item or a line when none
// is left raises 62 (input past end).
//
// AtEnd is true when no item is left: only blanks and line ends remain.
// ReadLine returns the rest of the current line without its line end; it
// raises 62 only when no byte at all is left.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/dos.h"

namespace vko {

// Reads up to `size` bytes into `buffer`; returns how many, 0 at the end.
// May raise a run-time error.
using ByteSource = std::function<size_t(char* buffer, size_t size)>;
// Takes bytes for the file; may raise a run-time error.
using ByteSink = std::function<void(std::string_view bytes)>;

std::unique_ptr<TextReader> MakeItemReader(ByteSource source);

// A writer that hands bytes to `sink` in chunks of up to `bufferSize`
// (0: at once). `close` runs once, after the last bytes, at Close. Closing
// the writer without Close pushes the buffered bytes but cannot report a
// failure: callers that care about errors call Close. A sink that fails
// breaks the writer: the failure is raised at once, and again by every
// later Write, WriteLine and Close, which hand the sink nothing more, so a
// file is never left with a gap where bytes went missing.
std::unique_ptr<TextWriter> MakeLineWriter(ByteSink sink, std::function<void()> close,
                                           size_t bufferSize);

}  // namespace vko
