// The registry natives (component "registry", src/boot/comp-registry.r).
//
// The root refinements are read in one order (hkcr, hkcu, hklm, hku, hkcc,
// hkdd) and the first one given wins; none means the current user.  Every
// failure of the store answers false or none, as scripts test for; only
// the security check raises.
//
// Values are stored with their exact length (the bytes from the value's
// position to its tail) and read back by that length, so nothing depends
// on a terminator.  get-reg still answers text: a value is read as C text
// (up to its first NUL byte) and its %NAME% references are expanded.
#include "natives/registry.h"

#include "boot_args.h"
#include "boot_images.h"
#include "comp_registry.h"
#include "kernel/core.h"
#include "natives/env.h"
#include "platform/regstore.h"
#include "ports/security.h"
#include "ports/subsystem.h"

namespace {

// The longest value get-reg reads, and the longest text it answers.
constexpr size_t REG_VALUE_LIMIT = 256;
constexpr size_t REG_TEXT_LIMIT = 1023;
// Enumeration stops at the first longer name.
constexpr size_t REG_NAME_LIMIT = 255;

std::string text_of(const Cell* v) { return std::string((const char*)VAL_BIN(v), count_remaining_units(v)); }

// The root chosen by the six refinements that start at args[first].
int reg_root(const Cell* args, int first) {
  static const int roots[6] = {REG_ROOT_CLASSES, REG_ROOT_USER, REG_ROOT_MACHINE,
                               REG_ROOT_USERS, REG_ROOT_CONFIG, REG_ROOT_DYN};
  for (int i = 0; i < 6; i++)
    if (is_true(&args[first + i])) return roots[i];
  return REG_ROOT_USER;
}

std::string reg_key_path(const Cell* key) {
  check_security(SECURITY_ACT_REGISTRY, SEC_REGISTRY, key);
  return text_of(key);
}

}  // namespace

Cell* N_create_reg(Cell* args, Pos*) {
  std::string path = reg_key_path(&args[ARG_create_reg::key_path]);
  return result_logic(reg_create_key(reg_root(args, ARG_create_reg::hkcr), path));
}

Cell* N_exists_regq(Cell* args, Pos*) {
  std::string path = reg_key_path(&args[ARG_exists_regq::key_path]);
  return result_logic(reg_key_exists(reg_root(args, ARG_exists_regq::hkcr), path));
}

Cell* N_delete_reg(Cell* args, Pos*) {
  std::string path = reg_key_path(&args[ARG_delete_reg::key_path]);
  return result_logic(reg_delete_key(reg_root(args, ARG_delete_reg::hkcr), path));
}

Cell* N_set_reg(Cell* args, Pos*) {
  std::string path = reg_key_path(&args[ARG_set_reg::key_path]);
  const Cell* value = &args[ARG_set_reg::value];
  std::string data = text_of(value);
  uint32_t type = value->type == T_BINARY ? REG_TYPE_BINARY
                  : !data.empty() && data[0] == '%' ? REG_TYPE_EXPAND_SZ
                                                    : REG_TYPE_SZ;
  if (!reg_set_value(reg_root(args, ARG_set_reg::hkcr), path, text_of(&args[ARG_set_reg::id]), type, data))
    return NONE_CELL;
  *RESULT_CELL = *value;
  return RESULT_CELL;
}

Cell* N_get_reg(Cell* args, Pos*) {
  std::string path = reg_key_path(&args[ARG_get_reg::key_path]);
  uint32_t type = 0;
  std::string data;
  if (!reg_get_value(reg_root(args, ARG_get_reg::hkcr), path, text_of(&args[ARG_get_reg::id]), &type, &data))
    return NONE_CELL;
  if (data.size() > REG_VALUE_LIMIT) return NONE_CELL;
  size_t nul = data.find('\0');
  if (nul != std::string::npos) data.resize(nul);
  std::string text = expand_env_refs(data);
  nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  if (text.size() > REG_TEXT_LIMIT) return NONE_CELL;
  set_series(RESULT_CELL, T_STRING, make_string(text.data(), (uint32_t)text.size()));
  return RESULT_CELL;
}

Cell* N_list_reg(Cell* args, Pos*) {
  std::string path = reg_key_path(&args[ARG_list_reg::key_path]);
  std::vector<std::string> names;
  if (!reg_list(reg_root(args, ARG_list_reg::hkcr), path, is_true(&args[ARG_list_reg::values]), &names))
    return NONE_CELL;
  SaveMark keep;
  SerH out = make_block(nullptr, (uint32_t)names.size());
  save_series(out);
  for (const std::string& n : names) {
    if (n.size() > REG_NAME_LIMIT) break;
    Cell s;
    init_string_value(&s, n.data(), (uint32_t)n.size());
    *append_value(out) = s;
  }
  set_series(RESULT_CELL, T_BLOCK, out);
  return RESULT_CELL;
}

// ---- the subsystem ---------------------------------------------------------------

const Subsystem registry_subsystem = {
    .name = "registry",
    .component = &comp_registry_component,
};
