// Files the library reads and writes may pass 2 GiB (a recording, a table
// file with its data far in), and on file systems with 64-bit inode numbers
// stat and open succeed only with 64-bit fields. Every build, the 32-bit one
// too, therefore uses 64-bit file offsets (_FILE_OFFSET_BITS=64); a source
// that includes this header does not compile without them.
#pragma once

#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(ino_t) == 8, "inode numbers must be 64 bits wide: build with _FILE_OFFSET_BITS=64");
