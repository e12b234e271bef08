// What the terminal backend says when it cannot take a terminal over; its
// drawing and keys are tested in a real terminal (terminal_tmux_test.cpp).
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vko {
namespace {

TEST(Terminal, DescriptorsThatAreNoTerminalAreAProblem) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Result<std::unique_ptr<Terminal>> opened = Terminal::Open(fds[0], fds[1]);
  close(fds[0]);
  close(fds[1]);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.problem(), "standard input and output are not a terminal");
  EXPECT_FALSE(QueryTerminalSize(fds[0]));
}

}  // namespace
}  // namespace vko
