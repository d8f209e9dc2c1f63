// The mapped temporary on Windows: not used; the file is written.
#include "platform/MappedFile.h"

uint8_t* MapTemporary(TTemporaryFile&, uint64_t) { return nullptr; }

void UnmapTemporary(uint8_t*, uint64_t) noexcept {}

void StartWritingMapped(const TTemporaryFile&, uint64_t, uint64_t) noexcept {}

void StartWritingMapped(const TTemporaryFile&, uint64_t, const std::string&) noexcept {}
