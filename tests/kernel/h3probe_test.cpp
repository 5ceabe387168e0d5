/*
 * Runs each of three texts through remold and prints the result or the scan error's text and kind.
 * Each result that succeeds is then remolded again, and the outcome of that reload is printed too.
 */
#include "text_support.h"
TEST_F(TextTest, Probe) {
  for (std::string t : {std::string(":::::/x"), std::string("/x.=Fm /a u=h\xce\xa2. ao.ao\xff\xff"), std::string("#{0A0B11} :::::::::::::::::/x.=Fm/a u=h\xce\xa2. ao.ao\xff\xff")}) {
    std::string m = "(error)";
    if (!raises([&] { m = remold(t); })) printf("ok [%s] -> [%s]\n", t.c_str(), m.c_str());
    else { printf("ERR [%s] %s %s\n", t.c_str(), last_scan_error.text, token_kind_names[last_scan_error.kind]); continue; }
    std::string m2;
    if (raises([&] { m2 = remold(m); })) printf("  reload ERR %s %s\n", last_scan_error.text, token_kind_names[last_scan_error.kind]);
    else printf("  reload [%s]\n", m2.c_str());
  }
}
