#pragma once
// The files a release for this system carries. A release is either the program alone (a Linux
// executable) or a gzip-compressed tar archive holding the program and its helpers under their
// plain names ("quillstack", "quillstack-pdf-text"). Nothing here touches the disk.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/result.h"

namespace qs {

struct UpdateFile {
    std::string name;   // "quillstack" or the name of a helper
    std::string bytes;  // a Linux executable
};

inline constexpr const char* kProgramFileName = "quillstack";

// The files of a verified download, the program first. Fails when the download is neither form,
// holds anything but the program and known helpers, holds a file twice, lacks the program, or
// unpacks to more than `max_unpacked` bytes.
Result<std::vector<UpdateFile>> read_update_files(std::span<const std::uint8_t> artefact, std::uint64_t max_unpacked);

}  // namespace qs
