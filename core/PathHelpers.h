#pragma once
// Path and file helpers.
//
// Paths are 8-bit text handed to the system exactly as given: on this
// platform a backslash is an ordinary file-name byte, so nothing that opens,
// creates or examines a file changes the slashes. Splitting a path treats
// both '/' and '\' as separators (paths from stored presets may carry
// either), and ConvertPathSlashes turns one form into the other on request.
//
// A null output makes a function write into a result buffer of its own that
// exists once per thread (folder, extension and slash conversion PATH_MAX
// bytes, room for any path the system accepts; file title NAME_MAX + 1);
// the next call on the same thread that uses the same buffer overwrites it.
// Every output is bounded by its capacity; a longer result is cut and stays
// terminated. Nothing else here works on a fixed-size copy of a path.

#include <cstdint>
#include <string>

#include "core/OutBuffer.h"

namespace Core {

// Size in bytes; -1 when the path cannot be examined or the file has 2 GiB
// or more.
int32_t FileSize(const char* path);
// True for an existing file or folder.
bool FileExists(const char* path);
// Creates every folder named by the path up to its last '/': 'a/b/c' makes
// 'a/' and 'a/b/', 'a/b/c/' makes c as well. Failures are silent.
void CreateDirectoryPath(const char* path);

// Splits into drive ('X:' when the path starts with a letter and a colon and
// a drive output is given), folder (ending with its last separator), title
// and extension (with its dot). Returns the end of the folder output, or null
// when no folder output is given.
char* SplitPath(const char* path, OutText drive, OutText folder, OutText title, OutText extension);
char* GetPathFolder(const char* path, OutText out);
char* GetPathFileTitle(const char* path, OutText out);
char* GetPathExtension(const char* path, OutText out);
// The extension (with its dot) equals the text, ASCII case ignored.
bool PathHasExtension(const char* path, const char* extension);
// Appends '/' unless the text ends with '/' or '\' (or is empty), when there
// is room for it.
void AppendPathSlash(OutText path);
// When the folder (both texts with '\' read as '/') occurs in the path, the
// position in path behind the folder's length; otherwise null.
const char* StripFolderPrefix(const char* folder, const char* path);

// Writes the whole file: the bytes go to a temporary file in the same
// folder, which replaces the file only when every byte was written and
// flushed. 0 on success, -1 on any failure (the old file is then untouched).
int WriteWholeFile(const char* path, const void* data, uint32_t size);
// Reads exactly size bytes from the start of the file. 0 on success, -1 when
// the file cannot be opened, 4 for a null buffer, -2 when fewer than size
// bytes could be read.
int ReadWholeFile(const char* path, void* buffer, uint32_t size);

// mode 2: every '\' becomes '/'; any other mode: every '/' becomes '\'. The
// destination may be the source itself. Null for a null source.
char* ConvertPathSlashes(int mode, const char* source, OutText destination);
// The same on the string's text, cut to its first 2047 characters.
const char* ConvertPathSlashesInString(int mode, std::string* text);

}  // namespace Core
