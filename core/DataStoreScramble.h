#pragma once
// The fixed scramble table of the state blob. It is part of the stored
// format: changing it makes every saved state unreadable.

#include <cstddef>

namespace Core {

// XORs bytes[i] with table byte (i modulo the table length). The caller
// passes the blob from offset 4 on; applying it twice restores the bytes.
void ApplyDataStoreScramble(unsigned char* bytes, size_t count);

}  // namespace Core
