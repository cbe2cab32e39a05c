// The lap and split record files as CSV for a spreadsheet (the host's
// --export): every whole record of the file, its texts in UTF-8. The file is
// only read; printing keeps the job of deleting it.
#pragma once

#include <string>

namespace tpx {

// `name` is the file's name (its extension tells the kind), `bytes` its
// contents. Fills `csv` and returns 0; returns 1 with `message` for a file
// that is no lap or split record file (csv empty), or with a trailing part
// shorter than a record (csv then holds every whole record). Moments use the
// country's time separator; seconds always a full stop.
int exportRecordFile(const std::string& name, const std::string& bytes, char timeSeparator, std::string& csv,
                     std::string& message);

}  // namespace tpx
