/* A stand-in for the Oracle client library: the entry points the oracle
 * scheme calls, each writing one line about its call to the file named by
 * ORACLE_RECORDER_LOG, and a made-up database behind them.
 *
 * Logging on to "refuse" fails (ORA-01017).  A parsed SELECT is a query of
 * three columns (NUMBER, VARCHAR2, DATE) and three rows, the second with a
 * NULL text; one that mentions "empty" has no rows; a statement that
 * mentions "nosuch" fails to parse (ORA-00942).  Built by the oracle test
 * as libclntsh.so. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Opens the log in append mode for each line and closes it afterwards, so lines from every call
   and process accumulate; if the variable is unset or the file cannot be opened, nothing is
   written. */
static void say(const char* fmt, ...) {
  const char* path = getenv("ORACLE_RECORDER_LOG");
  FILE* f = path ? fopen(path, "a") : NULL;
  if (!f) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(f, fmt, ap);
  va_end(ap);
  fputc('\n', f);
  fclose(f);
}

/* Copies a counted text, or a NUL-terminated one when n is negative, capped at 200 bytes plus a
   NUL, so out needs 201 bytes; a null pointer gives "null". */
static void text(char* out, const char* p, int n) {
  if (!p) { strcpy(out, "null"); return; }
  if (n < 0) n = (int)strlen(p);
  if (n > 200) n = 200;
  memcpy(out, p, (size_t)n);
  out[n] = 0;
}

/* State shared across calls in the order oparse, odefin, oexec, ofetch: oparse sets the query
   flags, odefin registers column buffers at slots 1 to 3 (slot 0 unused), oexec sets the row count
   and ofetch fills the buffers. */
static int rows_left, row_number, is_select, empty_result;
static unsigned char* bufs[4];
static int buf_len[4];
static short* inds[4];
static unsigned short* lens[4];

int olog(void* lda, unsigned char* hda, const char* uid, int uidl, const char* pswd, int pswdl, const char* conn,
         int connl, uint32_t mode) {
  char u[256], p[256], c[256];
  (void)lda; (void)hda; (void)mode;
  text(u, uid, uidl); text(p, pswd, pswdl); text(c, conn, connl);
  say("olog user=%s pass=%s conn=%s", u, p, c);
  /* A user or a connect string of "refuse" fails the logon with 1017. */
  return strcmp(c, "refuse") == 0 || strcmp(u, "refuse") == 0 ? 1017 : 0;
}
int ologof(void* lda) { (void)lda; say("ologof"); return 0; }
int oopen(void* cda, void* lda, const char* dbn, int dbnl, int arsize, const char* uid, int uidl) {
  (void)cda; (void)lda; (void)dbn; (void)dbnl; (void)arsize; (void)uid; (void)uidl;
  say("oopen");
  return 0;
}
int oclose(void* cda) { (void)cda; say("oclose"); return 0; }
int ocom(void* lda) { (void)lda; say("ocom"); return 0; }
int orol(void* lda) { (void)lda; say("orol"); return 0; }
int ocon(void* lda) { (void)lda; say("ocon"); return 0; }
int ocof(void* lda) { (void)lda; say("ocof"); return 0; }

int oparse(void* cda, const char* sql, int32_t len, int defflg, uint32_t lngflg) {
  char s[256];
  uint16_t ft;
  text(s, sql, len);
  say("oparse %s (defer %d, version %u)", s, defflg, lngflg);
  if (strstr(s, "nosuch")) return 942;
  is_select = strncasecmp(s, "select", 6) == 0;
  empty_result = strstr(s, "empty") != NULL;
  /* Writes two bytes at offset 2 of the cursor area, 4 for a SELECT and 5 otherwise; a statement
     that mentions nosuch has already returned with state unchanged. */
  ft = is_select ? 4 : 5;
  memcpy((char*)cda + 2, &ft, 2);
  return 0;
}

int obndrv(void* cda, const char* name, int namel, unsigned char* v, int vl, int ftype, int scale, short* indp,
           const char* fmt, int fmtl, int fmtt) {
  char n[64], val[256];
  (void)cda; (void)scale; (void)fmt; (void)fmtl; (void)fmtt;
  text(n, name, namel);
  /* An indicator of -1 logs NULL whatever the buffer holds; type 23 logs up to 100 bytes as hex,
     at most 200 characters, which fits in val. */
  if (indp && *indp == -1) strcpy(val, "NULL");
  else if (ftype == 3) sprintf(val, "%d", *(int32_t*)v);
  else if (ftype == 4) sprintf(val, "%g", *(double*)v);
  else if (ftype == 23) { int i; val[0] = 0; for (i = 0; i < vl && i < 100; i++) sprintf(val + 2 * i, "%02X", v[i]); }
  else text(val, (const char*)v, vl);
  say("obndrv %s type %d: %s", n, ftype, val);
  return 0;
}

int odescr(void* cda, int pos, int32_t* dbsize, int16_t* dbtype, char* cbuf, int32_t* cbufl, int32_t* dsize,
           int16_t* prec, int16_t* scale, int16_t* nullok) {
  static const int16_t types[] = {2, 1, 12};
  static const int32_t sizes[] = {40, 20, 20};
  (void)cda; (void)cbuf; (void)cbufl; (void)prec; (void)scale; (void)nullok;
  if (pos < 1 || pos > 3) return 1007;
  say("odescr %d", pos);
  *dbsize = sizes[pos - 1];
  *dbtype = types[pos - 1];
  *dsize = sizes[pos - 1];
  return 0;
}

int odefin(void* cda, int pos, unsigned char* buf, int bufl, int ftype, int scale, short* indp, const char* fmt,
           int fmtl, int fmtt, unsigned short* rlen, unsigned short* rcode) {
  (void)cda; (void)scale; (void)fmt; (void)fmtl; (void)fmtt; (void)rcode;
  say("odefin %d size %d type %d", pos, bufl, ftype);
  /* Only positions 1 to 3 are kept; a column never defined leaves a null buffer pointer, and put
     writes nothing to it. */
  if (pos >= 1 && pos <= 3) { bufs[pos] = buf; buf_len[pos] = bufl; inds[pos] = indp; lens[pos] = rlen; }
  return 0;
}

int oexec(void* cda) {
  (void)cda;
  say("oexec");
  /* A non-select or an empty query gets no rows, so the first ofetch already returns 1403. */
  rows_left = is_select && !empty_result ? 3 : 0;
  row_number = 0;
  return 0;
}

static void put(int col, const char* s) {
  int n = (int)strlen(s);
  if (!bufs[col]) return;
  /* Text too long for the buffer is cut to bufl - 1 bytes plus a NUL: with bufl 5, "row 1" becomes
     "row " with length 4. */
  if (n >= buf_len[col]) n = buf_len[col] - 1;
  memcpy(bufs[col], s, (size_t)n);
  bufs[col][n] = 0;
  *lens[col] = (unsigned short)n;
  *inds[col] = 0;
}

int ofetch(void* cda) {
  char num[32], name[32];
  (void)cda;
  say("ofetch");
  if (rows_left <= 0) return 1403;
  rows_left--;
  row_number++;
  sprintf(num, "%d.5", row_number);
  sprintf(name, "row %d", row_number);
  put(1, num);
  put(2, name);
  put(3, "3-Feb-2001");
  /* put has just set this indicator to 0, so this line must come after it to make the second row's
     text column NULL. */
  if (row_number == 2) *inds[2] = -1;
  return 0;
}

int oerhms(void* lda, int16_t code, char* buf, int size) {
  const char* m = code == 1017 ? "invalid username/password; logon denied"
                : code == 942 ? "table or view does not exist" : "unknown error";
  (void)lda;
  /* For code 942 this writes "ORA-00942: table or view does not exist", cut to size bytes by
     snprintf. */
  snprintf(buf, (size_t)size, "ORA-%05d: %s", code, m);
  return 0;
}
