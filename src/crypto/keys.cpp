// The DH, DSA and RSA natives: key objects of plain fields, read into
// OpenSSL's key records for one operation and written back after it.
//
// Every number crosses as a big number (big-endian binary, or a 32-bit
// integer).  OpenSSL keeps its own random source, so private keys, DSA
// nonces and RSA blinding never come from the interpreter's seeded
// generator.  Fields a script supplies that OpenSSL would otherwise trust
// blindly as precomputation (the Montgomery caches, DSA's kinv and r) are
// never handed to it: a forged cache or a reused nonce would leak the
// private key.  The library computes those afresh on every call.
//
// Errors are C++ throws: nothing that can raise runs while an OpenSSL frame
// is on the stack.  The parameter-generation progress callback catches
// everything, stops the generation, and the error is raised after OpenSSL
// has returned.
#include "crypto/crypto.h"
#include "crypto/openssl_lib.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "boot_args.h"
#include "boot_consts.h"
#include "boot_images.h"
#include "comp_bignum.h"
#include "comp_dhdsa.h"
#include "comp_rsa.h"
#include "kernel/core.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "ports/subsystem.h"

namespace {

RootSlot dh_template_slot{"object: dh key"};
RootSlot dsa_template_slot{"object: dsa key"};
RootSlot dsa_sig_template_slot{"object: dsa signature"};
RootSlot rsa_template_slot{"object: rsa key"};
RootSlot* const dhdsa_roots[] = {&dh_template_slot, &dsa_template_slot, &dsa_sig_template_slot, nullptr};
RootSlot* const rsa_roots[] = {&rsa_template_slot, nullptr};

void keep_template(const RootSlot& root, int standard_field) {
  Cell* t = get_standard_field(standard_field);
  if (t->type != T_OBJECT) return;
  CtxH c = copy_context(VAL_CTX(t), false);
  set_cell(root_cell(root), T_OBJECT, c);
  set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
}

// A fresh key object from a kept template, into RESULT_CELL.
Cell* new_key_object(const Cell* root) {
  if (!root || root->type != T_OBJECT) raise_error(ERR_FEATURE_NA);
  CtxH c = copy_context(VAL_CTX(root), false);
  set_cell(RESULT_CELL, T_OBJECT, c);
  set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
  return RESULT_CELL;
}

// A field of a key object by name; null when the object has none.
Cell* field(const Cell* obj, const char* name) {
  return context_field(VAL_CTX(obj), name);
}

struct BnFree {
  void operator()(BIGNUM* b) const { ossl().BN_clear_free(b); }
};
typedef std::unique_ptr<BIGNUM, BnFree> Bn;

[[noreturn]] void raise_field(const char* name) {
  Cell w;
  init_word(&w, intern_word(name));
  raise_error_arg(ERR_INVALID_ARG, &w);
}

// A value as a big number: none gives null (an error when required); an
// integer is its 32 bits unsigned; a binary its bytes from the index,
// big-endian.
Bn value_to_bignum(const Cell* obj, const char* name, bool required) {
  const Cell* v = field(obj, name);
  if (!v || v->type == T_NONE) {
    if (required) raise_field(name);
    return nullptr;
  }
  BIGNUM* b = nullptr;
  if (v->type == T_INTEGER) {
    b = ossl().BN_new();
    if (b && !ossl().BN_set_word(b, (uint32_t)VAL_INT(v))) {
      ossl().BN_free(b);
      b = nullptr;
    }
  } else if (v->type == T_BINARY) {
    b = ossl().BN_bin2bn(VAL_BIN(v), (int)count_remaining_units(v), nullptr);
  } else {
    raise_error_arg(ERR_INVALID_ARG, v);
  }
  if (!b) raise_error(ERR_NO_MEMORY);
  return Bn(b);
}

// A missing number is none, zero is the integer 0, anything else a binary.
void bignum_to_value(const BIGNUM* b, Cell* out) {
  if (!out) return;
  if (!b) {
    set_none(out);
    return;
  }
  int bytes = (ossl().BN_num_bits(b) + 7) / 8;
  if (bytes == 0) {
    set_integer(out, 0);
    return;
  }
  SerH s = make_string(nullptr, (uint32_t)bytes);
  ossl().BN_bn2bin(b, STR_HEAD(s));
  set_series_tail(s, (uint32_t)bytes);
  STR_HEAD(s)[bytes] = 0;
  set_series(out, T_BINARY, s);
}

void store(const Cell* obj, const char* name, const BIGNUM* b) { bignum_to_value(b, field(obj, name)); }

// The library keeps no cache we could hand back: Montgomery fields and a
// DSA signing precomputation read back as none.
void clear_fields(const Cell* obj, const char* prefix, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    Cell* f = field(obj, (std::string(prefix) + n).c_str());
    if (f) set_none(f);
  }
}
void clear_mont(const Cell* obj, const char* prefix) {
  clear_fields(obj, prefix, {"ri", "rr", "n", "ni", "n0", "flags"});
}

// Drops OpenSSL's queued errors, so a later report does not name them.
void clear_library_errors() { ossl().ERR_clear_error(); }

// ---- parameter-generation progress ---------------------------------------------------

struct Progress {
  std::exception_ptr failure;
};

int report_key_progress(int stage, int, BN_GENCB* cb) {
  Progress* p = (Progress*)ossl().BN_GENCB_get_arg(cb);
  if (p->failure) return 0;
  try {
    const char* mark = stage == 0 ? "." : stage == 1 ? "+" : stage == 2 ? "*" : stage == 3 ? "\r\n" : "*";
    print_cstr(mark);
    check_escape();   // the Escape key at a terminal too, not only Ctrl+C
  } catch (...) {
    p->failure = std::current_exception();
    return 0;   // stops the generation; the error is raised after it returns
  }
  return 1;
}

struct GenCb {
  Progress progress;
  BN_GENCB* cb = ossl().BN_GENCB_new();
  GenCb() {
    if (cb) ossl().BN_GENCB_set(cb, report_key_progress, &progress);
  }
  ~GenCb() { ossl().BN_GENCB_free(cb); }
  void rethrow() {
    if (progress.failure) {
      clear_library_errors();
      std::rethrow_exception(progress.failure);
    }
  }
};

// ---- DH ------------------------------------------------------------------------------

struct DhFree {
  void operator()(DH* d) const { ossl().DH_free(d); }
};
struct DsaFree {
  void operator()(DSA* d) const { ossl().DSA_free(d); }
};
struct RsaFree {
  void operator()(RSA* d) const { ossl().RSA_free(d); }
};
struct SigFree {
  void operator()(DSA_SIG* d) const { ossl().DSA_SIG_free(d); }
};

void check_object(const Cell* v) {
  if (v->type != T_OBJECT) raise_error_arg(ERR_INVALID_ARG, v);
}

// p, g and the key pair, read from the object (p and g required; the pair
// when `pair_required`, else as far as present).
std::unique_ptr<DH, DhFree> dh_from_object(const Cell* obj, bool pair_required) {
  Bn p = value_to_bignum(obj, "p", true);
  Bn g = value_to_bignum(obj, "g", true);
  Bn priv = value_to_bignum(obj, "priv-key", pair_required);
  Bn pub = value_to_bignum(obj, "pub-key", pair_required);
  std::unique_ptr<DH, DhFree> dh(ossl().DH_new());
  if (!dh || !ossl().DH_set0_pqg(dh.get(), p.get(), nullptr, g.get())) raise_error(ERR_NO_MEMORY);
  p.release();
  g.release();
  if (priv || pub) {
    if (!ossl().DH_set0_key(dh.get(), pub.get(), priv.get())) raise_error(ERR_NO_MEMORY);
    pub.release();
    priv.release();
  }
  return dh;
}

void dh_to_object(const DH* dh, const Cell* obj) {
  const BIGNUM *p, *q, *g, *pub, *priv;
  ossl().DH_get0_pqg(dh, &p, &q, &g);
  ossl().DH_get0_key(dh, &pub, &priv);
  store(obj, "p", p);
  store(obj, "g", g);
  store(obj, "pub-key", pub);
  store(obj, "priv-key", priv);
  clear_mont(obj, "mont-");
}

// ---- DSA -----------------------------------------------------------------------------

// y = g^x mod p, in constant time since x is the private key.
Bn dsa_public_key(const BIGNUM* p, const BIGNUM* g, const BIGNUM* x) {
  BN_CTX* ctx = ossl().BN_CTX_new();
  Bn y(ossl().BN_new());
  bool ok = ctx && y && ossl().BN_mod_exp_mont_consttime(y.get(), g, x, p, ctx, nullptr);
  ossl().BN_CTX_free(ctx);
  if (!ok) {
    clear_library_errors();
    raise_error(ERR_OUT_OF_RANGE);
  }
  return y;
}

std::unique_ptr<DSA, DsaFree> dsa_from_object(const Cell* obj, bool need_priv, bool need_pub) {
  Bn p = value_to_bignum(obj, "p", true);
  Bn q = value_to_bignum(obj, "q", true);
  Bn g = value_to_bignum(obj, "g", true);
  Bn priv = value_to_bignum(obj, "priv-key", need_priv);
  Bn pub = value_to_bignum(obj, "pub-key", need_pub);
  std::unique_ptr<DSA, DsaFree> dsa(ossl().DSA_new());
  if (!dsa || !ossl().DSA_set0_pqg(dsa.get(), p.get(), q.get(), g.get())) raise_error(ERR_NO_MEMORY);
  p.release();
  q.release();
  g.release();
  if (priv && !pub) {
    // The library takes no private key without its public half: derive it.
    const BIGNUM *pp, *qq, *gg;
    ossl().DSA_get0_pqg(dsa.get(), &pp, &qq, &gg);
    pub = dsa_public_key(pp, gg, priv.get());
  }
  if (pub) {
    if (!ossl().DSA_set0_key(dsa.get(), pub.get(), priv.get())) raise_error(ERR_NO_MEMORY);
    pub.release();
    priv.release();
  }
  return dsa;
}

void dsa_to_object(const DSA* dsa, const Cell* obj) {
  const BIGNUM *p, *q, *g, *pub, *priv;
  ossl().DSA_get0_pqg(dsa, &p, &q, &g);
  ossl().DSA_get0_key(dsa, &pub, &priv);
  store(obj, "p", p);
  store(obj, "q", q);
  store(obj, "g", g);
  store(obj, "pub-key", pub);
  store(obj, "priv-key", priv);
  clear_fields(obj, "", {"kinv", "r"});
  clear_mont(obj, "mont-");
}

// ---- RSA -----------------------------------------------------------------------------

std::unique_ptr<RSA, RsaFree> rsa_from_object(const Cell* obj, bool priv) {
  Bn n = value_to_bignum(obj, "n", true);
  Bn e = value_to_bignum(obj, "e", true);
  Bn d = value_to_bignum(obj, "d", priv);
  Bn p = value_to_bignum(obj, "p", priv);
  Bn q = value_to_bignum(obj, "q", priv);
  Bn dmp1 = value_to_bignum(obj, "dmp1", priv);
  Bn dmq1 = value_to_bignum(obj, "dmq1", priv);
  Bn iqmp = value_to_bignum(obj, "iqmp", priv);
  std::unique_ptr<RSA, RsaFree> rsa(ossl().RSA_new());
  if (!rsa || !ossl().RSA_set0_key(rsa.get(), n.get(), e.get(), d.get())) raise_error(ERR_NO_MEMORY);
  n.release();
  e.release();
  d.release();
  if (p && q) {
    if (!ossl().RSA_set0_factors(rsa.get(), p.get(), q.get())) raise_error(ERR_NO_MEMORY);
    p.release();
    q.release();
  }
  if (dmp1 && dmq1 && iqmp) {
    if (!ossl().RSA_set0_crt_params(rsa.get(), dmp1.get(), dmq1.get(), iqmp.get())) raise_error(ERR_NO_MEMORY);
    dmp1.release();
    dmq1.release();
    iqmp.release();
  }
  return rsa;
}

void rsa_to_object(const RSA* rsa, const Cell* obj) {
  const BIGNUM *n, *e, *d, *p, *q, *dmp1, *dmq1, *iqmp;
  ossl().RSA_get0_key(rsa, &n, &e, &d);
  ossl().RSA_get0_factors(rsa, &p, &q);
  ossl().RSA_get0_crt_params(rsa, &dmp1, &dmq1, &iqmp);
  store(obj, "n", n);
  store(obj, "e", e);
  store(obj, "d", d);
  store(obj, "p", p);
  store(obj, "q", q);
  store(obj, "dmp1", dmp1);
  store(obj, "dmq1", dmq1);
  store(obj, "iqmp", iqmp);
  clear_mont(obj, "n-mont-");
  clear_mont(obj, "p-mont-");
  clear_mont(obj, "q-mont-");
}

// PKCS#1 type 2 padding whose last eight padding bytes are 3: the marker an
// SSL 2 client put there to say it could speak SSL 3.  OpenSSL 3 dropped
// it, so it is built here around a raw RSA operation.
enum { SSLV23_PADDING = -2 };

int sslv23_encrypt(RSA* rsa, const uint8_t* in, int len, unsigned char* out) {
  int k = ossl().RSA_size(rsa);
  if (len > k - 11) return -1;
  std::string block((size_t)k, '\0');
  unsigned char* b = (unsigned char*)block.data();
  if (ossl().RSA_padding_add_PKCS1_type_2(b, k, in, len) != 1) return -1;
  memset(b + k - len - 9, 3, 8);
  return ossl().RSA_public_encrypt(k, b, out, rsa, RSA_NO_PADDING);
}

// Decrypts and strips type 2 padding; a block with the marker is refused
// (an SSL 3 capable peer was made to fall back).
int sslv23_decrypt(RSA* rsa, const uint8_t* in, int len, unsigned char* out) {
  int k = ossl().RSA_size(rsa);
  std::string block((size_t)k, '\0');
  unsigned char* b = (unsigned char*)block.data();
  if (ossl().RSA_private_decrypt(len, in, b, rsa, RSA_NO_PADDING) != k) return -1;
  int n = ossl().RSA_padding_check_PKCS1_type_2(out, k, b + 1, k - 1, k);
  if (n < 0 || k - n - 9 < 2) return -1;
  bool marked = true;
  for (int i = k - n - 9; i < k - n - 1; i++) marked = marked && b[i] == 3;
  return marked ? -1 : n;
}

}  // namespace

bool dhdsa_component_init() {
  keep_template(dh_template_slot, STD_CRYPT_DH);
  keep_template(dsa_template_slot, STD_CRYPT_DSA);
  keep_template(dsa_sig_template_slot, STD_CRYPT_DSA_SIG);
  return true;
}

bool rsa_component_init() {
  keep_template(rsa_template_slot, STD_CRYPT_RSA);
  return true;
}

// dh-make-key /generate length generator
Cell* N_dh_make_key(Cell* args, Pos*) {
  Cell obj = *new_key_object(root_cell(dh_template_slot));
  SaveMark keep;
  save_value(&obj);
  if (is_true(&args[ARG_dh_make_key::generate])) {
    std::unique_ptr<DH, DhFree> dh(ossl().DH_new());
    GenCb cb;
    if (!dh || !cb.cb) raise_error(ERR_NO_MEMORY);
    int ok = ossl().DH_generate_parameters_ex(dh.get(), VAL_INT(&args[ARG_dh_make_key::length]), VAL_INT(&args[ARG_dh_make_key::generator]), cb.cb);
    cb.rethrow();
    if (!ok) {
      clear_library_errors();
      raise_error(ERR_NO_RETURN);
    }
    dh_to_object(dh.get(), &obj);
  }
  *RESULT_CELL = obj;
  return RESULT_CELL;
}

// dh-generate-key obj
Cell* N_dh_generate_key(Cell* args, Pos*) {
  Cell obj = args[ARG_dh_generate_key::obj];
  check_object(&obj);
  Cell* g = field(&obj, "g");
  if (g && g->type == T_NONE) set_integer(g, 5);
  std::unique_ptr<DH, DhFree> dh = dh_from_object(&obj, false);
  if (!ossl().DH_generate_key(dh.get())) {
    clear_library_errors();
    raise_error(ERR_OUT_OF_RANGE);
  }
  dh_to_object(dh.get(), &obj);
  return UNSET_CELL;
}

// dh-compute-key obj public-key
Cell* N_dh_compute_key(Cell* args, Pos*) {
  Cell obj = args[ARG_dh_compute_key::obj];
  check_object(&obj);
  std::unique_ptr<DH, DhFree> dh = dh_from_object(&obj, true);
  Bn peer(ossl().BN_bin2bn(VAL_BIN(&args[ARG_dh_compute_key::public_key]), (int)count_remaining_units(&args[ARG_dh_compute_key::public_key]), nullptr));
  if (!peer) raise_error(ERR_NO_MEMORY);
  std::string secret((size_t)ossl().DH_size(dh.get()), '\0');
  int n = ossl().DH_compute_key((unsigned char*)secret.data(), peer.get(), dh.get());
  if (n < 0) {
    clear_library_errors();
    raise_error(ERR_NO_RETURN);
  }
  dh_to_object(dh.get(), &obj);
  set_series(RESULT_CELL, T_BINARY, make_string(secret.data(), (uint32_t)n));
  return RESULT_CELL;
}

// dsa-make-key /generate length
Cell* N_dsa_make_key(Cell* args, Pos*) {
  Cell obj = *new_key_object(root_cell(dsa_template_slot));
  SaveMark keep;
  save_value(&obj);
  if (is_true(&args[ARG_dsa_make_key::generate])) {
    std::unique_ptr<DSA, DsaFree> dsa(ossl().DSA_new());
    GenCb cb;
    if (!dsa || !cb.cb) raise_error(ERR_NO_MEMORY);
    int ok = ossl().DSA_generate_parameters_ex(dsa.get(), VAL_INT(&args[ARG_dsa_make_key::length]), nullptr, 0, nullptr, nullptr, cb.cb);
    cb.rethrow();
    if (!ok) {
      clear_library_errors();
      raise_error(ERR_NO_RETURN);
    }
    dsa_to_object(dsa.get(), &obj);
  }
  *RESULT_CELL = obj;
  return RESULT_CELL;
}

// dsa-generate-key obj
//
// The pair is made with big-number steps, not the library's key-pair call,
// which refuses parameters under its own minimum size that dsa-make-key
// still makes: x uniform in [1, q-1] from the library's private random
// source, y = g^x mod p.
Cell* N_dsa_generate_key(Cell* args, Pos*) {
  Cell obj = args[ARG_dsa_generate_key::obj];
  check_object(&obj);
  std::unique_ptr<DSA, DsaFree> dsa = dsa_from_object(&obj, false, false);
  const BIGNUM *p, *q, *g;
  ossl().DSA_get0_pqg(dsa.get(), &p, &q, &g);
  if (ossl().BN_num_bits(q) < 2) raise_error(ERR_OUT_OF_RANGE);
  Bn below(ossl().BN_dup(q));
  Bn x(ossl().BN_new());
  if (!below || !x || !ossl().BN_sub_word(below.get(), 1)) raise_error(ERR_NO_MEMORY);
  if (!ossl().BN_priv_rand_range(x.get(), below.get()) || !ossl().BN_add_word(x.get(), 1)) {
    clear_library_errors();
    raise_error(ERR_NO_RETURN);
  }
  Bn y = dsa_public_key(p, g, x.get());
  if (!ossl().DSA_set0_key(dsa.get(), y.get(), x.get())) raise_error(ERR_NO_MEMORY);
  y.release();
  x.release();
  dsa_to_object(dsa.get(), &obj);
  return UNSET_CELL;
}

// dsa-make-signature /sign obj data
//
// The data is normally a digest.  As DSA defines it (and as OpenSSL and its
// peers do), only the leftmost bits of it, as many as q has, are signed; the
// rest of a longer input takes no part in the signature.
Cell* N_dsa_make_signature(Cell* args, Pos*) {
  if (!is_true(&args[ARG_dsa_make_signature::sign])) return new_key_object(root_cell(dsa_sig_template_slot));
  Cell obj = args[ARG_dsa_make_signature::obj];
  check_object(&obj);
  Cell sig = *new_key_object(root_cell(dsa_sig_template_slot));
  SaveMark keep;
  save_value(&sig);
  std::unique_ptr<DSA, DsaFree> dsa = dsa_from_object(&obj, true, true);
  std::unique_ptr<DSA_SIG, SigFree> s(ossl().DSA_do_sign(VAL_BIN(&args[ARG_dsa_make_signature::data]), (int)count_remaining_units(&args[ARG_dsa_make_signature::data]), dsa.get()));
  if (!s) {
    clear_library_errors();
    raise_error(ERR_OUT_OF_RANGE);
  }
  const BIGNUM *r, *ss;
  ossl().DSA_SIG_get0(s.get(), &r, &ss);
  store(&sig, "r", r);
  store(&sig, "s", ss);
  dsa_to_object(dsa.get(), &obj);
  *RESULT_CELL = sig;
  return RESULT_CELL;
}

// dsa-verify-signature obj data signature
Cell* N_dsa_verify_signature(Cell* args, Pos*) {
  Cell obj = args[ARG_dsa_verify_signature::obj];
  check_object(&obj);
  check_object(&args[ARG_dsa_verify_signature::signature]);
  Bn r = value_to_bignum(&args[ARG_dsa_verify_signature::signature], "r", true);
  Bn s = value_to_bignum(&args[ARG_dsa_verify_signature::signature], "s", true);
  std::unique_ptr<DSA, DsaFree> dsa = dsa_from_object(&obj, false, true);
  std::unique_ptr<DSA_SIG, SigFree> sig(ossl().DSA_SIG_new());
  if (!sig || !ossl().DSA_SIG_set0(sig.get(), r.get(), s.get())) raise_error(ERR_NO_MEMORY);
  r.release();
  s.release();
  int ok = ossl().DSA_do_verify(VAL_BIN(&args[ARG_dsa_verify_signature::data]), (int)count_remaining_units(&args[ARG_dsa_verify_signature::data]), sig.get(), dsa.get());
  clear_library_errors();
  if (ok < 0) raise_error(ERR_OUT_OF_RANGE);
  dsa_to_object(dsa.get(), &obj);
  return result_logic(ok == 1);
}

Cell* N_rsa_make_key(Cell*, Pos*) { return new_key_object(root_cell(rsa_template_slot)); }

// rsa-generate-key obj length generator
Cell* N_rsa_generate_key(Cell* args, Pos*) {
  // The packagers carry RSA for their scripts' use, not key generation.
  if (tovra_edition.flags & EDITION_PACKAGER) raise_error(ERR_FEATURE_NA);
  Cell obj = args[ARG_rsa_generate_key::obj];
  check_object(&obj);
  std::unique_ptr<RSA, RsaFree> rsa(ossl().RSA_new());
  Bn e(ossl().BN_new());
  if (!rsa || !e || !ossl().BN_set_word(e.get(), (uint32_t)VAL_INT(&args[ARG_rsa_generate_key::generator]))) raise_error(ERR_NO_MEMORY);
  if (!ossl().RSA_generate_key_ex(rsa.get(), VAL_INT(&args[ARG_rsa_generate_key::length]), e.get(), nullptr)) {
    clear_library_errors();
    raise_error(ERR_NO_RETURN);
  }
  rsa_to_object(rsa.get(), &obj);
  return UNSET_CELL;
}

// rsa-encrypt obj data /decrypt /private /padding padding-type
//
// PKCS#1 v1.5 is the default: type 2 (random) padding for public-key
// encryption, type 1 for private-key encryption (signing), each checked
// on the way back.  OAEP and the SSLv23 marker work with the public key
// encrypting and the private key decrypting only.
Cell* N_rsa_encrypt(Cell* args, Pos*) {
  enum { RA_OBJ, RA_DATA, RA_DECRYPT, RA_PRIVATE, RA_PADDING, RA_PADDING_TYPE };
  Cell obj = args[RA_OBJ];
  check_object(&obj);
  bool decrypt = is_true(&args[RA_DECRYPT]);
  bool priv = is_true(&args[RA_PRIVATE]);
  int padding = RSA_PKCS1_PADDING;
  if (is_true(&args[RA_PADDING])) {
    const Cell* t = &args[RA_PADDING_TYPE];
    auto is = [t](const char* w) { return is_word_kind(t->type) && VAL_CANON(t) == canonical_word(w); };
    if (t->type == T_NONE || is("none"))
      padding = RSA_NO_PADDING;
    else if (is("pkcs1"))
      padding = RSA_PKCS1_PADDING;
    else if (is("oaep"))
      padding = RSA_PKCS1_OAEP_PADDING;
    else if (is("ssl"))
      padding = SSLV23_PADDING;
    else
      raise_error_arg(ERR_INVALID_ARG, t);
  }
  // OAEP and SSLv23 belong to encryption with the public key.
  if ((padding == RSA_PKCS1_OAEP_PADDING || padding == SSLV23_PADDING) && priv == !decrypt)
    raise_error(ERR_NO_RETURN);
  std::unique_ptr<RSA, RsaFree> rsa = rsa_from_object(&obj, priv);
  const uint8_t* in = VAL_BIN(&args[RA_DATA]);
  int len = (int)count_remaining_units(&args[RA_DATA]);
  std::string out((size_t)ossl().RSA_size(rsa.get()), '\0');
  unsigned char* o = (unsigned char*)out.data();
  int n;
  if (padding == SSLV23_PADDING)
    n = decrypt ? sslv23_decrypt(rsa.get(), in, len, o) : sslv23_encrypt(rsa.get(), in, len, o);
  else if (!decrypt)
    n = priv ? ossl().RSA_private_encrypt(len, in, o, rsa.get(), padding) : ossl().RSA_public_encrypt(len, in, o, rsa.get(), padding);
  else
    n = priv ? ossl().RSA_private_decrypt(len, in, o, rsa.get(), padding) : ossl().RSA_public_decrypt(len, in, o, rsa.get(), padding);
  clear_library_errors();
  if (n < 0) raise_error(ERR_NO_RETURN);
  rsa_to_object(rsa.get(), &obj);
  set_series(RESULT_CELL, T_BINARY, make_string(out.data(), (uint32_t)n));
  return RESULT_CELL;
}

// ---- the subsystems -----------------------------------------------------------------

const Subsystem bignum_subsystem = {.name = "bignum", .component = &comp_bignum_component};
const Subsystem dhdsa_subsystem = {.name = "dhdsa", .roots = dhdsa_roots, .component = &comp_dhdsa_component};
const Subsystem rsa_subsystem = {.name = "rsa", .roots = rsa_roots, .component = &comp_rsa_component};
