// The main thread's wait on its descriptors, without a display: what each
// source hands over ends the wait and is told apart, and a descriptor
// number that was closed and given to a new one is watched again once the
// wait was told so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "platform/display/events.h"
#include "platform/os/wake.h"

namespace {

// Long enough that a wait which returns before it was ended by its source,
// not by the clock; a lost wake-up shows as a wait of this length and a
// result of 0.
constexpr uint32_t kBoundMs = 10000;

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void Put() { EXPECT_EQ(write(fd[1], "x", 1), 1); }
};

class EventWait : public ::testing::Test {
 protected:
  void SetUp() override { Plat_ResetEvents(); }
  void TearDown() override {
    // Whatever the case left readable is taken, so that the next case's
    // first wait starts clean.
    Plat_WaitEvents(0, {});
    Plat_ResetEvents();
  }
};

TEST_F(EventWait, ReadyHandleIsReportedByItsPlace) {
  Pipe a, b, c;
  const std::array<int, 3> handles{a.fd[0], b.fd[0], c.fd[0]};
  EXPECT_EQ(Plat_WaitEvents(0, handles), 0u);  // nothing yet
  struct Case {
    Pipe* ready;
    uint32_t bits;
  };
  for (const Case& k : {Case{&a, 1u}, Case{&b, 2u}, Case{&c, 4u}}) {
    k.ready->Put();
    EXPECT_EQ(Plat_WaitEvents(kBoundMs, handles), k.bits);
    char byte;
    ASSERT_EQ(read(k.ready->fd[0], &byte, 1), 1);
  }
  // The same descriptors in another order: the bits follow the new places.
  b.Put();
  const std::array<int, 3> turned{c.fd[0], b.fd[0], a.fd[0]};
  EXPECT_EQ(Plat_WaitEvents(kBoundMs, turned), 2u);
  const std::array<int, 1> alone{b.fd[0]};
  EXPECT_EQ(Plat_WaitEvents(kBoundMs, alone), 1u);
}

TEST_F(EventWait, WakeFromAnotherThreadEndsTheWait) {
  Pipe a;
  const std::array<int, 1> handles{a.fd[0]};
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Plat_WakeMain();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Plat_WaitEvents(kBoundMs, handles), 0u);  // the wake is no handle
  auto took = std::chrono::steady_clock::now() - start;
  waker.join();
  EXPECT_LT(took, std::chrono::milliseconds(kBoundMs / 2)) << "the wake did not end the wait";
  // The wake was taken: the next wait runs its time out.
  EXPECT_EQ(Plat_WaitEvents(0, handles), 0u);
}

// A handle closed and its number given to a new descriptor: the kernel
// forgot the old one, and the wait must watch the new one once told.
TEST_F(EventWait, NumberGivenToANewDescriptorIsWatchedAfterTheForget) {
  Pipe old;
  const int number = old.fd[0];
  const std::array<int, 1> handles{number};
  EXPECT_EQ(Plat_WaitEvents(0, handles), 0u);  // the set is made with the old pipe
  Pipe fresh;
  ASSERT_EQ(dup2(fresh.fd[0], number), number);  // closes the old read end
  Plat_ForgetWaitSet();
  fresh.Put();
  EXPECT_EQ(Plat_WaitEvents(kBoundMs, handles), 1u) << "the new descriptor was not watched";
}

}  // namespace
