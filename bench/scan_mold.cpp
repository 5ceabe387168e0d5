// Scanner and mold throughput on a generated script of about 10 MB.
//
//   bench/scan_mold [megabytes]
//
// Prints the scan rate (target: at least 50 MB/s) and the mold rate, each
// the best of three runs, measured in processor time so that other work on a
// shared machine disturbs the figures less.
#include <ctime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "../tests/fuzz/kernel_start.h"
#include "kernel/mold.h"
#include "kernel/scan.h"

// A script mixing the common token kinds in roughly the proportions of real
// code: words and set-words, paths, numbers, strings, blocks and line breaks.
static std::string generate_script(size_t bytes) {
  static const char* const pieces[] = {
      "print", "value:", "either", "x/y/z", "'lit", ":get", "/refine", "123", "-45",
      "3.14159", "1.5e10", "$12.50", "10:30:15", "1-Jan-2000", "1.2.3", "10x20", "#\"a\"",
      "\"a string of text\"", "{a braced^/string}", "#{DEADBEEF}", "%file.txt",
      "http://example.com/a", "user@example.com", "<tag>", "#issue", "[a b c]", "(1 + 2)",
      "func [a b] [a + b]", "none", "true"};
  std::mt19937 rng(42);
  std::string s = "Tovra [Title: \"bench\"]\n";
  s.reserve(bytes + 100);
  int depth = 0;
  while (s.size() < bytes) {
    uint32_t r = rng() % 100;
    if (r < 3 && depth < 8) { s += "["; depth++; }
    else if (r < 6 && depth > 0) { s += "]"; depth--; }
    else s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    s += (rng() % 8 == 0) ? "\n" : " ";
  }
  while (depth-- > 0) s += "]";
  s += "\n";
  return s;
}

int main(int argc, char** argv) {
  kernel_start::start();
  size_t mb = argc > 1 ? (size_t)atoi(argv[1]) : 10;
  std::string text = generate_script(mb * 1000000);
  double mbytes = (double)text.size() / 1e6;
  double best_scan = 1e9, best_mold = 1e9;
  size_t mold_size = 0;
  for (int run = 0; run < 3; run++) {
    SaveMark mark;
    std::clock_t t0 = std::clock();
    SerH blk = scan_source((const uint8_t*)text.data(), text.size());
    std::clock_t t1 = std::clock();
    Cell b;
    set_series(&b, T_BLOCK, blk, 0);
    save_value(&b);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    mold_to_text(out, &b, MOLD_ONLY);
    std::clock_t t2 = std::clock();
    mold_size = out.size();
    best_scan = std::min(best_scan, (double)(t1 - t0) / CLOCKS_PER_SEC);
    best_mold = std::min(best_mold, (double)(t2 - t1) / CLOCKS_PER_SEC);
  }
  printf("script: %.1f MB, molded %.1f MB\n", mbytes, (double)mold_size / 1e6);
  printf("scan: %.3f s  %.1f MB/s\n", best_scan, mbytes / best_scan);
  printf("mold: %.3f s  %.1f MB/s\n", best_mold, (double)mold_size / 1e6 / best_mold);
  return 0;
}
