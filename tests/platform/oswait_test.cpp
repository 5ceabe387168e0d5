// The OS wait with real descriptors: a socket pair, host timers, the
// doorbell rung from another thread, SIGINT, the callback list and the
// socket table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/oswait.h"
#include "platform/signals.h"
#include "ports/wait.h"

namespace {

struct SocketPair {
  int fd[2];
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~SocketPair() {
    remove_socket_slot(fd[0]);
    close(fd[0]);
    close(fd[1]);
  }
};

// A list that releases its nodes however the test ends.
struct List {
  WaitList list;
  ~List() { release_wait_list(&list); }
  WaitNode* add(uint32_t kind, uint32_t value = 0) {
    WaitNode* n = alloc_wait_node();
    n->kind = kind;
    n->value = value;
    wait_list_append(&list, n);
    return n;
  }
  WaitNode* add_socket(int socket, uint32_t mode_bits) {
    WaitNode* n = alloc_wait_node();
    arm_socket_wait(n, nullptr, socket, mode_bits);
    wait_list_append(&list, n);
    return n;
  }
};

int64_t elapsed_since(int64_t start) { return wait_tick_ms() - start; }

}  // namespace

TEST(OsWait, SocketDataWakesTheWaitAndNothingElseDoes) {
  SocketPair sp;
  ASSERT_TRUE(add_socket_slot(sp.fd[0]));
  {
    // No data: the wait runs to its deadline and nothing is ready.
    List l;
    WaitNode* sock = l.add_socket(sp.fd[0], SOCK_WAIT_READ);
    l.add(WAIT_TIMER, 150);
    int64_t start = wait_tick_ms();
    EXPECT_EQ(wait_for_events(&l.list), 0);
    EXPECT_GE(elapsed_since(start), 150);
    EXPECT_FALSE(sock->flags & WAIT_READY);
  }
  {
    // Data written from another thread after 200 ms ends a 5 s wait then.
    List l;
    WaitNode* sock = l.add_socket(sp.fd[0], SOCK_WAIT_READ);
    l.add(WAIT_TIMER, 5000);
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(write(sp.fd[1], "x", 1), 1);
    });
    int64_t start = wait_tick_ms();
    int n = wait_for_events(&l.list);
    int64_t took = elapsed_since(start);
    writer.join();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(sock->flags & WAIT_READY);
    EXPECT_GE(took, 190);
    EXPECT_LT(took, 2000);
    SocketSlotState* s = socket_slot_state(find_socket_slot(sp.fd[0]));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->arrived, 1u);
    EXPECT_EQ(s->error, 0u);
  }
}

TEST(OsWait, ConnectedBeforeTheWaitIsReadyAtOnce) {
  SocketPair sp;
  ASSERT_TRUE(add_socket_slot(sp.fd[0]));
  List l;
  l.add_socket(sp.fd[0], SOCK_WAIT_CONNECT);
  l.add(WAIT_TIMER, 3000);
  int64_t start = wait_tick_ms();
  EXPECT_EQ(wait_for_events(&l.list), 1);
  EXPECT_LT(elapsed_since(start), 500);
}

TEST(OsWait, ZeroTimerChecksOnceWithoutBlocking) {
  List l;
  l.add(WAIT_TIMER, 0);
  l.add(WAIT_ESCAPE);
  int64_t start = wait_tick_ms();
  EXPECT_EQ(wait_for_events(&l.list), 0);
  EXPECT_LT(elapsed_since(start), 50);
}

namespace {
std::vector<uint64_t> fired;
void record_timer(uint32_t, uint64_t id, uint64_t) {
  if (id == WAIT_TICK_TIMER) return;
  fired.push_back(id);
  kill_host_timer((uint32_t)id);
}
}  // namespace

TEST(OsWait, HostTimersFireInDeadlineOrder) {
  fired.clear();
  set_host_message_handler(HOST_MSG_TIMER, HOST_MSG_TIMER, record_timer);
  set_host_timer(21, 250);
  set_host_timer(22, 50);
  set_host_timer(23, 150);
  set_host_timer(24, 100);
  kill_host_timer(24);   // a killed timer never fires
  List l;
  l.add(WAIT_TIMER, 400);
  EXPECT_EQ(wait_for_events(&l.list), 0);
  EXPECT_EQ(fired, (std::vector<uint64_t>{22, 23, 21}));
  set_host_message_handler(HOST_MSG_TIMER, HOST_MSG_TIMER, nullptr);
}

namespace {
std::atomic<int> system_port_news{0};
void on_system_message(uint32_t, uint64_t w, uint64_t) { system_port_news = (int)w; }
bool system_port_ready(const WaitNode*) { return system_port_news != 0; }
}  // namespace

TEST(OsWait, DoorbellFromAnotherThreadWakesABlockedWait) {
  {
    // Nothing has a deadline, so only the doorbell can end this wait.
    List l;
    WaitNode* esc = l.add(WAIT_ESCAPE);
    std::thread t([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      escape_pending = 1;
      ring_wait_doorbell();
    });
    int64_t start = wait_tick_ms();
    EXPECT_EQ(wait_for_events(&l.list), 1);
    EXPECT_GE(elapsed_since(start), 140);
    t.join();
    EXPECT_TRUE(esc->flags & WAIT_READY);
    escape_pending = 0;
  }
  {
    // A host message posted from another thread runs its handler on this
    // thread inside the wait.
    set_host_message_handler(0x700, 0x70f, on_system_message);
    set_wait_ready_test(WAIT_SYSTEM_PORT, system_port_ready);
    system_port_news = 0;
    List l;
    WaitNode* sys = l.add(WAIT_SYSTEM_PORT);
    std::thread t([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      post_host_message(0x705, 7, 0);
    });
    EXPECT_EQ(wait_for_events(&l.list), 1);
    t.join();
    EXPECT_TRUE(sys->flags & WAIT_READY);
    EXPECT_EQ(system_port_news, 7);
    set_wait_ready_test(WAIT_SYSTEM_PORT, nullptr);
  }
}

namespace {
void set_escape(int) { escape_pending = 1; }
}  // namespace

TEST(OsWait, SigintRingsTheDoorbell) {
  // The host's own handler only sets the escape flag; the OS wait adds the
  // doorbell to it.
  struct sigaction sa {}, old;
  sa.sa_handler = set_escape;
  sigaction(SIGINT, &sa, &old);
  init_os_wait();
  List l;
  WaitNode* esc = l.add(WAIT_ESCAPE);
  std::thread t([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    kill(getpid(), SIGINT);
  });
  EXPECT_EQ(wait_for_events(&l.list), 1);
  t.join();
  EXPECT_TRUE(esc->flags & WAIT_READY);
  escape_pending = 0;
}

namespace {
int callback_runs = 0;
void count_and_release_after_two(WaitNode* n) {
  if (++callback_runs >= 2) n->flags |= WAIT_RELEASE;
}
}  // namespace

TEST(OsWait, CallbackTimersRunUntilTheyAskToGo) {
  callback_runs = 0;
  WaitNode* cb = alloc_wait_node();
  set_wait_timer(cb, 20);
  cb->callback_mode = 1;
  cb->callback = count_and_release_after_two;
  cb->flags = WAIT_ON_CALLBACK_LIST;
  queue_wait_callback(cb);
  List l;
  l.add(WAIT_TIMER, 300);
  EXPECT_EQ(wait_for_events(&l.list), 0);
  EXPECT_EQ(callback_runs, 2);
  EXPECT_EQ(wait_callback_list.first, nullptr);

  // A node without a kind is not queued at all.
  size_t before = wait_free_count();
  queue_wait_callback(alloc_wait_node());
  EXPECT_EQ(wait_callback_list.first, nullptr);
  EXPECT_EQ(wait_free_count(), before);
}

TEST(OsWait, WakeWaitersFindsOnlyWhatTheWaitHolds) {
  EXPECT_EQ(wake_waiters(WAIT_CONSOLE), nullptr);   // no wait running
  List l;
  WaitNode* con = l.add(WAIT_CONSOLE);
  current_wait_list = &l.list;
  wait_wake_flag = 0;
  EXPECT_EQ(wake_waiters(WAIT_GUI_EVENTS), nullptr);
  EXPECT_EQ(wait_wake_flag, 0);
  EXPECT_EQ(wake_waiters(WAIT_CONSOLE), con);
  EXPECT_EQ(wait_wake_flag, 1);
  current_wait_list = nullptr;
  wait_wake_flag = 0;
}

TEST(SocketTable, SlotsFillReuseAndRefuseThe513th) {
  reset_socket_table();
  for (int i = 0; i < SOCKET_TABLE_SIZE; i++) ASSERT_TRUE(add_socket_slot(1000 + i)) << i;
  EXPECT_FALSE(add_socket_slot(5000));
  EXPECT_EQ(find_socket_slot(1000), 0);   // slot 0 is a real slot...
  EXPECT_EQ(find_socket_slot(5000), SOCKET_SLOT_NONE);   // ...and not "absent"
  EXPECT_EQ(find_socket_slot(-1), SOCKET_SLOT_NONE);

  remove_socket_slot(1005);
  EXPECT_EQ(find_socket_slot(1005), SOCKET_SLOT_NONE);
  ASSERT_TRUE(add_socket_slot(6000));
  EXPECT_EQ(find_socket_slot(6000), 5);   // the first free slot is reused

  // Freed slots at the end shrink the count.
  remove_socket_slot(1000 + SOCKET_TABLE_SIZE - 1);
  remove_socket_slot(1000 + SOCKET_TABLE_SIZE - 2);
  EXPECT_EQ(socket_slot_count(), SOCKET_TABLE_SIZE - 2);

  // Socket messages set the slot's state; the error is the high half.
  set_socket_wait_mode(1001, 5);
  EXPECT_EQ(socket_slot_state(1)->wait_mode, 5u);
  post_host_message(HOST_MSG_SOCKET + 1, 0, (uint64_t)10061 << 16);
  List l;
  l.add_socket(1001, SOCK_WAIT_READ);
  EXPECT_EQ(wait_for_events(&l.list), 1);
  EXPECT_EQ(get_socket_error(1001), 10061u);
  reset_socket_table();
  EXPECT_EQ(socket_slot_count(), 0);
}

TEST(SocketTable, ArmModesFollowTheBits) {
  reset_socket_table();
  ASSERT_TRUE(add_socket_slot(77));
  struct Case {
    uint32_t bits, mode;
  } cases[] = {
      {SOCK_WAIT_ACCEPT | SOCK_WAIT_READ, 1}, {SOCK_WAIT_CONNECT | SOCK_WAIT_WRITE, 2},
      {SOCK_WAIT_READ | SOCK_WAIT_WRITE, 6},  {SOCK_WAIT_READ, 3},
      {0, 3},                                 {SOCK_WAIT_WRITE, 4},
  };
  for (const Case& c : cases) {
    WaitNode* n = alloc_wait_node();
    arm_socket_wait(n, nullptr, 77, c.bits);
    EXPECT_EQ(n->kind, (uint32_t)WAIT_SOCKET);
    EXPECT_EQ(n->value, 0u);
    EXPECT_EQ(n->busy, 1);
    EXPECT_EQ(socket_slot_state(0)->wait_mode, c.mode) << c.bits;
    release_wait_node(n);
  }
  // An unknown socket never looks like slot 0.
  WaitNode* n = alloc_wait_node();
  arm_socket_wait(n, nullptr, 78, SOCK_WAIT_READ);
  EXPECT_NE(n->value, 0u);
  release_wait_node(n);
  reset_socket_table();
}

TEST(OsWait, QuitMessageEndsTheWaitAndTheRun) {
  List l;
  l.add(WAIT_ESCAPE);
  post_host_message(HOST_MSG_QUIT, 0, 0);
  EXPECT_THROW(wait_for_events(&l.list), QuitSignal);
  EXPECT_EQ(current_wait_list, nullptr);   // the wait state is cleared on the way out
  EXPECT_FALSE(console_wait_flag);
}

namespace {
WaitList* seen_outer = nullptr;
WaitList* seen_after_inner = nullptr;
void wait_inside_callback(WaitNode* n) {
  // The inner wait fires this callback again; the nesting count tells.
  if (wait_callback_nesting > 1) return;
  seen_outer = current_wait_list;
  List inner;
  inner.add(WAIT_TIMER, 0);
  wait_for_events(&inner.list);
  seen_after_inner = current_wait_list;
  n->flags |= WAIT_RELEASE;
}
}  // namespace

TEST(OsWait, AWaitInsideACallbackLeavesTheOuterWaitCurrent) {
  WaitNode* cb = alloc_wait_node();
  set_wait_timer(cb, 10);
  cb->callback_mode = 1;
  cb->callback = wait_inside_callback;
  queue_wait_callback(cb);
  List l;
  l.add(WAIT_TIMER, 100);
  EXPECT_EQ(wait_for_events(&l.list), 0);
  EXPECT_EQ(seen_outer, &l.list);
  EXPECT_EQ(seen_after_inner, &l.list);
  EXPECT_EQ(current_wait_list, nullptr);
  EXPECT_EQ(wait_callback_list.first, nullptr);
}
