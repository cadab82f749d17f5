// What tests, benchmarks and fuzz targets put in place of the program's own services: an
// in-memory file system, an environment block of their own, and the key tables put back as the
// program starts with them. Nothing of
// this is linked into vel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// memory_files.cpp

// An in-memory file system: while in use, every name is looked up here instead of on disk (for
// the Dos convention without regard to case). A file can fail its open or its reads with a given
// code. At most 20 files are open at once, as on DOS.
void UseMemoryFiles(bool on);
// The last file added under a name is the one found.
void AddMemoryFile(std::string_view path, const uint8_t* bytes, size_t size, uint16_t openError = 0,
                   uint16_t readError = 0);
// The modification time FileStat and PathStat report for the files of that name (0 at first).
void SetMemoryFileTime(std::string_view path, uint64_t mtime);
// Files still open on the cleared files can be closed, but their reads fail.
void ClearMemoryFiles();

// ---------------------------------------------------------------------------------------------
// environment.cpp

// Puts a copy of the block and the version in place of the host's; a null block
// returns to the host's.
void SetEnvironment(const uint8_t* block, size_t size, uint16_t version);

// ---------------------------------------------------------------------------------------------
// key_tables.cpp

// HelpKeys and PickKeys as the program starts with them (HelpKeysSize and PickKeysSize bytes),
// copied before anything could change them.
const uint8_t* StartHelpKeys();
const uint8_t* StartPickKeys();
// Puts both tables back as the program starts with them.
void ResetKeyTables();

}  // namespace vel
