// The lap and split record files as CSV for a spreadsheet (the host's
// --export): every whole record of the file, its texts in UTF-8. The file is
// only read; printing keeps the job of deleting it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tpx {

// Reads up to n bytes at a byte offset of the file; returns the count read
// (fewer only at its end), or -1 with `error` set.
using RecordReader = std::function<long long(std::uint64_t offset, std::uint8_t* buffer, std::size_t n,
                                             std::string& error)>;
// Writes CSV text; false with `error` set when it cannot.
using CsvWriter = std::function<bool(const std::string& text, std::string& error)>;

// The file `name` (its extension tells the kind) of `size` bytes, read a
// record at a time, so its size is bounded by nothing but the disk. Every
// record is checked before any row is written. Returns 0; returns 1 with
// `message` for a file that is no lap or split record file (nothing
// written), with a trailing part shorter than a record (every whole record
// written), or when the file cannot be read or the CSV cannot be written.
// Moments use the country's time separator; seconds always a full stop.
int exportRecords(const std::string& name, std::uint64_t size, const RecordReader& read, const CsvWriter& write,
                  char timeSeparator, std::string& message);

// The same for a file's bytes in memory, the CSV into `csv`.
int exportRecordFile(const std::string& name, const std::string& bytes, char timeSeparator, std::string& csv,
                     std::string& message);

}  // namespace tpx
