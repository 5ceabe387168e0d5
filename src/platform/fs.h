// The POSIX file-system layer under the file and directory schemes.
//
// Everything here works on local paths (std::string) and plain integers and
// knows nothing of cells, so it can be tested on its own.  Failures answer a
// negative errno; nothing here raises.  Sizes and offsets are 64-bit.
//
// Fault injection for tests: when TOVRA_FAIL_WRITE_AFTER=N is set in the
// environment, writes through fs_write fail with ENOSPC once N bytes in all
// have been written by this process, and so does reserving room for more
// than the bytes left (read anew on every write, so a script can set it with
// set-env).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FsInfo {
  bool is_dir = false;
  bool is_regular = false;   // a disk file that can be positioned
  int64_t size = 0;
  int64_t mtime_sec = 0, atime_sec = 0, ctime_sec = 0;   // seconds since 1970 (UTC)
  uint32_t mode = 0;         // permission bits
};

// stat(); answers 0 or -errno.
int fs_stat(const std::string& path, FsInfo* out);
int fs_fstat(int fd, FsInfo* out);

enum FsOpenFlags {
  FS_READ = 1, FS_WRITE = 2, FS_CREATE = 4, FS_TRUNCATE = 8, FS_SEQUENTIAL = 16, FS_RANDOM = 32
};
// open(); mode is used when the file is created.  Answers the descriptor or
// -errno.  A directory is refused with -EISDIR whatever the access asked.
// An open or write interrupted by Ctrl+C or SIGTERM (a FIFO without its
// other end) answers -EINTR; other interruptions are retried.
int fs_open(const std::string& path, int flags, uint32_t mode);
int fs_close(int fd);
// Reads up to n bytes (n >= 1) at offset (-1: the current position).
// Answers the count (0 at the end) or -errno; retries on EINTR.
int64_t fs_read(int fd, void* buf, size_t n, int64_t offset);
// A hint for a buffer of n bytes about to be filled whole (a file read at
// once): large pages for the whole 2 MiB pages inside it, since faulting in
// 4 KiB pages costs more than the copy itself.  Does nothing to small ones.
void fs_hint_large_buffer(void* buf, size_t n);
// Writes all n bytes at offset (-1: current position).  Answers n or -errno.
int64_t fs_write(int fd, const void* buf, size_t n, int64_t offset);
int64_t fs_seek_end(int fd);
int64_t fs_seek_set(int fd, int64_t offset);
int fs_truncate(int fd, int64_t length);
int fs_fsync(int fd);
int fs_fchmod(int fd, uint32_t mode);
uint32_t fs_umask();   // the process umask (unchanged)

// Starts a whole-file replacement of `path` (a symbolic link already
// followed, see fs_replace_target): a new temporary file in the same
// directory (so the rename stays on one file system) that carries the old
// file's owner and group, with `mode` (-1: the old file's mode, or the
// default for a new file).  Answers the descriptor (and the name in *temp);
// FS_IN_PLACE when the file is to be written in place instead: it is no
// regular file with one link, its owner or mode cannot be carried over, or
// its directory takes no new file for want of the right to add one; or
// -errno when the temporary file cannot be made for another reason (no
// room, no inode, no descriptor): the caller fails, the old file as it was.
//
// The temporary file's name is the file's own (shortened when too long)
// with ".tmp-tovra" and a digit: one that a process killed while writing
// left behind is removed by the next replacement of the same file.  The
// file is held locked while it is written, so a live writer's is never
// taken for such a leftover.
constexpr int FS_IN_PLACE = -0x10000;
int fs_start_replacement(const std::string& path, int64_t mode, std::string* temp);
// The name of the k-th temporary file of a replacement of `path`.
std::string fs_replacement_name(const std::string& path, int k);
// Cuts a file that is written in place to nothing, so its new content
// starts at the beginning; a device or FIFO is left as it is.
int fs_cut_in_place(int fd);
// Writes n bytes into a file in place at `at` (-1: at its end): a regular
// file gets the room for them first, so no room means -ENOSPC (or
// -EDQUOT) with the file as it was; a failure after that cuts an appended
// file back to its old length.  With `cut` the file ends after them.
// Devices and FIFOs are written as they come.  Answers 0 or -errno.
int fs_write_reserved(int fd, const void* data, size_t n, int64_t at, bool cut);
// A whole-file write of `path`: replaced through a temporary file that is
// synced and renamed over it where fs_start_replacement allows (a failure
// then leaves the old file as it was and removes the temporary file), else
// written in place with fs_write_reserved.  Answers 0 or -errno.
int fs_write_whole_file(const std::string& path, const void* data, size_t n);
// The file a whole-file write of `path` writes: a chain of symbolic links
// is followed to the name it ends at, which may not exist yet.
std::string fs_replace_target(const std::string& path);

// Renames without replacing an existing target (-EEXIST then).
int fs_rename_noreplace(const std::string& from, const std::string& to);
int fs_rename_over(const std::string& from, const std::string& to);
int fs_unlink(const std::string& path);
int fs_rmdir(const std::string& path);
int fs_mkdir(const std::string& path);
// Sets the access and modification times (seconds, UTC; -1 keeps one).
int fs_set_times(const std::string& path, int64_t atime, int64_t mtime);
int fs_chmod(const std::string& path, uint32_t mode);

struct FsDirEntry {
  std::string name;
  bool is_dir;
};
// The entries of a directory other than "." and "..", in the order the
// system gives them.  Answers 0 or -errno.
int fs_list_dir(const std::string& path, std::vector<FsDirEntry>* out);

std::string fs_getcwd();

// The language's file form <-> the local form.  On Linux the two agree
// except that "//" cannot start a local path and a NUL byte cannot be part
// of one: fs_local_path answers false for those (the caller raises).
bool fs_local_path(const uint8_t* text, size_t len, std::string* out);
std::string fs_file_path(const uint8_t* text, size_t len);
