# Which layers above the core are held to the core interface, read by both
# layer checks (check_layers.cmake at include level, check_link_layers.py
# at link level).  A file in a directory of TOVRA_CORE_INTERFACE_DIRS
# includes from the core only kernel/core.h (and kernel/crypto_lib.h, the
# table of libcrypto routines), and names none of the memory manager's
# records; a layer archive made only of such directories needs none of the
# core's private symbols.  The directories still reaching past the interface
# are listed in TOVRA_CORE_INTERFACE_PENDING, so the checks say what holds:
# every directory above the core is in exactly one of the two lists.
set(TOVRA_CORE_INTERFACE_DIRS natives ports net db crypto graphics packager editions)
set(TOVRA_CORE_INTERFACE_PENDING host)

# Core headers a converted file may include.
set(TOVRA_CORE_INTERFACE_HEADERS kernel/core.h kernel/crypto_lib.h)

# Names a converted file may not write: the node records behind the inline
# accessors, the save stack's root cell, the collector's blocking count.
set(TOVRA_CORE_PRIVATE_NAMES SER CTX SeriesNode ContextNode node_arena node_handle_in_arena
    SAVE_STACK_CELL gc_blocker)

# Symbols of the memory manager (kernel/memory.h) a converted archive may
# not need: its state, pools, root cells and statistics.
set(TOVRA_CORE_PRIVATE_SYMBOLS gc pool_for_size paced_budget init_memory alloc_context_node
    free_context_node free_series_data keep_no_memory_reserve fail_allocation_after
    gc_torture_from_env gc_library_being_freed ROOT_BLOCK STATS_CELL CALL_FRAMES_CELL
    LIBRARY_LIST_CELL EVENT_QUEUE_CELL MOLD_STACK_CELL stats_total stats_pools_block
    stats_types_block stats_series_block stats_frames_block stats_recycle_block)
