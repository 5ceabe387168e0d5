# Which layers above the core are held to the core interface, read by both
# layer checks (check_layers.cmake at include level, check_link_layers.py
# at link level).  A file in a directory of TOVRA_CORE_INTERFACE_DIRS
# includes from the core only kernel/core.h (and kernel/crypto_lib.h, the
# table of libcrypto routines), and names none of the memory manager's
# records; a layer archive made only of such directories needs none of the
# core's private symbols.  The directories still reaching past the interface
# are listed in TOVRA_CORE_INTERFACE_PENDING, so the checks say what holds:
# every directory above the core is in exactly one of the two lists.
set(TOVRA_CORE_INTERFACE_DIRS natives ports net db crypto graphics packager host editions)
set(TOVRA_CORE_INTERFACE_PENDING)

# Core headers a converted file may include.
set(TOVRA_CORE_INTERFACE_HEADERS kernel/core.h kernel/crypto_lib.h)

# Names a converted file may not write: the node records behind the inline
# accessors, the save stack's root cell, the collector's blocking count, and
# the routines kernel/core.h's headers declare for the core's own use (its
# boot steps, the scanner's and mold's inner routines, the collector's mark
# hooks, the datatypes' handlers...), by the header that declares them.  A
# routine moves from here to the interface when code above the core needs it.
set(TOVRA_CORE_PRIVATE_NAMES SER CTX SeriesNode ContextNode node_arena node_handle_in_arena
    SAVE_STACK_CELL gc_blocker
  # kernel/boot.h
  N_action N_infix N_native clear_native_cursor find_component init_actions init_core_natives
  init_datatype_words init_datatypes init_datatypes_finish init_errors init_system_object load_boot_block
  set_native_cursor
  # kernel/checks.h
  assert_failed
  # kernel/dispatch.h
  action_cannot_use datatype_of_symbol init_type_action_table set_action_symbol type_rows_ready
  # kernel/error.h
  can_raise_errors current_catch_point have_catch_point init_error_cells
  init_errors_from is_current_catch pop_catch_state raise_expect_arg
  # kernel/eval.h
  data_stack_depth do_global_block drop_data_stack init_evaluator init_evaluator_state
  make_native reset_native_routines
  # kernel/fatal.h
  build_fatal_text crash_bad_value dump_value_memory
  # kernel/heap_image.h
  add_image_slots read_heap_image
  # kernel/load.h
  check_needs scan_for_header
  # kernel/mold.h
  form_block_values mold_all_constructs mold_binary_bytes mold_block_cell mold_block_values
  mold_cell mold_char_text mold_check_word mold_decimal_text mold_hex_byte mold_indent mold_int
  mold_int_padded mold_limited mold_met_itself mold_plain_name mold_string_cell mold_symbol_cell
  mold_two_blocks mold_type_name mold_value mold_word_cell on_mold_stack print_molded
  # kernel/print.h
  format_hex format_int_width format_text host_write_output init_print_buffers print_format
  print_spaces print_word_name scan_signed_int
  # kernel/random.h
  next_random random_int_range set_random_seed_logic
  # kernel/scan.h
  char_group char_number compare_text_nocase compare_text_nocase_n datatype_of_word
  decode_binary_text hex_digit_value init_scan_state is_delimiter is_digit_char is_scan_space
  make_construct_value match_prefix_nocase raise_scan_error scan_pair_literal scan_quoted_string
  scan_to_block scan_tuple_literal
  # kernel/stats.h
  make_evals_stats_block stats_types_block
  # kernel/stack_check.h
  CallStackWindow call_stack_exceeded call_stack_window
  # kernel/escape.h
  poll_escape
  # kernel/series_memory.h
  append_text blk_write check_block_stamp copy_nested copy_value_series expand_series
  free_series make_quad_series node_handle_in_arena pin_string_in_root restore_save_depth
  # kernel/typerow.h
  gc_flag hash_first_word init_mark_hooks mark_block_cell mark_bytes_cell mark_context_cell
  mark_function_cell mark_indexed_cell mark_native_cell mark_object_cell mark_word_cell
  type_row_changes
  # kernel/value.h
  VAL_FUNC_SPEC VAL_WORD_INDEX in_typeset is_path_kind is_typeset put_double type_in typeset_range
  # kernel/words.h
  alias_symbol begin_global_slot_marks begin_transient_words begin_word_marks cancel_word_marks clone_function compare_words construct_next_value
  define_global drop_global_words_from find_symbol_position find_word_id find_word_index
  get_global_key get_global_key_at get_last_symbol hash_name init_global_context init_symbol_table
  init_word_from intern_transient is_word_block make_action make_args_context make_context
  make_function mark_global_slot rebind_block reclaim_global_slots reclaim_words
  start_reclaiming_global_slots symbol_cells symbol_is_transient
  # types/compare.h
  compare_binaries compare_blocks compare_decimal_cells compare_lists compare_strings
  comparison_result count_args_before_refinement find_equal_value find_in_block find_text
  find_wildcard match_name_nocase
  # types/date.h
  compare_dates compare_times date_day_number date_days_between date_to_utc is_leap_year
  local_zone_minutes make_packed_date make_packed_date_checked mold_time_text normalize_time
  normalize_time64 time_to_utc
  # types/hash.h
  hash_after_replace hash_before_replace hash_find_value hash_index_size hash_value
  # types/image.h
  alpha_to_pixels copy_pixels fill_alpha fill_alpha_rect find_alpha find_pixel image_update_height
  make_image_from_spec pixel_to_tuple pixels_to_alpha pixels_to_rgb rgb_to_pixels tuple_to_pixel
  # types/list.h
  list_find_value
  # types/number.h
  T_Char T_Date T_Decimal T_Integer T_Logic T_Money T_None T_Pair T_Time T_Tuple canon_sym
  check_money_amount compare_pairs compare_tuples decimal_to_i32 decimal_to_i32_sat dispatch_action
  index_arg is_equality_action make_target_type mismatched_comparison mismatched_equality
  money_amount_fits money_currency money_currency_len random_secure_flag random_seed_flag set_money
  swap_args
  # types/object.h
  compare_context_cells compare_events compare_function_cells mold_object_cell query_object_changes
  # types/series.h
  T_Block T_Hash T_String construct_series find_skip_size handle_series_action insert_dup_count
  moves_by_index position_span resolve_part_count series_find_insert series_pick_position
  sort_series trim_string
)

# Payload words a converted file may not read or write: it uses the named
# accessors of kernel/value.h (and the datatypes' headers) instead, so a
# datatype's layout is written down once.
set(TOVRA_CORE_PAYLOAD_WORDS w1 w2 w3)

# Symbols of the memory manager (kernel/memory.h) a converted archive may
# not need: its state, pools, root cells and statistics.
set(TOVRA_CORE_PRIVATE_SYMBOLS gc pool_for_size paced_budget init_memory alloc_context_node
    free_context_node free_series_data keep_no_memory_reserve fail_allocation_after
    gc_torture_from_env gc_library_being_freed ROOT_BLOCK STATS_CELL CALL_FRAMES_CELL
    LIBRARY_LIST_CELL EVENT_QUEUE_CELL MOLD_STACK_CELL stats_total stats_pools_block
    stats_types_block stats_series_block stats_frames_block stats_recycle_block)

# Private names that the interface's own inline code reaches (the series
# and context accessors with their debug checks, the assertions, CatchScope,
# SaveMark, GcBlock, IMAGE_SLOT), so an archive above the core links to them
# without naming them: the include check refuses the names, the link check
# lets the symbols through.
set(TOVRA_CORE_PRIVATE_LINKED node_arena node_handle_in_arena assert_failed SAVE_STACK_CELL gc_blocker
    add_image_slots is_current_catch pop_catch_state restore_save_depth)
