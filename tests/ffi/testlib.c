/* A small C library the external-library tests load: one routine per C
 * type, structs of mixed alignment, callbacks, NULL returns, and the C
 * compiler's own sizeof/offsetof of the structs the tests lay out. */
#include <pthread.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- scalars ---- */
int add_ints(int a, int b) { return a + b; }
int first_of_two(int a, double b) { return a + (int)(b * 10); }
double scale(double x, int k) { return x * k; }
float halve(float x) { return x / 2.0f; }
long widen(long x) { return x * 3; }
long huge_long(void) { return 1L << 40; }
char next_char(char c) { return (char)(c + 1); }
short neg_short(short s) { return (short)-s; }
short pass_short(short s) { return s; }
double mix(char c, short s, int i, long l, float f, double d) {
  return c + s + i + l + f + d;
}

/* ---- strings ---- */
const char* greet(const char* name) {
  static char buf[64];
  snprintf(buf, sizeof buf, "hello, %s", name ? name : "(null)");
  return buf;
}
const char* null_string(void) { return NULL; }
/* Reads all n bytes of a fixed-size text, as C code given a char[n] does. */
int sum_bytes(const char* p, int n) {
  int sum = 0;
  for (int i = 0; i < n; i++) sum += (unsigned char)p[i];
  return sum;
}
int is_null(const char* p) { return p == NULL; }
/* Writes an out-parameter through a buffer. */
void fill_text(char* out, int n) {
  for (int i = 0; i < n - 1; i++) out[i] = (char)('a' + i % 26);
  if (n > 0) out[n - 1] = 0;
}

/* ---- structs ---- */
struct mixed { char c; double d; short s; int i; float f; char* p; long l; };
struct inner { int a; int b; };
struct outer { int tag; struct inner* in; char c; };
struct pair_cd { char c; double d; };
struct three_chars { char a; char b; char c; };
struct shorts { short a; char b; short c; };
struct ptrs { char c; char* p; struct inner* q; int n; };
struct floats { float f; char c; float g; double d; };

int sum_mixed(const struct mixed* m) {
  if (!m) return -1;
  return m->c + (int)m->d + m->s + m->i + (int)m->f + (int)strlen(m->p ? m->p : "") + (int)m->l;
}
void fill_mixed(struct mixed* m) {
  static char text[] = "filled";
  m->c = 'Z'; m->d = 2.5; m->s = -2; m->i = 123456; m->f = 0.25f; m->p = text; m->l = -7;
}
struct mixed* get_mixed(void) {
  static struct mixed m;
  fill_mixed(&m);
  m.i = 99;
  return &m;
}
struct mixed* null_mixed(void) { return NULL; }
int outer_sum(const struct outer* o) { return o->tag + (o->in ? o->in->a * 10 + o->in->b * 100 : -1000) + o->c; }
struct outer* outer_with_null(void) {
  static struct outer o = {5, NULL, 'q'};
  return &o;
}
/* Writes every byte of a struct of n bytes, as C code filling a struct does. */
void fill_bytes(unsigned char* p, int n) { memset(p, 0xAB, (size_t)n); }

/* The C compiler's own layout of the structs above, as text:
 * "size off1 off2 ...". */
#define OFF(T, f) (int)offsetof(struct T, f)
const char* layout(int n) {
  static char buf[128];
  switch (n) {
    case 1: snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d", (int)sizeof(struct mixed), OFF(mixed, c),
                     OFF(mixed, d), OFF(mixed, s), OFF(mixed, i), OFF(mixed, f), OFF(mixed, p), OFF(mixed, l)); break;
    case 2: snprintf(buf, sizeof buf, "%d %d %d", (int)sizeof(struct inner), OFF(inner, a), OFF(inner, b)); break;
    case 3: snprintf(buf, sizeof buf, "%d %d %d %d", (int)sizeof(struct outer), OFF(outer, tag), OFF(outer, in),
                     OFF(outer, c)); break;
    case 4: snprintf(buf, sizeof buf, "%d %d %d", (int)sizeof(struct pair_cd), OFF(pair_cd, c), OFF(pair_cd, d)); break;
    case 5: snprintf(buf, sizeof buf, "%d %d %d %d", (int)sizeof(struct three_chars), OFF(three_chars, a),
                     OFF(three_chars, b), OFF(three_chars, c)); break;
    case 6: snprintf(buf, sizeof buf, "%d %d %d %d", (int)sizeof(struct shorts), OFF(shorts, a), OFF(shorts, b),
                     OFF(shorts, c)); break;
    case 7: snprintf(buf, sizeof buf, "%d %d %d %d %d", (int)sizeof(struct ptrs), OFF(ptrs, c), OFF(ptrs, p),
                     OFF(ptrs, q), OFF(ptrs, n)); break;
    case 8: snprintf(buf, sizeof buf, "%d %d %d %d %d", (int)sizeof(struct floats), OFF(floats, f), OFF(floats, c),
                     OFF(floats, g), OFF(floats, d)); break;
    default: return NULL;
  }
  return buf;
}

/* ---- callbacks ---- */
int apply_int(int (*f)(int, int), int a, int b) { return f(a, b); }
double apply_double(double (*f)(double), double x) { return f(x); }
float apply_float(float (*f)(float), float x) { return f(x); }
int apply_text(int (*f)(const char*, int), const char* s, int n) { return f(s, n); }
int apply_mixed(int (*f)(char, short, long, float), int k) { return f('A', (short)-3, 5000000000L / 1000, 1.5f * k); }
void apply_void(void (*f)(int), int n) { for (int i = 0; i < n; i++) f(i); }
/* Calls f, then g (which may collect), then reads what f returned. */
int keep_text(const char* (*f)(int), void (*g)(void)) {
  const char* p = f(7);
  g();
  return p ? (int)strlen(p) * 1000 + (p[0] & 0xff) : -1;
}
const char* return_text(const char* (*f)(int), int n) { return f(n); }
/* Calls back until the callback answers zero; answers how many calls. */
int count_until_zero(int (*f)(int)) {
  int i = 0;
  while (i < 100 && f(i) != 0) i++;
  return i;
}
int struct_cb(int (*f)(struct inner*), int a, int b) {
  struct inner in = {a, b};
  return f(&in);
}

struct thread_call { int (*f)(int); int arg; int result; };
static void* thread_main(void* p) {
  struct thread_call* c = p;
  c->result = c->f(c->arg);
  return NULL;
}
/* Calls f on another thread: the interpreter answers zero there. */
int call_on_thread(int (*f)(int), int x) {
  struct thread_call c = {f, x, -1};
  pthread_t t;
  if (pthread_create(&t, NULL, thread_main, &c) != 0) return -2;
  pthread_join(t, NULL);
  return c.result;
}

/* ---- the structs as C sees them: dump reads every field, fill writes
 * every field; the tests compare both with what the interpreter laid out. */
static char dump_buf[256];
static const char* inner_text(const struct inner* in) {
  static char b[2][32];
  static int k;
  if (!in) return "null";
  k ^= 1;
  snprintf(b[k], sizeof b[k], "(%d %d)", in->a, in->b);
  return b[k];
}
const char* dump(int n, const void* v) {
  switch (n) {
    case 1: { const struct mixed* m = v;
      snprintf(dump_buf, sizeof dump_buf, "%d %g %d %d %g %s %ld", m->c, m->d, m->s, m->i, m->f,
               m->p ? m->p : "null", m->l); break; }
    case 2: { const struct inner* m = v; snprintf(dump_buf, sizeof dump_buf, "%d %d", m->a, m->b); break; }
    case 3: { const struct outer* m = v;
      snprintf(dump_buf, sizeof dump_buf, "%d %s %d", m->tag, inner_text(m->in), m->c); break; }
    case 4: { const struct pair_cd* m = v; snprintf(dump_buf, sizeof dump_buf, "%d %g", m->c, m->d); break; }
    case 5: { const struct three_chars* m = v;
      snprintf(dump_buf, sizeof dump_buf, "%d %d %d", m->a, m->b, m->c); break; }
    case 6: { const struct shorts* m = v; snprintf(dump_buf, sizeof dump_buf, "%d %d %d", m->a, m->b, m->c); break; }
    case 7: { const struct ptrs* m = v;
      snprintf(dump_buf, sizeof dump_buf, "%d %s %s %d", m->c, m->p ? m->p : "null", inner_text(m->q), m->n); break; }
    case 8: { const struct floats* m = v;
      snprintf(dump_buf, sizeof dump_buf, "%g %d %g %g", m->f, m->c, m->g, m->d); break; }
    default: return NULL;
  }
  return dump_buf;
}
void fill(int n, void* v) {
  static struct inner in23 = {2, 3}, in34 = {3, 4};
  static char six[] = "six", two[] = "two";
  switch (n) {
    case 1: { struct mixed* m = v; m->c = 1; m->d = 2.5; m->s = 3; m->i = 4; m->f = 5.5f; m->p = six; m->l = 7; break; }
    case 2: { struct inner* m = v; m->a = 1; m->b = 2; break; }
    case 3: { struct outer* m = v; m->tag = 1; m->in = &in23; m->c = 4; break; }
    case 4: { struct pair_cd* m = v; m->c = 1; m->d = 2.5; break; }
    case 5: { struct three_chars* m = v; m->a = 1; m->b = 2; m->c = 3; break; }
    case 6: { struct shorts* m = v; m->a = 1; m->b = 2; m->c = 3; break; }
    case 7: { struct ptrs* m = v; m->c = 1; m->p = two; m->q = &in34; m->n = 5; break; }
    case 8: { struct floats* m = v; m->f = 1.5f; m->c = 2; m->g = 3.5f; m->d = 4.5; break; }
  }
}
