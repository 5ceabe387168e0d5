// The stubs' side: the header the packager patches, the stored flag words
// merged into the command line, and `decapsulate`, which reads the payload
// back from the running executable's own file.
//
// The header is one writable, initialised record, so the linker puts it in
// the data section as one block of 48 bytes that holds the marker; it is
// read only through a volatile pointer, so the compiler never folds the
// values it starts with into the code (they are replaced in every packaged
// copy).  The build checks that a stub holds the marker exactly once.
//
// The payload comes from /proc/self/exe, the file the process really runs,
// however it was started (from another directory, through PATH or a
// symbolic link).  Every length from the header is checked against the
// file before anything is read, and against what was read before anything
// is decompressed or walked.
#include <strings.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "boot_consts.h"
#include "boot_images.h"
#include "comp_decap.h"
#include "kernel/core.h"
#include "packager/packager.h"
#include "platform/fs.h"
#include "platform/press.h"
#include "ports/security.h"
#include "ports/subsystem.h"

// Not static: nothing may drop it, and the build looks for it by content.
extern "C" {
alignas(16) unsigned char tovra_encap_header[ENCAP_HEADER_SIZE] = {
    '$', '$', 'E', 'N', 'C', 'A', 'P', '$', '$', 0,   // marker
    '4', '.', '2', 0, 0, 0, 0, 0, 0, 0,               // platform text
    4, 0, 0, 0,                                       // platform number
    0, 0, 0, 0,                                       // script length
    0, 0, 0, 0,                                       // payload offset
    0, 0, 0, 0,                                       // key block length
    0, 0, 0, 0,                                       // params length
    0, 0, 0, 0,                                       // set-flags
    0, 0, 0, 0,                                       // clear-flags
};
}

namespace {

void read_header(uint8_t out[ENCAP_HEADER_SIZE]) {
  const volatile unsigned char* h = tovra_encap_header;
  for (size_t i = 0; i < ENCAP_HEADER_SIZE; i++) out[i] = h[i];
}

// The stored flag words over what the command line asked for; the clear
// word last, so `no-quiet` wins over the quiet every packaged program gets.
// A stub with no payload has no stored words: it is quiet too, and only
// says that its payload is missing.
void merge_stored_flags(BootOptions* opts) {
  uint8_t h[ENCAP_HEADER_SIZE];
  read_header(h);
  if (encap_get32(h + EH_PAYLOAD_OFFSET) == 0) opts->flags |= BOOT_QUIET;
  opts->flags = (opts->flags | encap_get32(h + EH_SET_FLAGS)) & ~encap_get32(h + EH_CLEAR_FLAGS);
}

// False when the piece does not inflate: the payload was altered.
bool inflate_piece(const std::vector<uint8_t>& piece, std::vector<uint8_t>& out) {
  int rc = press_inflate_bytes(piece.data(), piece.size(), out);
  if (rc == Z_MEM_ERROR) raise_error(ERR_NO_MEMORY);
  return rc == 0;
}

bool word_named(const Cell* w, const char* name) {
  return strcasecmp(symbol_name(VAL_SYM(w)), name) == 0;
}

// The parameters as the packager stored them: only `secure` acts here
// (the flag words took effect before start-up); the walk ends at the first
// item that is not a word.
void apply_payload_params(const Cell* blk_value) {
  SerH blk = VAL_SERIES(blk_value);
  for (uint32_t i = VAL_INDEX(blk_value); i < SER_TAIL(blk);) {
    const Cell* item = BLK_AT(blk, i);
    if (!is_word_kind(item->type)) break;
    if (word_named(item, "title")) {
      i += 2;
    } else if (word_named(item, "secure")) {
      allow_all_security();
      if (i + 1 < SER_TAIL(blk)) {
        Cell arg[1] = {*BLK_AT(blk, i + 1)};
        N_secure(arg, nullptr);
      }
      i += 2;
    } else {
      i += 1;
    }
  }
}

// Reads `n` bytes at `offset`; false when fewer were there.
bool read_piece(int fd, uint64_t offset, uint32_t n, std::vector<uint8_t>& out) {
  out.assign(n, 0);
  size_t got = 0;
  while (got < n) {
    int64_t r = fs_read(fd, out.data() + got, n - got, (int64_t)(offset + got));
    if (r <= 0) return false;
    got += (size_t)r;
  }
  return true;
}

}  // namespace

// decapsulate  ->  the script text; none without a payload; 0 when the
// executable's file cannot be opened; false when the file does not hold
// the payload its header describes (cut short, or rewritten by strip).
Cell* N_decapsulate(Cell*, Pos*) {
  uint8_t h[ENCAP_HEADER_SIZE];
  read_header(h);
  EncapLayout l{encap_get32(h + EH_PAYLOAD_OFFSET), encap_get32(h + EH_KEY_LEN), encap_get32(h + EH_PARAMS_LEN),
                encap_get32(h + EH_SCRIPT_LEN)};
  if (l.offset == 0) {
    set_none(RESULT_CELL);
    return RESULT_CELL;
  }

  int fd = fs_open("/proc/self/exe", FS_READ, 0);
  if (fd < 0) return result_int(0);
  FsInfo info;
  std::vector<uint8_t> key_block, params, script;
  bool whole = fs_fstat(fd, &info) == 0 && encap_layout_fits(l, (uint64_t)info.size) &&
               read_piece(fd, l.offset, l.key_len, key_block) &&
               read_piece(fd, (uint64_t)l.offset + l.key_len, l.params_len, params) &&
               read_piece(fd, (uint64_t)l.offset + l.key_len + l.params_len, l.script_len, script);
  fs_close(fd);
  if (!whole) {
    set_logic(RESULT_CELL, false);
    return RESULT_CELL;
  }

  // A payload altered anywhere (a piece that no longer inflates) is as
  // invalid as one cut short.
  std::vector<uint8_t> raw;
  uint8_t key[ENCAP_KEY_BYTES];
  if (!inflate_piece(key_block, raw) || !read_key_block(raw.data(), raw.size(), key)) {
    set_logic(RESULT_CELL, false);
    return RESULT_CELL;
  }

  unscramble_payload(params.data(), params.size(), key);
  unscramble_payload(script.data(), script.size(), key);
  std::vector<uint8_t> text;
  if (!inflate_piece(params, raw) || !inflate_piece(script, text)) {
    set_logic(RESULT_CELL, false);
    return RESULT_CELL;
  }
  {
    SaveMark keep;
    SerH blk = scan_source(raw.data(), raw.size());
    save_series(blk);
    bind_global_block(BLK_HEAD(blk));
    if (SER_TAIL(blk) > 0 && BLK_AT(blk, 0)->type == T_BLOCK) apply_payload_params(BLK_AT(blk, 0));
  }

  if (text.size() >= 0xFFFFFFFFu) raise_error(ERR_NO_MEMORY);
  init_string_value(RESULT_CELL, text.data(), (uint32_t)text.size());
  return RESULT_CELL;
}

const Subsystem decap_subsystem = {
    .name = "decap",
    .component = &comp_decap_component,
    .options = merge_stored_flags,
};
