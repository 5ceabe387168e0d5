// Value images (see value_image.h): the writer the build uses and the
// loader every start uses, kept side by side so the two cannot disagree on
// the layout.
//
// The loader checks every length, index and datatype against what the image
// really holds, as every decoder here does: a damaged image is refused, never
// half-built into cells that point anywhere.
#include "value_image.h"

#include <algorithm>
#include <map>
#include <vector>


namespace {

const char MAGIC[8] = {'T', 'V', 'I', 'M', 'A', 'G', 'E', '1'};

// What a cell of an image may hold.
enum CellKind { KIND_PLAIN, KIND_WORD, KIND_BYTES, KIND_CELLS, KIND_NONE };

CellKind kind_of(int t) {
  if (is_word_kind(t)) return KIND_WORD;
  if (is_any_string(t)) return KIND_BYTES;
  if (is_plain_block(t)) return KIND_CELLS;
  switch (t) {
    // Values of these types keep everything in the cell itself.
    case T_NONE: case T_LOGIC: case T_INTEGER: case T_DECIMAL: case T_MONEY:
    case T_TIME: case T_DATE: case T_CHAR: case T_PAIR: case T_TUPLE:
      return KIND_PLAIN;
    default:
      return KIND_NONE;
  }
}

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out += (char)(uint8_t)(v >> (8 * i));
}

struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;
  const uint8_t* take(uint64_t n) {
    if (!ok || n > (uint64_t)(end - p)) {
      ok = false;
      return nullptr;
    }
    const uint8_t* at = p;
    p += n;
    return at;
  }
  uint32_t u32() {
    const uint8_t* b = take(4);
    return b ? (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24 : 0;
  }
  uint8_t u8() {
    const uint8_t* b = take(1);
    return b ? *b : 0;
  }
};

}  // namespace

bool is_value_image(const uint8_t* data, size_t size) {
  return size >= sizeof MAGIC && memcmp(data, MAGIC, sizeof MAGIC) == 0;
}

// ---- writing ----------------------------------------------------------------------

bool write_value_image(SerH root, std::string& out, std::string& why) {
  // Series in the order they are written: every one after the series its
  // cells refer to, found with an explicit stack (no recursion on depth).
  std::map<SerH, uint32_t> number;
  std::vector<SerH> order;
  std::map<Sym, uint32_t> symbols;
  struct Visit { SerH s; uint32_t i; };
  std::vector<Visit> stack{{root, 0}};
  std::vector<SerH> open{root};
  if (SER_WIDTH(root) != 16) {
    why = "the root is not a block";
    return false;
  }
  while (!stack.empty()) {
    Visit& v = stack.back();
    if (SER_WIDTH(v.s) == 16 && v.i < SER_TAIL(v.s)) {
      const Cell* c = BLK_AT(v.s, v.i++);
      switch (kind_of(c->type)) {
        case KIND_NONE:
          why = std::string("a value of type ") + datatype_names[c->type] + "!";
          return false;
        case KIND_PLAIN:
          break;
        case KIND_WORD:
          if (!(c->flags & CF_UNBOUND) || c->w3) {
            why = std::string("the bound word ") + symbol_name(VAL_SYM(c));
            return false;
          }
          symbols[VAL_SYM(c)] = 0;
          break;
        case KIND_BYTES:
        case KIND_CELLS: {
          SerH s = VAL_SERIES(c);
          uint8_t want = kind_of(c->type) == KIND_BYTES ? 1 : 16;
          if (!s || SER_WIDTH(s) != want || c->w3) {
            why = std::string("an unusual ") + datatype_names[c->type] + "!";
            return false;
          }
          if (number.count(s)) break;
          if (std::find(open.begin(), open.end(), s) != open.end()) {
            why = "a block that holds itself";
            return false;
          }
          open.push_back(s);
          stack.push_back({s, 0});   // v is not used past this point
          break;
        }
      }
      continue;
    }
    number[v.s] = (uint32_t)order.size();
    order.push_back(v.s);
    open.erase(std::find(open.begin(), open.end(), v.s));
    stack.pop_back();
  }

  // Spellings in the order the scanner first met them (symbol numbers grow
  // in that order), so loading interns them in the order scanning would.
  out.assign(MAGIC, sizeof MAGIC);
  put_u32(out, (uint32_t)symbols.size());
  uint32_t k = 0;
  for (auto& entry : symbols) {
    entry.second = k++;
    put_u32(out, symbol_name_len(entry.first));
    out.append(symbol_name(entry.first), symbol_name_len(entry.first));
  }
  put_u32(out, (uint32_t)order.size());
  for (SerH s : order) {
    uint32_t tail = SER_TAIL(s);
    out += (char)SER_WIDTH(s);
    put_u32(out, tail);
    if (SER_WIDTH(s) == 1) {
      out.append((const char*)SER_DATA(s), tail);
      continue;
    }
    for (uint32_t i = 0; i <= tail; i++) {
      Cell c = *BLK_AT(s, i);
      if (i == tail) {
        set_end(&c);
        c.lflags = BLK_AT(s, i)->lflags & LF_NEWLINE;
      } else if (is_word_kind(c.type)) {
        c.w1 = symbols[VAL_SYM(&c)];
        c.w2 = 0;
      } else if (kind_of(c.type) == KIND_BYTES || kind_of(c.type) == KIND_CELLS) {
        c.w1 = number[VAL_SERIES(&c)];
      }
      out.append((const char*)&c, sizeof c);
    }
  }
  return true;
}

// ---- loading ----------------------------------------------------------------------

SerH load_value_image(const uint8_t* data, size_t size) {
  if (!is_value_image(data, size)) return 0;
  Reader r{data + sizeof MAGIC, data + size};
  // Nothing made here is reachable until the caller keeps the root.
  GcBlock block;
  uint32_t nsyms = r.u32();
  if (nsyms > size) return 0;
  std::vector<Sym> syms;
  syms.reserve(nsyms);
  for (uint32_t i = 0; i < nsyms; i++) {
    uint32_t len = r.u32();
    const uint8_t* name = r.take(len);
    if (!name || len == 0) return 0;
    syms.push_back(intern_word((const char*)name, len));
  }
  uint32_t nseries = r.u32();
  if (nseries == 0 || nseries > size) return 0;
  std::vector<SerH> made;
  made.reserve(nseries);
  for (uint32_t n = 0; n < nseries; n++) {
    uint8_t width = r.u8();
    uint32_t tail = r.u32();
    if (width == 1) {
      const uint8_t* bytes = r.take(tail);
      if (!bytes) return 0;
      made.push_back(make_string(bytes, tail));
      continue;
    }
    const uint8_t* stored = width == 16 ? r.take(((uint64_t)tail + 1) * sizeof(Cell)) : nullptr;
    if (!stored) return 0;
    SerH blk = make_block(nullptr, tail);
    Cell* cells = BLK_HEAD(blk);
    memcpy(cells, stored, ((size_t)tail + 1) * sizeof(Cell));
    SER(blk)->tail = tail;
    if (cells[tail].type != T_END) return 0;
    for (uint32_t i = 0; i < tail; i++) {
      Cell* c = &cells[i];
      if (c->type >= T_MAX) return 0;
      switch (kind_of(c->type)) {
        case KIND_NONE:
          return 0;
        case KIND_PLAIN:
          break;
        case KIND_WORD:
          if (c->w1 >= syms.size() || !(c->flags & CF_UNBOUND) || c->w3) return 0;
          c->w1 = syms[c->w1];
          break;
        case KIND_BYTES:
        case KIND_CELLS: {
          uint8_t want = kind_of(c->type) == KIND_BYTES ? 1 : 16;
          if (c->w1 >= made.size()) return 0;
          SerH s = made[c->w1];
          if (SER_WIDTH(s) != want || c->w2 > SER_TAIL(s) || c->w3) return 0;
          c->w1 = s;
          break;
        }
      }
    }
    made.push_back(blk);
  }
  if (!r.ok || r.p != r.end || SER_WIDTH(made.back()) != 16) return 0;
  return made.back();
}
