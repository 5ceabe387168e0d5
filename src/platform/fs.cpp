// The POSIX file-system layer (see fs.h), and the conversions between the
// language's file form and local paths.
#include "platform/fs.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ctime>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/signals.h"

namespace {

void fill_info(const struct stat& st, FsInfo* out) {
  out->is_dir = S_ISDIR(st.st_mode);
  out->is_regular = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  out->size = (int64_t)st.st_size;
  out->mtime_sec = (int64_t)st.st_mtim.tv_sec;
  out->atime_sec = (int64_t)st.st_atim.tv_sec;
  out->ctime_sec = (int64_t)st.st_ctim.tv_sec;
  out->mode = (uint32_t)(st.st_mode & 07777);
}

// Bytes written so far, for the fault-injection hook; the count starts
// again whenever the variable gets another value.
uint64_t bytes_written_total = 0;
uint64_t bytes_written_base = 0;
std::string fail_setting;

// How many more bytes may be written before the injected failure; -1 when
// no failure is asked for.
int64_t write_allowance() {
  const char* v = getenv("TOVRA_FAIL_WRITE_AFTER");
  if (!v || !*v) {
    fail_setting.clear();
    return -1;
  }
  if (fail_setting != v) {
    fail_setting = v;
    bytes_written_base = bytes_written_total;
  }
  char* end;
  long long n = strtoll(v, &end, 10);
  if (*end || n < 0) return -1;
  uint64_t used = bytes_written_total - bytes_written_base;
  return (uint64_t)n > used ? (int64_t)((uint64_t)n - used) : 0;
}

}  // namespace

int fs_stat(const std::string& path, FsInfo* out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -errno;
  fill_info(st, out);
  return 0;
}

int fs_fstat(int fd, FsInfo* out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -errno;
  fill_info(st, out);
  return 0;
}

int fs_open(const std::string& path, int flags, uint32_t mode) {
  int o = O_CLOEXEC;
  if ((flags & FS_READ) && (flags & FS_WRITE)) o |= O_RDWR;
  else if (flags & FS_WRITE) o |= O_WRONLY;
  else o |= O_RDONLY;
  if (flags & FS_CREATE) o |= O_CREAT;
  if (flags & FS_TRUNCATE) o |= O_TRUNC;
  int fd;
  // Opening a FIFO waits for the other end: Ctrl+C or SIGTERM stops it.
  do fd = open(path.c_str(), o, (mode_t)mode);
  while (fd < 0 && errno == EINTR && !escape_pending);
  if (fd < 0) return -errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(fd);
    return -e;
  }
  if (S_ISREG(st.st_mode))
    posix_fadvise(fd, 0, 0, (flags & FS_RANDOM) ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
  return fd;
}

int fs_close(int fd) { return close(fd) == 0 ? 0 : -errno; }

int64_t fs_read(int fd, void* buf, size_t n, int64_t offset) {
  if (n == 0) return 0;
  for (;;) {
    ssize_t r = offset >= 0 ? pread(fd, buf, n, (off_t)offset) : read(fd, buf, n);
    if (r >= 0) return (int64_t)r;
    if (errno != EINTR) return -errno;
    // Ctrl+C or SIGTERM while blocked (standard input): the caller stops.
    if (escape_pending) return -EINTR;
  }
}

void fs_hint_large_buffer(void* buf, size_t n) {
  const uintptr_t huge = (uintptr_t)2 << 20;
  if (n < 2 * huge) return;
  uintptr_t from = ((uintptr_t)buf + huge - 1) & ~(huge - 1);
  uintptr_t to = ((uintptr_t)buf + n) & ~(huge - 1);
  // Only pages wholly inside the buffer; a refusal (no large pages here)
  // changes nothing.
  if (to > from) madvise((void*)from, to - from, MADV_HUGEPAGE);
}

int64_t fs_write(int fd, const void* buf, size_t n, int64_t offset) {
  const uint8_t* p = (const uint8_t*)buf;
  size_t left = n;
  while (left > 0) {
    size_t chunk = left;
    // The injected failure is for files; the standard streams keep working
    // so a test can report what happened.
    int64_t allow = fd > 2 ? write_allowance() : -1;
    if (allow == 0) return -ENOSPC;
    if (allow > 0 && (uint64_t)allow < chunk) chunk = (size_t)allow;
    ssize_t w = offset >= 0 ? pwrite(fd, p, chunk, (off_t)offset) : write(fd, p, chunk);
    if (w < 0) {
      // A full pipe or FIFO waits for its reader: Ctrl+C or SIGTERM stops it.
      if (errno == EINTR && !escape_pending) continue;
      return -errno;
    }
    if (w == 0) return -EIO;
    bytes_written_total += (uint64_t)w;
    p += w;
    left -= (size_t)w;
    if (offset >= 0) offset += w;
    // A signal that came after part of the data went out cuts the write
    // short instead of failing it.
    if (left > 0 && (size_t)w < chunk && escape_pending) return -EINTR;
  }
  return (int64_t)n;
}

int64_t fs_seek_end(int fd) {
  off_t r = lseek(fd, 0, SEEK_END);
  return r < 0 ? -errno : (int64_t)r;
}

int64_t fs_seek_set(int fd, int64_t offset) {
  off_t r = lseek(fd, (off_t)offset, SEEK_SET);
  return r < 0 ? -errno : (int64_t)r;
}

int fs_truncate(int fd, int64_t length) {
  if (ftruncate(fd, (off_t)length) != 0) return -errno;
  return lseek(fd, (off_t)length, SEEK_SET) < 0 ? -errno : 0;
}

int fs_fsync(int fd) { return fsync(fd) == 0 ? 0 : -errno; }
int fs_fchmod(int fd, uint32_t mode) { return fchmod(fd, (mode_t)mode) == 0 ? 0 : -errno; }

uint32_t fs_umask() {
  mode_t m = umask(0);
  umask(m);
  return (uint32_t)m;
}

std::string fs_replace_target(const std::string& path) {
  // readlink rather than realpath: a link to a file that does not exist yet
  // names the file to create, never itself.
  std::string at = path;
  for (int hops = 0; hops < 40; hops++) {
    char buf[PATH_MAX];
    ssize_t n = readlink(at.c_str(), buf, sizeof buf);
    if (n <= 0 || (size_t)n >= sizeof buf) return at;   // no link (a loop or worse: opening fails)
    std::string link(buf, (size_t)n);
    if (link[0] != '/') {
      size_t slash = at.rfind('/');
      if (slash != std::string::npos) link = at.substr(0, slash + 1) + link;
    }
    at = link;
  }
  return at;
}

namespace {

// Where a replacement cannot be made for a reason other than room: the
// directory takes no new file from us (or is not there), so the file is
// written in place, and the open there reports what it finds.
bool refused_for_place(int e) {
  return e == EACCES || e == EPERM || e == EROFS || e == ENOENT || e == ENOTDIR || e == ELOOP ||
         e == ENAMETOOLONG;
}

uint32_t name_hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// The directory part (with its "/") and the temporary files' base name: the
// file's own name, or for a long one (whose temporary name would pass the
// system's limit of 255 bytes) its start and a hash of the whole.
void replacement_base(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.rfind('/');
  *dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  *base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base->size() > 200) {
    size_t cut = 160;
    while (cut > 0 && ((uint8_t)(*base)[cut] & 0xC0) == 0x80) cut--;   // never inside a UTF-8 character
    char hex[12];
    snprintf(hex, sizeof hex, "~%08x", name_hash(*base));
    *base = base->substr(0, cut) + hex;
  }
}

constexpr int REPLACEMENT_NAMES = 10;

// A temporary file that its writer left when it was killed: no one holds
// its lock.  One just made holds mode 0 until its maker has the lock, so a
// file of mode 0 counts only once it is a minute old.
bool left_behind(const std::string& name) {
  struct stat ls;
  if (lstat(name.c_str(), &ls) != 0 || !S_ISREG(ls.st_mode)) return false;
  int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fd = open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool left = false;
  struct stat st;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_ino == ls.st_ino && st.st_dev == ls.st_dev)
    left = (st.st_mode & 07777) != 0 || time(nullptr) - st.st_mtime > 60;
  // Unlinked while the lock is held, so no other cleaner's check overlaps.
  if (left && unlink(name.c_str()) != 0) left = false;
  close(fd);
  return left;
}

}  // namespace

std::string fs_replacement_name(const std::string& path, int k) {
  std::string dir, base;
  replacement_base(path, &dir, &base);
  return dir + base + ".tmp-tovra" + (char)('0' + k);
}

int fs_start_replacement(const std::string& path, int64_t mode, std::string* temp) {
  struct stat old;
  bool exists = lstat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return FS_IN_PLACE;
  // Renaming over a device, a FIFO, one name of several or a link (a chain
  // too long to follow) would replace what is meant to be written into.
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink != 1)) return FS_IN_PLACE;
  mode_t want = mode >= 0 ? (mode_t)mode : exists ? (old.st_mode & 07777) : (0666 & ~(mode_t)fs_umask());
  for (int k = 0; k < REPLACEMENT_NAMES; k++) left_behind(fs_replacement_name(path, k));
  // Made with mode 0 and locked before it gets its mode (see left_behind).
  std::string name;
  int fd = -1;
  for (int k = 0; k < REPLACEMENT_NAMES && fd < 0; k++) {
    name = fs_replacement_name(path, k);
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0 && errno == EEXIST) {
    // Every usual name taken (by live writers, or by what is no file of
    // ours): a name of chance, which nothing cleans up after a kill.
    std::string dir, base;
    replacement_base(path, &dir, &base);
    name = dir + base + ".tmp-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) fchmod(fd, 0);
  }
  if (fd < 0) return refused_for_place(errno) ? FS_IN_PLACE : -errno;
  flock(fd, LOCK_EX | LOCK_NB);
  // The owner goes first: changing it drops set-id bits.
  bool carried = !exists || fchown(fd, old.st_uid, old.st_gid) == 0;
  carried = carried && fchmod(fd, want) == 0;
  struct stat now;
  // fchmod drops a set-group-id bit silently where it is not ours to set.
  carried = carried && fstat(fd, &now) == 0 && (now.st_mode & 07777) == want &&
            (!exists || (now.st_uid == old.st_uid && now.st_gid == old.st_gid));
  if (!carried) {
    close(fd);
    unlink(name.c_str());
    return FS_IN_PLACE;
  }
  *temp = name;
  return fd;
}

int fs_cut_in_place(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -errno;
  if (S_ISREG(st.st_mode)) return fs_truncate(fd, 0);
  lseek(fd, 0, SEEK_SET);   // a block device starts again; others cannot seek
  return 0;
}

int fs_write_reserved(int fd, const void* data, size_t n, int64_t at, bool cut) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -errno;
  if (!S_ISREG(st.st_mode)) {
    int64_t w = fs_write(fd, data, n, -1);
    return w < 0 ? (int)w : 0;
  }
  int64_t base = at < 0 ? (int64_t)st.st_size : at;
  if (n > 0) {
    int64_t allow = write_allowance();
    if (allow >= 0 && (uint64_t)allow < n) return -ENOSPC;
    // The room first, the size left as it is: without room nothing has
    // changed.  A file system that cannot reserve is written all the same.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, (off_t)base, (off_t)n) != 0) {
      int e = errno;
      if (e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO) return -e;
    }
  }
  int64_t w = fs_write(fd, data, n, base);
  if (w < 0) {
    // An append that did not get through whole is taken back.
    if (at < 0 && ftruncate(fd, (off_t)base) != 0) {}
    return (int)w;
  }
  if (cut && ftruncate(fd, (off_t)(base + (int64_t)n)) != 0) return -errno;
  return 0;
}

int fs_write_whole_file(const std::string& target, const void* data, size_t n) {
  std::string path = fs_replace_target(target);
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return -EISDIR;
  std::string temp;
  int fd = fs_start_replacement(path, -1, &temp);
  if (fd == FS_IN_PLACE) {
    fd = fs_open(path, FS_WRITE | FS_CREATE, 0666);
    if (fd < 0) return fd;
    int rc = fs_write_reserved(fd, data, n, 0, true);
    int c = fs_close(fd);
    return rc != 0 ? rc : c;
  }
  if (fd < 0) return fd;
  int64_t w = fs_write(fd, data, n, -1);
  int rc = w < 0 ? (int)w : fs_fsync(fd);
  int c = fs_close(fd);
  if (rc == 0) rc = c;
  if (rc == 0) rc = fs_rename_over(temp, path);
  if (rc != 0) unlink(temp.c_str());
  return rc;
}

int fs_rename_noreplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  long r = syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1 /* RENAME_NOREPLACE */);
  if (r == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -errno;
#endif
  // File systems without the no-replace rename: link then unlink for files
  // (link refuses an existing target); directories are checked first.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return -EEXIST;
  if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0 ? 0 : -errno;
  if (errno == EEXIST) return -EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

int fs_rename_over(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

int fs_unlink(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : -errno; }
int fs_rmdir(const std::string& path) { return rmdir(path.c_str()) == 0 ? 0 : -errno; }
int fs_mkdir(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : -errno; }
int fs_chmod(const std::string& path, uint32_t mode) { return chmod(path.c_str(), (mode_t)mode) == 0 ? 0 : -errno; }

int fs_set_times(const std::string& path, int64_t atime, int64_t mtime) {
  struct timespec ts[2];
  ts[0].tv_sec = atime < 0 ? 0 : (time_t)atime;
  ts[0].tv_nsec = atime < 0 ? UTIME_OMIT : 0;
  ts[1].tv_sec = mtime < 0 ? 0 : (time_t)mtime;
  ts[1].tv_nsec = mtime < 0 ? UTIME_OMIT : 0;
  return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0 ? 0 : -errno;
}

int fs_list_dir(const std::string& path, std::vector<FsDirEntry>* out) {
  DIR* d = opendir(path.empty() ? "." : path.c_str());
  if (!d) return -errno;
  int dfd = dirfd(d);
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    bool dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      dir = fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    out->push_back({e->d_name, dir});
    errno = 0;
  }
  int e = errno;
  closedir(d);
  return e ? -e : 0;
}

std::string fs_getcwd() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return "/";
  std::string s = buf;
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// ---- path forms ----------------------------------------------------------------
// On Linux the file form of a path is the local form.  Only two things cannot
// cross the boundary: a NUL byte (the OS would cut the path there) and a
// leading "//" (the language reads it as "relative to the script's drive").

bool fs_local_path(const uint8_t* text, size_t len, std::string* out) {
  out->assign((const char*)text, len);
  return out->find('\0') == std::string::npos && out->compare(0, 2, "//") != 0;
}

std::string fs_file_path(const uint8_t* text, size_t len) {
  std::string s((const char*)text, len);
  if (s.compare(0, 2, "//") == 0) s.erase(0, 1);
  return s;
}
