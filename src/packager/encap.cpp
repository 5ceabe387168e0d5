// The packagers' side: `encapsulate`, which writes a stand-alone
// executable from the carried stub and a script, and the component record.
//
// The carried stub lies read-only in the packager's data (carried_stub.S);
// the first call copies it to memory and patches the header there, never
// in place.  The patched copy is kept, marker cleared, so a second call in
// the same run finds no marker, as the packaging script expects.  The
// output is written whole through a temporary file where the file system
// allows (platform/fs.h): a failed write or close leaves no truncated
// executable behind and is an error, never a success.
#include <strings.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "boot_args.h"
#include "boot_consts.h"
#include "boot_images.h"
#include "comp_encap.h"
#include "kernel/core.h"
#include "packager/packager.h"
#include "platform/fs.h"
#include "platform/press.h"
#include "ports/port.h"
#include "ports/subsystem.h"

int64_t find_encap_marker(const uint8_t* image, size_t n) {
  // Spelled in two halves so this program's own data never holds the
  // marker whole; only the stub it carries does.
  uint8_t marker[ENCAP_MARKER_SIZE];
  memcpy(marker, "$$ENC", 5);
  memcpy(marker + 5, "AP$$", 5);   // and the terminating zero
  if (n < ENCAP_HEADER_SIZE) return -1;
  for (size_t at = 0; at + ENCAP_MARKER_SIZE <= n; at++)
    if (image[at] == '$' && memcmp(image + at, marker, ENCAP_MARKER_SIZE) == 0) return (int64_t)at;
  return -1;
}

namespace {

// The packager's working copy of its stub.
std::vector<uint8_t>& stub_copy() {
  static std::vector<uint8_t> copy;
  static bool made = false;
  if (!made) {
    copy.assign(tovra_carried_stub, tovra_carried_stub + tovra_carried_stub_size);
    made = true;
  }
  return copy;
}

[[noreturn]] void raise_press(int zcode) {
  Cell code;
  set_integer(&code, zcode);
  raise_error_arg(ERR_BAD_PRESS, &code);
}

void compress_bytes(const uint8_t* src, size_t n, std::vector<uint8_t>& out) {
  int rc = press_compress_bytes(src, n, out);
  if (rc != 0) raise_press(rc);
  // The header holds 32-bit lengths.
  if (out.size() > 0x7FFFFFFFu) raise_error(ERR_NO_MEMORY);
}

bool word_named(const Cell* w, const char* name) {
  return is_word_kind(w->type) && strcasecmp(symbol_name(VAL_SYM(w)), name) == 0;
}

// Walks the Encap block: every item a known word, with the value it needs
// after `secure` and `title`; fills the header's two flag words.
void parse_encap_params(const Cell* parm, uint8_t* header) {
  uint32_t set = BOOT_QUIET, clear = 0;
  SerH blk = VAL_SERIES(parm);
  uint32_t tail = SER_TAIL(blk);
  for (uint32_t i = 0; i < tail; i++) {
    const Cell* item = BLK_AT(blk, i);
    if (item->type != T_WORD) raise_error_arg(ERR_INVALID_ARG, item);
    if (word_named(item, "secure")) {
      if (i + 1 >= tail) raise_error_arg(ERR_INVALID_ARG, item);
      const Cell* level = BLK_AT(blk, ++i);
      if (level->type != T_WORD && level->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, level);
    } else if (word_named(item, "title")) {
      if (i + 1 >= tail) raise_error_arg(ERR_INVALID_ARG, item);
      const Cell* title = BLK_AT(blk, ++i);
      if (title->type != T_STRING) raise_error_arg(ERR_INVALID_ARG, title);
    } else if (word_named(item, "no-window")) {
      set |= BOOT_NOWINDOW;
    } else if (word_named(item, "quiet")) {
      set |= BOOT_QUIET;
    } else if (word_named(item, "no-quiet")) {
      clear |= BOOT_QUIET;
    } else if (word_named(item, "cgi")) {
      set |= BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW;
    } else if (word_named(item, "no-network")) {
      set |= BOOT_NO_NETWORK;
    } else {
      raise_error_arg(ERR_INVALID_ARG, item);
    }
  }
  encap_put32(header + EH_SET_FLAGS, set);
  encap_put32(header + EH_CLEAR_FLAGS, clear);
}

// Key bytes and fillers: the operating system's randomness, never the
// seeded generator, whose state a reader of the output could guess.
void random_bytes(uint8_t* out, size_t n) {
  if (!secure_random_bytes(out, n)) raise_error(ERR_FEATURE_NA);
}

// Writes the four pieces; answers 0 or -errno, with *opened telling a file
// that could not be made from one that could not be written.
int write_output(const std::string& path, const std::vector<const std::vector<uint8_t>*>& pieces, bool* opened) {
  std::string target = fs_replace_target(path);
  FsInfo info;
  if (fs_stat(target, &info) == 0 && info.is_dir) return -EISDIR;
  uint32_t mode = 0777 & ~fs_umask();
  std::string temp;
  int fd = fs_start_replacement(target, mode, &temp);
  bool in_place = fd == FS_IN_PLACE;
  if (fd < 0 && !in_place) {
    // No room for the new file beside the old one: the old one stays.
    *opened = true;
    return fd;
  }
  if (in_place) {
    temp.clear();
    fd = fs_open(target, FS_WRITE | FS_CREATE | FS_TRUNCATE, 0777);
    if (fd < 0) return fd;
  }
  *opened = true;
  int rc = 0;
  for (const auto* p : pieces) {
    int64_t w = fs_write(fd, p->data(), p->size(), -1);
    if (w < 0) {
      rc = (int)w;
      break;
    }
  }
  if (rc == 0 && !in_place) rc = fs_fsync(fd);
  int c = fs_close(fd);
  if (rc == 0) rc = c;
  if (rc == 0 && !in_place) rc = fs_rename_over(temp, target);
  // A replacement that failed leaves the old file as it was.  One written
  // in place stays as far as it got; the stub refuses it, since its length
  // no longer matches its header.
  if (rc != 0 && !in_place) fs_unlink(temp);
  return rc;
}

}  // namespace

// encapsulate src [string!] dst [file!] parm [block!]
Cell* N_encapsulate(Cell* args, Pos*) {
  Cell* src = &args[ARG_encapsulate::src];
  Cell* dst = &args[ARG_encapsulate::dst];
  Cell* parm = &args[ARG_encapsulate::parm];

  // 1. The script piece: the whole text, whatever its index.
  std::vector<uint8_t> script;
  {
    GcBlock hold;
    SerH s = VAL_SERIES(src);
    compress_bytes(STR_HEAD(s), SER_TAIL(s), script);
  }

  // 2-4. The stub's header, found by its marker.
  std::vector<uint8_t>& stub = stub_copy();
  int64_t at = find_encap_marker(stub.data(), stub.size());
  if (at < 0 || (size_t)at + ENCAP_HEADER_SIZE > stub.size()) {
    print_line("Tovra encap token not found");
    raise_error(ERR_OUT_OF_RANGE);
  }
  uint8_t header[ENCAP_HEADER_SIZE];
  memcpy(header, stub.data() + at, ENCAP_HEADER_SIZE);
  memset(header + EH_MARKER, 0, ENCAP_MARKER_SIZE);
  encap_put32(header + EH_SCRIPT_LEN, (uint32_t)script.size());
  encap_put32(header + EH_PAYLOAD_OFFSET, (uint32_t)stub.size());

  // 5. The generator behind `random` is seeded from the clock as the
  // packager always did; the key itself is not drawn from it.
  set_random_seed((uint32_t)time(nullptr));
  uint8_t key[ENCAP_KEY_BYTES];
  random_bytes(key, sizeof key);

  // 6. The key block: each key byte with a random run of filler after it.
  std::vector<uint8_t> raw;
  raw.reserve(ENCAP_KEY_BUFFER);
  for (int i = 0; i < ENCAP_KEY_BYTES; i++) {
    uint8_t fill[2];
    random_bytes(fill, sizeof fill);
    raw.push_back(key[i]);
    raw.push_back(fill[0]);
    raw.insert(raw.end(), fill[0], fill[1]);
  }
  std::vector<uint8_t> key_block;
  compress_bytes(raw.data(), raw.size(), key_block);
  encap_put32(header + EH_KEY_LEN, (uint32_t)key_block.size());

  // 7. The script piece scrambled.
  scramble_payload(script.data(), script.size(), key);

  // 8. The parameters: checked, molded with their brackets, compressed,
  // scrambled with the same key.
  parse_encap_params(parm, header);
  std::vector<uint8_t> params;
  {
    SaveMark keep;
    SerH m = mold_to_string(parm, 0);
    save_series(m);
    GcBlock hold;
    compress_bytes(STR_HEAD(m), SER_TAIL(m), params);
  }
  scramble_payload(params.data(), params.size(), key);
  encap_put32(header + EH_PARAMS_LEN, (uint32_t)params.size());

  // 9. The patched header into the copy, then the file.
  memcpy(stub.data() + at, header, ENCAP_HEADER_SIZE);
  std::string path;
  {
    SaveMark keep;
    std::string file = resolve_file_path(NONE_CELL, dst);
    path = file_to_local_path((const uint8_t*)file.data(), file.size(), dst);
  }
  bool opened = false;
  int rc = write_output(path, {&stub, &key_block, &params, &script}, &opened);
  if (rc != 0) raise_error_arg(opened ? ERR_WRITE_ERROR : ERR_CANNOT_OPEN, dst);
  set_unset(RESULT_CELL);
  return RESULT_CELL;
}

const Subsystem encap_subsystem = {
    .name = "encap",
    .component = &comp_encap_component,
};
