// The component loader: header checks, native binding in order, the
// entries of system/components, the blocks components return, and the
// native cursor being empty once a component has run.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"
#include "kernel/boot.h"
#include "natives/compress.h"
#include "support/boot.h"

namespace {

int twice_calls = 0;
Cell* N_test_twice(Cell* args, Pos*) {
  twice_calls++;
  set_integer(RESULT_CELL, VAL_INT(&args[0]) * 2);
  return RESULT_CELL;
}
const NativeFn one_native[] = {N_test_twice};

ComponentEntry plain(const std::string& text, const NativeFn* natives, uint32_t count) {
  // The text must outlive the entry: tests keep their strings static.
  return {(uint32_t)text.size(), count, (const uint8_t*)text.data(), natives, nullptr};
}

// The value of a global word, evaluated from text.
Cell eval(const char* text) {
  Cell r = *do_string(text);
  return r;
}

bool eval_true(const char* text) {
  Cell r = eval(text);
  return r.type == T_LOGIC && VAL_LOGIC(&r);
}

int32_t eval_int(const char* text) {
  Cell r = eval(text);
  EXPECT_EQ(r.type, T_INTEGER) << text;
  return VAL_INT(&r);
}

}  // namespace

TEST(Components, PlainScriptBindsNativesAndRegisters) {
  boot_once();
  static const std::string script =
      "Tovra [Title: \"Test\" Date: 1-Jan-2026 Name: test-comp Version: 1.2.3]\n"
      "test-twice: native [value [integer!]]\n"
      "[test-result: test-twice 21]\n";
  load_component(plain(script, one_native, 1));
  EXPECT_EQ(eval_int("test-twice 4"), 8);
  EXPECT_EQ(eval_int("length? find system/components 'test-comp"), 3);
  EXPECT_TRUE(eval_true("object? second find system/components 'test-comp"));
  EXPECT_TRUE(eval_true("block? third find system/components 'test-comp"));
  EXPECT_TRUE(eval_true("found? component? 'test-comp"));

  Cell name;
  init_word(&name, intern_word("test-comp"));
  Cell* hdr = find_component(&name);
  ASSERT_NE(hdr, nullptr);

  run_component_blocks();
  EXPECT_EQ(eval_int("test-result"), 42);

  // Nothing is left to bind once the component has run.
  Cell r = eval("get in disarm try [native [a]] 'code");
  EXPECT_EQ(VAL_INT(&r), ERR_BAD_INTERNAL);
}

TEST(Components, CompressedScriptIsInflated) {
  boot_once();
  std::string text =
      "Tovra [Title: \"Packed\" Date: 2-Jan-2026 Name: packed-comp Version: 0.1.0]\n"
      "packed-value: 7\n";
  std::vector<uint8_t> packed;
  ASSERT_EQ(press_compress_bytes((const uint8_t*)text.data(), text.size(), packed), Z_OK);
  static std::vector<uint8_t> keep;
  keep = packed;
  ComponentEntry e{(uint32_t)keep.size(), 0, keep.data(), one_native, nullptr};
  load_component(e);
  EXPECT_EQ(eval_int("packed-value"), 7);
  EXPECT_TRUE(eval_true("none? third find system/components 'packed-comp"));
}

TEST(Components, CursorIsEmptiedWhenTheScriptFails) {
  boot_once();
  // The script fails after taking the first of two routines; the second
  // must not be handed to a later `native`.
  static const NativeFn two[] = {N_test_twice, N_test_twice};
  static const std::string script =
      "Tovra [Title: \"Failing\" Date: 1-Jan-2026 Name: failing Version: 1.0.0]\n"
      "failing-a: native [a]\n"
      "1 / 0\n";
  try {
    load_component(plain(script, two, 2));
  } catch (RaiseSignal&) {
  } catch (HaltSignal&) {
  }
  Cell r = eval("get in disarm try [native [a]] 'code");
  EXPECT_EQ(VAL_INT(&r), ERR_BAD_INTERNAL);
}

TEST(Components, MoreNativesThanRoutinesIsBadInternal) {
  boot_once();
  static const std::string script =
      "Tovra [Title: \"Greedy\" Date: 1-Jan-2026 Name: greedy Version: 1.0.0]\n"
      "greedy-a: native [a]\n"
      "greedy-b: native [b]\n";
  bool raised = false;
  try {
    load_component(plain(script, one_native, 1));
  } catch (RaiseSignal&) {
    raised = VAL_ERR_CODE(THROWN_CELL) == ERR_BAD_INTERNAL;
  } catch (HaltSignal&) {
    raised = true;   // printed as an uncaught error
  }
  EXPECT_TRUE(raised);
  Cell r = eval("get in disarm try [native [a]] 'code");
  EXPECT_EQ(VAL_INT(&r), ERR_BAD_INTERNAL);
}

using ComponentsDeathTest = ::testing::Test;

TEST(ComponentsDeathTest, HeaderWithoutVersionIsFatal) {
  static const std::string script = "Tovra [Title: \"No version\" Date: 1-Jan-2026 Name: nover]\n1\n";
  EXPECT_EXIT(
      {
        boot_once();
        load_component(plain(script, one_native, 0));
      },
      ::testing::ExitedWithCode(100), "");
}

TEST(ComponentsDeathTest, DamagedCompressedScriptIsFatal) {
  static const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255, 255, 255, 127};
  EXPECT_EXIT(
      {
        boot_once();
        load_component(ComponentEntry{sizeof junk, 0, junk, one_native, nullptr});
      },
      ::testing::ExitedWithCode(100), "");
}
